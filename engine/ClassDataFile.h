#pragma once
// The record of one data file while it is loaded: its name and lines, what the analysis found
// out about them and what the user chose in the import window. Shared, never copied whole: the
// loading road, the import window and the batch keep references to the same record.

#include "engine/QuotedRecords.h"
#include "engine/TextLines.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class SqlLog;
class UiYield;

class ClassDataFile {
public:
    QString DataFileName;
    bool DataImportedFromSaved = false;
    QString DelimiterGuessed;
    qint64 DelimiterGuessedFieldUbound = 0;
    bool FieldNamesStrict = false;
    // UTF-8, one entry per line, without line ends. On the loading road only the first lines of
    // the file (AnalysisWindow), which the analysis and the import windows look at; the rest of
    // the file goes from the file straight into the table.
    LineList FileLines;
    bool FileWasDropped = false;
    bool HasHeadersAtLineZero = false;
    QString HeaderLineKnown;
    QStringList HeadersCured;
    QList<bool> HeadersExclude;
    QStringList HeadersGuessed;
    QList<bool> HeadersInclude;
    QString IgnoreLinesBeginningWith;
    QList<qint64> IsFixedDefineFieldsLengths;
    QStringList IsFixedDefineFieldsNames;
    QList<qint64> IsFixedDefineFieldsStarts;
    bool IsFixedWidth = false;
    qint64 IsFixedWidthSize = 0;
    bool SaveRequested = false;
    // A number a settings file gives past the integer range, as the file gives it with its key
    // ("DelimiterGuessedFieldUbound as 99999999999999999999"); the number itself is clamped. The
    // load's checks refuse such settings quoting it.
    QString SettingsNumberPastRange;
    QString TableNameChosen;

    // Analysis: fixed width, delimiter and header guesses. A column name that SQLite refuses in
    // every form is reported in the log, when one is given. The column-name test of a wide
    // header yields through `yield`, when one is given.
    void AnalyseFile(SqlLog* log = nullptr, UiYield* yield = nullptr);
    QString subGuessDelimiter(const LineList& lines);
    bool subGuessIfHeader(const LineList& lines, const QString& delimiter, SqlLog* log = nullptr,
                          UiYield* yield = nullptr);

    // Column-name test: which form of each name SQLite accepts in a column definition. A name
    // refused in every form ends the test with False and a line in the log (shown at once).
    // Each name costs more the more names came before it; a long header yields through `yield`
    // (when given) so the window keeps painting.
    static bool subSqlColumnNameContainsSpaces(const QString& name);
    bool subSqlColumnNameUsable(const QStringList& names, SqlLog* log = nullptr, UiYield* yield = nullptr);

    // Whether the file is read as records in which a quoted field may hold line breaks: a file
    // with comma or Tab between its fields and its column names at line 0 (the delimited road).
    // Fixed-width files, blank-delimited files and files without a header line read plain lines.
    bool ReadsQuotedRecords() const;

    // Line i as text; throws std::out_of_range past the end.
    QString lineText(qsizetype i) const;
    qsizetype lineCount() const { return static_cast<qsizetype>(FileLines.size()); }
};

using DataFilePtr = std::shared_ptr<ClassDataFile>;

// Says when the first lines of a file are enough for the analysis and the import windows' sample:
// once they hold the lines of the fixed-width test and, for comma and Tab, the records of the
// delimiter guess, each ending within them. Asked again as more lines come, it looks at each
// line once; a shorter list than before starts it again.
class AnalysisWindow {
public:
    bool enough(const LineList& lines);

private:
    QuotedRecords::RecordCounter commaRecords_{","};
    QuotedRecords::RecordCounter tabRecords_{"\t"};
};
