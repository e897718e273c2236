#pragma once
// Load Database and Save Database: the working database to and from SQLite files.
//
// Load opens and probes the chosen file before anything is replaced: a file that is not a
// readable SQLite database leaves the working database and its tables as they were.
// Save first commits what is pending in the working database; when that commit fails nothing is
// saved, and the message gives SQLite's reason and says whether the changes are still pending or
// were rolled back. It then copies the working database into a scratch copy beside the target
// and renames it into place only once the copy is complete, so a failed save never destroys an
// existing file; "Save completed" and the "DB Saved" row appear only after a finished copy (or,
// onto the working database's own file, after the commit). Before it starts, a save removes the
// scratch copies an interrupted save of the same target left: only files whose names carry the
// check a save gives its copies (ScratchCopyName) and that hold nothing or a SQLite database, and
// never the working database's own file.
//
// Both commands are refused while a data load runs; the main window also keeps them from running
// while a query runs.

#include "workbench/CommandOutcome.h"

#include <QString>

class Session;

namespace DatabaseFiles {
// Menu command Save Database: guard, commit (a failed commit ends it before any file is asked
// for), save dialog proposing "MyDatabase.sqlite" in the project folder, then SaveDatabaseTo.
CommandOutcome SaveDatabase(Session& session);
// Commits what is pending and copies the whole working database into the file; Failed, with
// nothing written, when the commit fails.
CommandOutcome SaveDatabaseTo(Session& session, const QString& path);
// A new name for a save's scratch copy of the file named `targetFileName`, beside it:
// "<name>.saving-", eight random characters, and eight more that are a check of the name and those.
QString ScratchCopyName(const QString& targetFileName);

// Menu command Load Database: guard, open dialog in the project folder, then OpenDatabaseFrom.
CommandOutcome OpenDatabase(Session& session);
// Makes the file the working database when it is a readable SQLite database ("Connected"),
// else shows "Not conencted" (Failed) and keeps the working database.
CommandOutcome OpenDatabaseFrom(Session& session, const QString& path);
}  // namespace DatabaseFiles
