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
#include <string>
#include <string_view>
#include <vector>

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

// Counts the records that end within a growing list of lines, looking at each line once. A
// record whose quote is still open at the last line is not counted: it may go on in lines that
// follow, or turn out never to close.
class RecordCounter {
public:
    explicit RecordCounter(std::string_view delimiter) : delimiter_(delimiter) {}
    // The records ending within `lines`, which hold the lines seen before and possibly more. A
    // list shorter than the lines seen before starts the count again.
    size_t count(const LineList& lines);

private:
    std::string delimiter_;
    size_t seen_ = 0;
    size_t records_ = 0;
    bool open_ = false;
};

// Joins lines into records as they come, one line at a time, exactly as join() does for all the
// lines of a file at once.
class Joiner {
public:
    explicit Joiner(std::string_view delimiter) : delimiter_(delimiter) {}

    // Takes the next line. Calls `take` with the record the line completes, if any: the line
    // itself, or the lines of a record joined by line feeds. The record's view stays valid until
    // the next call.
    template <class Emit>
    void add(std::string_view line, Emit&& take) {
        if (pieceEnds_.empty()) {
            if (!openAtEnd(line, delimiter_)) {
                take(line);
                return;
            }
            open_.assign(line);
            pieceEnds_.push_back(open_.size());
            return;
        }
        open_.push_back('\n');
        open_.append(line);
        pieceEnds_.push_back(open_.size());
        if (!openAtEnd(line, delimiter_, true)) {
            pieceEnds_.clear();
            take(std::string_view(open_));
        }
    }

    // At the end of the lines: the lines of a record whose quote never closed are plain lines,
    // emitted one by one.
    template <class Emit>
    void finish(Emit&& take) {
        size_t start = 0;
        for (size_t end : pieceEnds_) {
            take(std::string_view(open_).substr(start, end - start));
            start = end + 1;
        }
        pieceEnds_.clear();
    }

private:
    std::string delimiter_;
    std::string open_;                // the lines of the open record so far, joined by line feeds
    std::vector<size_t> pieceEnds_;  // where each of those lines ends in open_; empty: no record open
};

}  // namespace QuotedRecords
