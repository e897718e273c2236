/*
 * Cuts fixed-width fields out of UTF-8 lines, counting characters as whole code points. clipSpan
 * turns a 1-based start and a length into a clipped 0-based character span. cutField and
 * LineCut::field then map that span onto bytes, directly when the line is ASCII and otherwise
 * through character boundaries, and hand the bytes to trimWhite. LineCut finds the boundaries once
 * in reset, so each later field call is a lookup; field reads only what the last reset learnt,
 * through a view of that line.
 */
#include "engine/FixedWidthCut.h"

#include "engine/TextLines.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {


// Code point at byte `i` of UTF-8 text, and its byte length.
char32_t decodeAt(std::string_view s, size_t i, size_t* len) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        *len = 1;
        return c;
    }
    // Bytes from 0x80 to 0xBF, which only continue a character, are read here as the lead of a
    // two-byte one.
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // A sequence cut short by the end of the text is decoded from the bytes that are there, so
    // nothing past the end is read.
    n = std::min(n, s.size() - i);
    // Keeps the lead byte's payload bits: mask 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. For "é"
    // (C3 A9) that is 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    *len = n;
    return cp;
}

bool isWhite(char32_t cp) {
    // ASCII white space is the blank and Tab through CR (Tab, LF, VT, FF, CR).
    if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
    return QChar::isSpace(cp);
}

}  // namespace

namespace FixedWidth {

Span clipSpan(qint64 start, qint64 length, qint64 lineChars) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    if (length <= 0 || lineChars <= 0) return {};
    // 1-based positions [start, end) of the field, end saturated instead of overflowing.
    const qint64 end = start > 0 && length > kMax - start ? kMax : start + length;
    // Positions before 1 are dropped: start -2 with length 5 gives end 3, from 1, to 3, so offset
    // 0 and count 2.
    const qint64 from = std::max<qint64>(start, 1);
    // kMax stands for a line of unknown length, and leaves out the + 1 that would overflow.
    const qint64 to = lineChars == kMax ? end : std::min(end, lineChars + 1);
    if (to <= from) return {};
    return {from - 1, to - from};
}

std::string_view cutField(std::string_view line, qint64 start, qint64 length) {
    // The line's length is not counted first: taking the characters stops at its end anyway.
    const Span span = clipSpan(start, length, std::numeric_limits<qint64>::max());
    if (span.count == 0) return {};
    std::string_view field;
    const auto offset = static_cast<uint64_t>(span.offset);
    const auto count = static_cast<uint64_t>(span.count);
    const uint64_t endByte = count > UINT64_MAX - offset ? UINT64_MAX : offset + count;
    // When every byte up to the field's end is ASCII, characters and bytes coincide over the
    // field. Non-ASCII bytes after it do not matter.
    if (TextLines::isAscii(line.substr(0, static_cast<size_t>(std::min<uint64_t>(endByte, line.size()))))) {
        // substr shortens a count that reaches past the line to its end.
        if (offset < line.size()) field = line.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
    } else {
        field = TextLines::charMid(line, span.offset, span.count);
    }
    return trimWhite(field);
}

void LineCut::reset(std::string_view line) {
    line_ = line;
    ascii_ = TextLines::isAscii(line);
    charStarts_.clear();
    if (ascii_) return;
    // Character boundaries as TextLines::charMid counts them: the first byte begins a character,
    // and so does every later byte that does not continue one.
    charStarts_.reserve(line.size() + 1);
    for (size_t i = 0; i < line.size(); ++i)
        if (i == 0 || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) charStarts_.push_back(i);
    // The closing entry makes charStarts_[chars] the end of the last character.
    charStarts_.push_back(line.size());
}

std::string_view LineCut::field(qint64 start, qint64 length) const {
    const Span span = clipSpan(start, length, std::numeric_limits<qint64>::max());
    if (span.count == 0) return {};
    const auto offset = static_cast<uint64_t>(span.offset);
    const auto count = static_cast<uint64_t>(span.count);
    if (ascii_) {
        if (offset >= line_.size()) return {};
        return trimWhite(line_.substr(static_cast<size_t>(offset), static_cast<size_t>(count)));
    }
    const uint64_t chars = charStarts_.size() - 1;
    if (offset >= chars) return {};
    // The end is clamped to the character count without computing offset + count, which could
    // overflow.
    const uint64_t end = count > chars - offset ? chars : offset + count;
    const size_t from = charStarts_[static_cast<size_t>(offset)];
    return trimWhite(line_.substr(from, charStarts_[static_cast<size_t>(end)] - from));
}

std::string_view trimWhite(std::string_view s) {
    size_t b = 0;
    while (b < s.size()) {
        size_t len;
        if (!isWhite(decodeAt(s, b, &len))) break;
        b += len;
    }
    size_t e = s.size();
    while (e > b) {
        size_t start = e - 1;
        while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        size_t len;
        if (!isWhite(decodeAt(s, start, &len))) break;
        e = start;
    }
    return s.substr(b, e - b);
}

}  // namespace FixedWidth
