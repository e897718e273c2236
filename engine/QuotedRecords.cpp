#include "engine/QuotedRecords.h"

#include "engine/UiYield.h"

#include <cstring>
#include <string>

namespace QuotedRecords {

namespace {

constexpr size_t npos = std::string_view::npos;

size_t findDelimiter(std::string_view line, size_t from, std::string_view delimiter) {
    if (from >= line.size()) return npos;
    if (delimiter.size() == 1) {
        const void* p = std::memchr(line.data() + from, delimiter[0], line.size() - from);
        return p ? static_cast<size_t>(static_cast<const char*>(p) - line.data()) : npos;
    }
    return line.find(delimiter, from);
}

// One past the last line of the record that starts at line `first`; npos when a quoted field
// opened in it is still open at the end of the lines.
size_t recordEnd(const LineList& lines, size_t first, std::string_view delimiter) {
    bool open = openAtEnd(lines[first], delimiter);
    size_t next = first + 1;
    while (open) {
        if (next == lines.size()) return npos;
        open = openAtEnd(lines[next], delimiter, true);
        ++next;
    }
    return next;
}

}  // namespace

bool appliesTo(std::string_view delimiter) { return delimiter == "," || delimiter == "\t"; }

bool openAtEnd(std::string_view line, std::string_view delimiter, bool insideQuotes) {
    if (delimiter.empty() || delimiter == "\"") return false;
    if (!insideQuotes && std::memchr(line.data(), '"', line.size()) == nullptr) return false;

    const size_t n = line.size();
    const bool blankDelimiter = delimiter == " ";
    size_t pos = 0;  // start of the current field, or the scan position inside a quoted field
    for (;;) {
        if (!insideQuotes) {
            size_t p = pos;
            if (!blankDelimiter)
                while (p < n && line[p] == ' ') ++p;
            if (p < n && line[p] == '"') {
                insideQuotes = true;
                pos = p + 1;
            } else {
                const size_t e = findDelimiter(line, pos, delimiter);
                if (e == npos) return false;
                pos = e + delimiter.size();
                continue;
            }
        }
        // Inside a quoted field: find its closing quote; a doubled quote does not close it.
        for (;;) {
            const void* hit = pos < n ? std::memchr(line.data() + pos, '"', n - pos) : nullptr;
            if (!hit) return true;
            const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - line.data());
            if (at + 1 < n && line[at + 1] == '"') {
                pos = at + 2;
                continue;
            }
            pos = at + 1;
            break;
        }
        insideQuotes = false;
        // Whatever follows the closing quote belongs to the field up to the next delimiter.
        const size_t e = findDelimiter(line, pos, delimiter);
        if (e == npos) return false;
        pos = e + delimiter.size();
    }
}

void join(LineList& lines, std::string_view delimiter, UiYield* yield) {
    const size_t n = lines.size();
    size_t kept = 0;
    size_t i = 0;
    while (i < n) {
        if (yield) yield->sometimes();
        const size_t end = recordEnd(lines, i, delimiter);
        if (end == npos) {
            // The quote never closes: this line and the ones after it stay plain lines.
            for (; i < n; ++i, ++kept)
                if (kept != i) lines[kept] = std::move(lines[i]);
            break;
        }
        if (end == i + 1) {
            if (kept != i) lines[kept] = std::move(lines[i]);
        } else {
            std::string record = std::move(lines[i]);
            for (size_t k = i + 1; k < end; ++k) {
                record.push_back('\n');
                record.append(lines[k]);
            }
            lines[kept] = std::move(record);
        }
        ++kept;
        i = end;
    }
    lines.resize(kept);
}

LineList head(const LineList& lines, std::string_view delimiter, size_t count) {
    LineList records;
    size_t i = 0;
    while (i < lines.size() && records.size() < count) {
        const size_t end = recordEnd(lines, i, delimiter);
        if (end == npos) {
            for (; i < lines.size() && records.size() < count; ++i) records.push_back(lines[i]);
            break;
        }
        std::string record = lines[i];
        for (size_t k = i + 1; k < end; ++k) {
            record.push_back('\n');
            record.append(lines[k]);
        }
        records.push_back(std::move(record));
        i = end;
    }
    return records;
}

size_t RecordCounter::count(const LineList& lines) {
    if (lines.size() < seen_) {
        seen_ = records_ = 0;
        open_ = false;
    }
    for (; seen_ < lines.size(); ++seen_) {
        open_ = openAtEnd(lines[seen_], delimiter_, open_);
        if (!open_) ++records_;
    }
    return records_;
}

}  // namespace QuotedRecords
