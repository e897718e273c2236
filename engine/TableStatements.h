#pragma once
// Dropping, creating and filling the table of one data file in the working database, and
// dropping every table when the project closes. What a load checks first is in LoadChecks.

#include "engine/ClassDataFile.h"

class Session;
struct RowSource;

namespace ModuleFileProcess {
// The table a load of `record` replaces: the main database's table whose name is the one SQLite
// stores for the chosen text (its quotes and trailing blanks aside), letter case compared as SQLite
// compares names; empty when there is none. A list of tables that cannot be read (the database
// file locked by another connection, say) throws LoadRefused with SQLite's reason. `keptTable`,
// when given, holds the table the load would replace, as SqlTableLoad's does: the table found,
// or, when the list cannot be read, the table only when the connection knew it to be there.
QString TableToReplace(Session& session, const ClassDataFile& record, QString* keptTable = nullptr);
// The loading road's table statements for one file whose lines come straight from the file
// (RowPipeline). Settings that cannot be carried out (SettingsLoadProblem), a list of tables that
// cannot be read, and a replace the working database could not undo or that would reach into other
// tables (ReplaceProblem: no journal, foreign keys on that refer to the table) throw LoadRefused
// before anything changes. Rows an earlier refused load left pending are committed; when they
// cannot be, the load is refused before it makes anything.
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
// and once the swap is committed or left pending; when the list of tables cannot be read, the
// chosen name, as SQLite stores it, only if the connection knew such a table to be there, so only
// a table that exists is said to be kept). A file whose head read as UTF-8 but which turns out to
// be Windows-1252 is read again so, in a transaction of its own.
bool SqlTableLoad(Session& session, ClassDataFile& record, const RowSource& source, bool replaceTable,
                  QString* keptTable = nullptr);
// Drops every table of the working database (Close Project). What is pending is committed first;
// when that fails nothing is dropped and the reason is shown. Each drop is then a transaction of
// its own; a drop that fails or cannot be committed is undone, shown with its table's name and
// SQLite's reason, and the others go on. The session is busy all the while (drops and Load
// Data are refused). Connects the database first; nothing to do when there is none or it cannot
// be connected.
void SqlTableDropAll(Session& session);
}  // namespace ModuleFileProcess
