#pragma once
// The whole-file loading road the tests compare the program's streamed road with: the file's
// lines held in memory, prepared in place (PrepareLines), then the table dropped, created and
// filled statement by statement. The program itself loads through ModuleFileProcess::SqlTableLoad;
// this road only shows what it must give: the same table, rows, log and messages.

#include "engine/ClassDataFile.h"

class Session;

namespace ReferenceLoad {
// Prepares the record's lines in place with the program's LinePreparer: the header line (when
// the record has one) is left out, lines left out by the preparation are removed (and logged in
// the session's SQL log), the kept lines are replaced by their prepared text.
void PrepareLines(Session& session, ClassDataFile& record);

// Drops the working database's table whose name is the chosen one, letter case aside, each in
// a transaction of its own, after showing "Replacing existing Table: <name>"; a refused drop
// shows SQLite's message. Nothing happens without a working database.
void SqlTableDrop(Session& session, const ClassDataFile& record);
// Creates the table of the included columns, all text; a refusal is shown. A table whose insert
// cannot name one of its columns is dropped again and its insert's refusal shown. Throws
// out_of_range for a column without an include entry, and without a working database.
void SqlTableCreate(Session& session, const ClassDataFile& record);
// Inserts the prepared lines of the expected field count, in one transaction (joined when one
// is open); lines of another count are left out and logged. True when every line was handled,
// after a commit, the SQL-info update and the SQL log shown; false at the first refused row,
// whose two messages are shown, the rows before it left pending in the open transaction.
bool SqlTableInsertInto(Session& session, const ClassDataFile& record);
}  // namespace ReferenceLoad
