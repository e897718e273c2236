#pragma once
// What is pending in the working database (a transaction begun in the query editor, the rows a
// load left pending after a refused row) is committed before a command that must not end it
// unasked: Save Database saves committed rows only, and Close Project's drops would otherwise
// stay pending in the user's transaction, or commit the user's rows with them.

#include <QString>

class SQLiteDatabase;

namespace ModuleFileProcess {

// Commits what is pending. Empty when that holds (or nothing was pending); else the reason, for a
// message that begins with what was not done ("Database was not saved: "): SQLite's reason and
// what became of the changes, still pending in the open transaction or rolled back by SQLite,
// ending, when they are still pending, with what to do before `tryAgain` ("save again"): wait for
// the other program when the database file is locked (busy), else end the transaction.
QString CommitPendingChanges(SQLiteDatabase& db, const QString& tryAgain);

}  // namespace ModuleFileProcess
