#pragma once
// Dropping, creating and filling the table of one data file in the working database, and
// dropping every table when the project closes.

#include "engine/ClassDataFile.h"

class Session;
struct RowSource;

namespace ModuleFileProcess {
// Why `tableName` cannot name a table, in plain words: it is empty, or names another database
// ("main.sales", "temp.x": a "." outside quotes); empty when it can.
QString TableNameProblem(const QString& tableName);
// Why a table named `tableName` with the included columns `columns` (names as they go into SQL)
// cannot be made, in plain words; empty when it can. Refused: an empty name, a name that SQLite
// would read as naming another database ("main.sales", "temp.x": a "." outside quotes), no
// column, more than 2,000 columns, and any name SQLite does not take as one table or column name
// (the statements are tried on a private scratch database, so nothing of the user's changes).
QString TableCreateProblem(const QString& tableName, const QStringList& columns);
// Why the record's settings cannot load a file because their lists do not agree with each other
// (names, include entries, the fields of a line; for a fixed-width file also the starts and
// lengths), in plain words; empty when they agree.
QString SettingsListsProblem(const ClassDataFile& record);
// The included columns' names of a record, in column order, as they go into SQL.
QStringList IncludedColumnNames(const ClassDataFile& record);
// Why the record's settings cannot load a file, in plain words: everything a load refuses before
// it changes anything (the table name, lists that disagree, a table or column SQLite cannot take);
// empty when they can.
QString SettingsLoadProblem(const ClassDataFile& record);
// Why an import window cannot accept the settings it filled into `record`: what the load would
// refuse (SettingsLoadProblem) and, when the settings are to be remembered (SaveRequested), what
// the settings file cannot hold (SettingsFileProblem); empty when they can be accepted.
QString AcceptProblem(const ClassDataFile& record);

// The table a load of `record` replaces: the main database's table whose name is the one SQLite
// stores for the chosen text (its quotes and trailing blanks aside), ASCII letter case aside as in
// SQLite; empty when there is none.
QString TableToReplace(Session& session, const ClassDataFile& record);
// The loading road's table statements for one file whose lines come straight from the file
// (RowPipeline). Settings that cannot be carried out (SettingsListsProblem, TableCreateProblem)
// throw LoadRefused before anything changes. Rows an earlier refused load left pending are
// committed; when they cannot be, the load is refused before it makes anything.
// When `replaceTable`, the table is made, and one of the chosen name already there is replaced:
// "Replacing existing Table: " is shown first, the new table is built beside the old one under a
// name of its own, and the old one is dropped and the new one renamed only once every row is in;
// a file none of whose lines fits the settings replaces nothing (LoadRefused, saying why).
// Every statement names a table of the main database. The rows are inserted while the file is
// read, on worker threads; the user-interface thread meanwhile yields. Table, rows and swap form
// one transaction: committed when every row went in (true); left open after a row SQLite refused
// on its own (a constraint, a value too big), whose two messages are shown (false), so the rows
// before it stay pending for the next commit; rolled back when the table cannot be made, the
// database itself fails (full, out of memory, an I/O error; LoadRefused with SQLite's reason), the
// file changed since its head was read (TextLines::FileChangedError), the commit fails or any other
// error escapes, so a replaced table is then exactly as it was. `keptTable`, when given, holds the
// name of the table the load replaces for as long as that table is kept as it was (empty when none,
// and once the swap is committed or left pending). A file whose head read as UTF-8 but which turns
// out to be Windows-1252 is read again so, in a transaction of its own.
bool SqlTableLoad(Session& session, ClassDataFile& record, const RowSource& source, bool replaceTable,
                  QString* keptTable = nullptr);
// Drops every table of the working database (Close Project), each in its own transaction; a
// refused drop is shown and the others go on. The session is busy all the while (drops and Load
// Data are refused). Connects the database first; nothing to do when there is none or it cannot
// be connected.
void SqlTableDropAll(Session& session);
}  // namespace ModuleFileProcess
