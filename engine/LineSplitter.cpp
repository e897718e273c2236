/*
 * Splits a UTF-8 line into field views. A fast loop handles lines where no double quote can
 * matter. A quoted loop copies the content of quoted fields into the scratch buffer and takes
 * unquoted text as views of the line. delimiterOf turns a text into the one-character UTF-8
 * delimiter, and SplitCommaSeparatedValuesMBS chains the two for QString callers. Each split
 * overwrites the previous result.
 */
#include "engine/LineSplitter.h"

#include <cstring>

namespace {

// A one-byte delimiter is searched with memchr; a start at or past the end gives npos before any
// pointer past the data is formed. A delimiter of two to four UTF-8 bytes goes through find.
size_t findDelimiter(std::string_view line, size_t from, std::string_view delim) {
    if (delim.size() == 1) {
        if (from >= line.size()) return std::string_view::npos;
        const void* p = std::memchr(line.data() + from, delim[0], line.size() - from);
        return p ? static_cast<size_t>(static_cast<const char*>(p) - line.data()) : std::string_view::npos;
    }
    return line.find(delim, from);
}

}  // namespace

const std::vector<std::string_view>& LineSplitter::split(std::string_view line, std::string_view delim) {
    fields_.clear();
    if (delim.empty()) {
        fields_.push_back(line);
        return fields_;
    }
    // With no quote in the line, or the quote as delimiter, the plain loop applies: "a,b,,c" split
    // at "," gives a, b, an empty field and c.
    const bool quotesActive = delim != "\"" && std::memchr(line.data(), '"', line.size()) != nullptr;
    if (!quotesActive) {
        size_t pos = 0;
        for (;;) {
            size_t e = findDelimiter(line, pos, delim);
            if (e == std::string_view::npos) {
                fields_.push_back(line.substr(pos));
                return fields_;
            }
            fields_.push_back(line.substr(pos, e - pos));
            pos = e + delim.size();
        }
    }

    // Unquoted text is taken as a view of the line; unquoted content of quoted fields is built in
    // the scratch buffer, which never grows past the line's length, so its views stay valid.
    scratch_.clear();
    // Reserved before any append, so scratch_ never reallocates and views taken into it earlier in
    // this line stay valid.
    scratch_.reserve(line.size());
    // With the blank as delimiter, leading blanks are not skipped, since each one ends a field.
    const bool blankDelimiter = delim == " ";
    const size_t n = line.size();
    size_t pos = 0;
    for (;;) {
        size_t p = pos;
        if (!blankDelimiter)
            while (p < n && line[p] == ' ') ++p;
        bool done = false;
        if (p < n && line[p] == '"') {
            const size_t start = scratch_.size();
            size_t q = p + 1;
            bool closed = false;
            while (q < n) {
                const void* hit = std::memchr(line.data() + q, '"', n - q);
                if (!hit) {
                    q = n;
                    break;
                }
                size_t at = static_cast<size_t>(static_cast<const char*>(hit) - line.data());
                scratch_.append(line.data() + q, at - q);
                // A doubled quote adds one quote and the search resumes after both.
                if (at + 1 < n && line[at + 1] == '"') {
                    scratch_.push_back('"');
                    q = at + 2;
                    continue;
                }
                q = at + 1;
                closed = true;
                break;
            }
            if (closed) {
                size_t r = q;
                while (r < n && line[r] == ' ' && !blankDelimiter) ++r;
                size_t e;
                // Only blanks may stand between the closing quote and the delimiter; any other
                // text up to the next delimiter is appended as it stands, so "ab"x,c gives abx and
                // c.
                if (r == n || line.compare(r, delim.size(), delim) == 0) {
                    e = r == n ? std::string_view::npos : r;
                } else {
                    e = findDelimiter(line, q, delim);
                    size_t stop = e == std::string_view::npos ? n : e;
                    scratch_.append(line.data() + q, stop - q);
                }
                fields_.emplace_back(scratch_.data() + start, scratch_.size() - start);
                if (e == std::string_view::npos) return fields_;
                pos = e + delim.size();
                done = true;
            } else {
                // The field is then re-split from pos, not p, so the blanks before the quote stay
                // part of it.
                scratch_.resize(start);  // unbalanced: the quote is an ordinary character
            }
        }
        if (!done) {
            // An unquoted field is a view of the line, leading blanks included.
            size_t e = findDelimiter(line, pos, delim);
            if (e == std::string_view::npos) {
                fields_.push_back(line.substr(pos));
                return fields_;
            }
            fields_.push_back(line.substr(pos, e - pos));
            pos = e + delim.size();
        }
    }
}

// The result is empty when the text does not begin with a whole character, so split then returns
// the line as one field.
std::string LineSplitter::delimiterOf(const QString& text) {
    if (text.isEmpty()) return {};
    const QChar first = text.front();
    if (first.isHighSurrogate()) {
        if (text.size() < 2 || !text.at(1).isLowSurrogate()) return {};
        return text.left(2).toStdString();
    }
    if (first.isLowSurrogate()) return {};
    return QString(first).toStdString();
}

QStringList SplitCommaSeparatedValuesMBS(const QString& line, const QString& delimiter, const QString&) {
    LineSplitter splitter;
    const std::string l = line.toStdString();
    const std::string d = LineSplitter::delimiterOf(delimiter);
    // l must outlive the loop, because the fields are views into it until they are converted.
    QStringList out;
    for (std::string_view f : splitter.split(l, d))
        out.append(QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size())));
    return out;
}
