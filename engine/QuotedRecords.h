#pragma once
// Records of a comma- or Tab-delimited file whose quoted fields may hold line breaks, as
// spreadsheets and scripts write them:
//
//     id,note
//     1,"first line
//     second line"
//
// is one record of two fields, the second holding "first line", a line feed and "second line".
// A field is quoted when it opens with a double quote by the line splitter's rule (after blanks,
// at the start of the line or after a delimiter); while such a field is open at the end of a line
// the record goes on with the next line, and the line break stays in the value as one line feed
// (whatever line end the file used). A doubled double quote inside the field stands for one and
// does not close it. When a quote is still open at the end of the lines, it is an ordinary
// character: the lines from that record on are left as plain lines.
//
// Once joined, a record splits with the LineSplitter exactly as its fields were found here, since
// both follow the same quoting rule.

#include "engine/TextLines.h"

#include <cstddef>
#include <string_view>

class UiYield;

namespace QuotedRecords {

// The delimiters whose files are read as records: comma and Tab.
bool appliesTo(std::string_view delimiter);

// Whether a quoted field is still open at the end of `line`. With `insideQuotes` the line
// continues a quoted field that an earlier line left open.
bool openAtEnd(std::string_view line, std::string_view delimiter, bool insideQuotes = false);

// Joins the lines into records in place: the lines of one record become one entry, joined by a
// line feed. Yields through `yield` (when given) once in a while.
void join(LineList& lines, std::string_view delimiter, UiYield* yield = nullptr);

// The first `count` records of the lines, joined as join() would, without changing the lines.
LineList head(const LineList& lines, std::string_view delimiter, size_t count);

}  // namespace QuotedRecords
