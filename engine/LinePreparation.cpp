#include "engine/LinePreparation.h"

#include "engine/FixedWidthCut.h"
#include "engine/LineSplitter.h"
#include "engine/Session.h"
#include "engine/SkippedLines.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Logged before each line removed because it holds the known header line (a repeated header).
const QString kSkippedHeaderLine = QStringLiteral("Skipped - Header line");

bool isAscii(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ULL) return false;
        p += 8;
    }
    for (; p < end; ++p)
        if (*p & 0x80) return false;
    return true;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool asciiEqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Case-blind containment. ASCII texts are compared byte-wise; anything else goes through the
// text type so that every letter case rule applies.
class NoCaseText {
public:
    explicit NoCaseText(const QString& text) : text_(text), utf8_(text.toStdString()), ascii_(isAscii(utf8_)) {}
    bool empty() const { return utf8_.empty(); }

    bool containedIn(std::string_view line) const {
        if (ascii_ && isAscii(line)) {
            if (utf8_.size() > line.size()) return false;
            const char first = asciiLower(utf8_[0]);
            const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - ('a' - 'A')) : first;
            for (size_t i = 0; i + utf8_.size() <= line.size(); ++i) {
                if (line[i] != first && line[i] != firstUpper) continue;
                if (asciiEqualsNoCase(line.substr(i, utf8_.size()), utf8_)) return true;
            }
            return false;
        }
        return TextLines::toQString(line).contains(text_, Qt::CaseInsensitive);
    }

    bool beginsLine(std::string_view line) const {
        if (ascii_ && isAscii(line.substr(0, utf8_.size())))
            return line.size() >= utf8_.size() && asciiEqualsNoCase(line.substr(0, utf8_.size()), utf8_);
        return TextLines::toQString(line).startsWith(text_, Qt::CaseInsensitive);
    }

private:
    QString text_;
    std::string utf8_;
    bool ascii_;
};

// Appends one fixed-width field to a Tab-delimited line. A field holding a Tab or a double quote
// is written quoted, with inner double quotes doubled, so that the splitter reads back exactly
// this text as one field.
void appendCutField(std::string& out, std::string_view field) {
    if (std::none_of(field.begin(), field.end(), [](char c) { return c == '\t' || c == '"'; })) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Cuts every line from `first` on into its fixed-width fields joined by Tabs.
void cutFixedWidth(ClassDataFile& record, size_t first, UiYield& yield) {
    const auto& starts = record.IsFixedDefineFieldsStarts;
    const auto& lengths = record.IsFixedDefineFieldsLengths;
    LineList& lines = record.FileLines;
    if (first < lines.size() && lengths.size() < starts.size())
        throw std::out_of_range("fixed-width field without a length");

    std::string out;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        out.clear();
        for (qsizetype j = 0; j < starts.size(); ++j) {
            if (j > 0) out.push_back('\t');
            appendCutField(out, FixedWidth::cutField(line, starts[j], lengths[j]));
        }
        lines[i].swap(out);
        yield.sometimes();
    }
    record.DelimiterGuessed = QStringLiteral("\t");
    record.DelimiterGuessedFieldUbound = static_cast<qint64>(starts.size()) - 1;
}

// Position of the next Tab, backslash, backslash, n (or N) at or after `from`; npos when none.
size_t findEscape(const std::string& line, size_t from) {
    for (size_t at = line.find("\t\\\\", from); at != std::string::npos; at = line.find("\t\\\\", at + 1))
        if (at + 3 < line.size() && asciiLower(line[at + 3]) == 'n') return at;
    return std::string::npos;
}

// Replaces every Tab, backslash, backslash, n (either letter case) by backslash, backslash, n.
void dropTabBeforeEscape(std::string& line, std::string& buffer) {
    size_t at = findEscape(line, 0);
    if (at == std::string::npos) return;
    buffer.clear();
    size_t copied = 0;
    for (; at != std::string::npos; at = findEscape(line, copied)) {
        buffer.append(line, copied, at - copied);
        buffer.append("\\\\n");
        copied = at + 4;
    }
    buffer.append(line, copied, std::string::npos);
    line.swap(buffer);
}

// Doubles every single quote.
void doubleSingleQuotes(std::string& line, std::string& buffer) {
    const char* p = static_cast<const char*>(std::memchr(line.data(), '\'', line.size()));
    if (!p) return;
    buffer.clear();
    buffer.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\'') buffer.push_back('\'');
        buffer.push_back(c);
    }
    line.swap(buffer);
}

enum class Fate : uint8_t { Keep, Drop, DropHeaderLine, DropWrongCount };

}  // namespace

namespace ModuleFileProcess {

void PrepareLines(Session& session, ClassDataFile& record) {
    LineList& lines = record.FileLines;

    // Cut fixed-width lines into Tab-delimited fields; a header line stays as it is.
    if (record.IsFixedWidth) cutFixedWidth(record, record.HasHeadersAtLineZero ? 1 : 0, session.yield);

    // The header line is left out of the walk and of the result.
    size_t first = 0;
    if (record.HasHeadersAtLineZero) {
        if (lines.empty()) throw std::out_of_range("no header line to remove");
        first = 1;
    }

    const NoCaseText headerLine(record.HeaderLineKnown);
    const NoCaseText ignorePrefix(record.IgnoreLinesBeginningWith);
    const std::string delimiter = LineSplitter::delimiterOf(record.DelimiterGuessed);
    const qint64 expectedUbound = record.DelimiterGuessedFieldUbound;
    // The escape step takes away a Tab in front of backslash, backslash, n. It never takes away
    // a Tab that separates fields: not in a Tab-delimited file (a Windows share path such as
    // \\nas01\share would lose its field and its row), and not in cut fixed-width lines, whose
    // Tabs are the separators the cut wrote.
    const bool escapeStep = !record.IsFixedWidth && delimiter != "\t";

    // Decide each line's fate walking backwards, then compact once.
    std::vector<Fate> fate(lines.size(), Fate::Keep);
    LineSplitter splitter;
    std::string buffer;
    for (size_t k = lines.size(); k > first; --k) {
        const size_t i = k - 1;
        std::string& line = lines[i];
        session.yield.sometimes();
        if (!headerLine.empty() && headerLine.containedIn(line)) {
            fate[i] = Fate::DropHeaderLine;
            continue;
        }
        if (escapeStep && std::memchr(line.data(), '\\', line.size())) dropTabBeforeEscape(line, buffer);
        doubleSingleQuotes(line, buffer);
        if (!ignorePrefix.empty() && ignorePrefix.beginsLine(line)) {
            fate[i] = Fate::Drop;
            continue;
        }
        if (splitter.upperBound(line, delimiter) != expectedUbound) fate[i] = Fate::DropWrongCount;
    }

    // Every removed data row is traceable in the SQL log, in file order: the reason, then the line.
    SkippedLines skipped(session.sqlLog);
    SkippedLines repeatedHeaders(session.sqlLog, kSkippedHeaderLine);
    size_t out = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        if (fate[i] == Fate::Keep) {
            if (out != i) lines[out] = std::move(lines[i]);
            ++out;
        } else if (fate[i] == Fate::DropWrongCount) {
            skipped.add(lines[i]);
        } else if (fate[i] == Fate::DropHeaderLine) {
            repeatedHeaders.add(lines[i]);
        }
    }
    skipped.finish();
    repeatedHeaders.finish();
    lines.resize(out);
}

}  // namespace ModuleFileProcess
