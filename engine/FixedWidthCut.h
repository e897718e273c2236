#pragma once
// Cutting one field out of a fixed-width line. The import window's Data column and the line
// preparation both use this, so the window shows exactly what the table will hold.

#include <QtGlobal>
#include <string_view>

namespace FixedWidth {

// The part of a line of `lineChars` characters that a field from the 1-based position `start`
// for `length` characters covers: positions before the first character or after the last are
// not there, so a field reaching outside the line covers what lies inside it and a field wholly
// outside (or of length 0 or less) covers nothing. The result is a 0-based character offset and
// a character count (count 0 when nothing is covered). Never overflows, whatever the numbers.
struct Span {
    qint64 offset = 0;
    qint64 count = 0;
};
Span clipSpan(qint64 start, qint64 length, qint64 lineChars);

// The characters of `line` (UTF-8) that the field covers, as clipSpan says, with white space
// removed at both ends: the value that field stores. Never fails.
std::string_view cutField(std::string_view line, qint64 start, qint64 length);

// White space (blanks, Tabs, line ends and the Unicode spaces) removed at both ends.
std::string_view trimWhite(std::string_view utf8);

}  // namespace FixedWidth
