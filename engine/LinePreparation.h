#pragma once
// Turns a data file's lines into the rows the insertion sends: fixed-width cut, header removal,
// header-text, escape, quote, prefix and field-count filters.

#include "engine/ClassDataFile.h"
#include "engine/LineSplitter.h"
#include "engine/SkippedLines.h"

#include <QList>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SqlLog;

// Whether a data line is blank: empty or only blanks. A line holding a delimiter (a lone Tab in a
// Tab-delimited file, a lone comma in a CSV) is a row of empty values, not a blank line.
inline bool IsBlankLine(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// Prepares the data lines of one file one at a time, as they are read: a fixed-width line is cut
// into Tab-delimited fields; a line holding the known header text is left out and logged
// ("Skipped - Header line"); a Tab in front of backslash, backslash, n is removed (not in
// Tab-delimited or fixed-width files, whose Tabs separate fields); single quotes are doubled; a
// line beginning with the prefix to ignore is left out; a line whose field count is not the
// expected one is left out and logged ("Skipped - Columns <>"; after the first 1,000 only
// counted). The header line itself is not given to it.
class LinePreparer {
public:
    // Settings that cannot be carried out throw before anything changes: a fixed-width file with
    // fewer lengths than starts (LoadRefused, whatever lines the head holds), and a file whose
    // header line should be removed but that has no line at all (`lineCount` 0, out_of_range). Otherwise, for a fixed-width file, the record's delimiter becomes Tab and
    // its field upper bound the number of fields minus one, as the cut lines are. The record is
    // not read again afterwards: a preparer may run on another thread.
    LinePreparer(ClassDataFile& record, size_t lineCount, SqlLog& log);
    ~LinePreparer();
    // Why fixed-width settings with fewer lengths than field starts cannot cut a line (the load's
    // checks refuse such settings first with the same words).
    static QString TooFewLengthsReason(qsizetype starts, qsizetype lengths);
    LinePreparer(const LinePreparer&) = delete;
    LinePreparer& operator=(const LinePreparer&) = delete;

    // Prepares one data line. Returns the fields of a line that is kept (views valid until the
    // next call; the quotes they hold are doubled), or null for a line left out.
    const std::vector<std::string_view>* prepare(std::string_view line);
    // The text of the last line kept, as prepared.
    std::string_view prepared() const { return prepared_; }
    // Logs how many lines past the first 1,000 of each kind were left out, once every line was
    // given.
    void finish();

    // What became of the lines given so far: how many were kept, and why the others were left out.
    struct Account {
        qint64 lines = 0;                       // data lines given
        qint64 kept = 0;
        qint64 blankKept = 0;                   // kept lines that are blank (IsBlankLine)
        qint64 expectedFields = 0;              // the number of fields a line must have
        std::map<qint64, qint64> wrongFields;   // lines left out, by their number of fields
        qint64 repeatedHeaders = 0;             // lines holding the header line
        qint64 ignored = 0;                     // lines beginning with the prefix to ignore
    };
    const Account& account() const { return account_; }

private:
    class NoCaseText;

    std::string_view cutFixedWidth(std::string_view line);

    bool fixedWidth_;
    QList<qint64> starts_;
    QList<qint64> lengths_;
    std::unique_ptr<NoCaseText> headerLine_;
    std::unique_ptr<NoCaseText> ignorePrefix_;
    std::string delimiter_;
    qint64 expectedUbound_;
    bool escapeStep_;
    LineSplitter splitter_;
    SkippedLines skipped_;
    SkippedLines repeatedHeaders_;
    std::string cut_;
    std::string work_;
    std::string buffer_;
    std::string_view prepared_;
    Account account_;
};

// The value a prepared field stores, as the single-quoted SQL literal of it would: each pair of
// single quotes stands for one; a lone single quote (a field that never had its quotes doubled)
// is kept as it is. Uses `buffer` when the field holds a quote.
std::string_view StoredValue(std::string_view field, std::string& buffer);
