#pragma once
// What a load checks of a record's settings before it changes anything, and of a file's lines
// before it replaces a table with them, with the reasons in plain words. The import windows run
// the same checks at Accept, so what a window accepts, the load takes.
//
// The reasons are clauses that follow "<file> was not processed: " (lower case, no closing
// period); AsSentence makes one a message of its own.

#include "engine/ClassDataFile.h"
#include "engine/LinePreparation.h"

class SQLiteDatabase;

namespace ModuleFileProcess {
// The included columns' names of a record, in column order, as they go into SQL.
QStringList IncludedColumnNames(const ClassDataFile& record);

// Why `tableName` cannot name a table: it is empty, or names another database ("main.sales",
// "temp.x": a "." outside quotes); empty when it can.
QString TableNameProblem(const QString& tableName);
// Why a table named `tableName` with the included columns `columns` (names as they go into SQL)
// cannot be made; empty when it can. Refused: what TableNameProblem refuses, no column, more than
// 2,000 columns, and any name SQLite does not take as one table or column name (the statements are
// tried on a private scratch database, so nothing of the user's changes).
QString TableCreateProblem(const QString& tableName, const QStringList& columns);
// Why the record's settings cannot load a file because their lists do not agree with each other
// (names, include entries, the fields of a line; for a fixed-width file also the starts and
// lengths) or give a number out of range (a settings file may hold any number); empty when they
// agree.
QString SettingsListsProblem(const ClassDataFile& record);
// Why the record's settings cannot load a file: everything a load refuses before it changes
// anything (TableNameProblem, SettingsListsProblem, TableCreateProblem); empty when they can.
QString SettingsLoadProblem(const ClassDataFile& record);
// Why the working database's table `table` (its name as stored in the main database) cannot be
// replaced by a load as the database stands, read before anything changes: the main database
// keeps no journal (journal_mode OFF), so a replace that failed could not be undone; or foreign
// keys are enforced and another table of the main database refers to it, so that dropping the old
// table would delete or change that table's rows (ON DELETE CASCADE, SET NULL) or be refused (a
// table that refers only to itself does not count). A state that cannot be read refuses with
// SQLite's reason. Empty when the table can be replaced. Reads only.
QString ReplaceProblem(SQLiteDatabase& db, const QString& table);

// Why an import window cannot accept the settings it filled into `record`, as a message of its
// own: what the load would refuse (SettingsLoadProblem) and, when the settings are to be
// remembered (SaveRequested), what the settings file cannot hold (SettingsFileProblem); empty when
// they can be accepted.
QString AcceptProblem(const ClassDataFile& record);

// Why no row of a file can replace a table, from the account of its lines (none kept, or only
// blank ones): how many lines had how many fields against the number the settings expect, repeated
// the header line, were blank or were ignored.
QString NoRowsReason(const LinePreparer::Account& account, const ClassDataFile& record);

// Why an analysed file cannot be shown in an import window: a header line followed by blank lines
// only leaves no line to take the number of fields from. Empty when it can be shown.
QString NoSampleLineReason(const ClassDataFile& record);

// A reason as a message of its own: its first letter in capitals and a closing period.
QString AsSentence(const QString& clause);
}  // namespace ModuleFileProcess
