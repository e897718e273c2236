#pragma once
// Cutting one field out of a fixed-width line. The import window's Data column and the line
// preparation both use this, so the window shows exactly what the table will hold.

#include <QtGlobal>
#include <string_view>
#include <vector>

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

// Cuts many fields out of one line, each exactly as cutField would, at a cost linear in the line:
// the line is looked at once (whether it is ASCII, and otherwise where each of its characters
// begins), then every field is found without walking the line again. The line must outlive the
// fields taken from it.
class LineCut {
public:
    LineCut() = default;
    explicit LineCut(std::string_view line) { reset(line); }
    // Takes the next line to cut; what was learnt of the last one is dropped.
    void reset(std::string_view line);
    // The field from the 1-based position `start` for `length` characters, trimmed: the same text
    // as cutField(line, start, length).
    std::string_view field(qint64 start, qint64 length) const;

private:
    std::string_view line_;
    bool ascii_ = true;
    // For a line that is not ASCII: the byte at which each character begins, then the line's size.
    std::vector<size_t> charStarts_;
};

// White space (blanks, Tabs, line ends and the Unicode spaces) removed at both ends.
std::string_view trimWhite(std::string_view utf8);

}  // namespace FixedWidth
