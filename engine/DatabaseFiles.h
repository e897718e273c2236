#pragma once
// Load Database and Save Database: the working database to and from SQLite files.
//
// Load opens only a regular file (or a link to one), beside which the files SQLite opens by name
// (its journal, write-ahead log and shared memory), where there are any, are regular files too; it
// opens and probes the file before anything is replaced: anything else, or a file that is not a
// readable SQLite database, leaves the working database and its tables as they were ("Not
// conencted", with the reason when a file is not a regular file or another program holds it
// locked). Only once the file will load is what is pending in a working file committed; when that
// fails nothing is loaded and it stays pending. A Load Database that fails leaves the working
// database, and any transaction open in it, as they were.
// Save first commits what is pending in the working database; when that commit fails nothing is
// saved, and the message gives SQLite's reason and says whether the changes are still pending or
// were rolled back. When the target is the very file the working database has open (told by the
// file's identity, not its name: a file another program renamed onto that name is another file),
// the commit is the save. Otherwise it copies the working database into a scratch copy beside the
// target and renames it into place only once the copy is complete, so a failed save never destroys
// an existing file; a target that is a symbolic link stays one, and the file it points to gets the
// copy, which has the permission bits of the file it replaces from the moment it is made. A journal
// that SQLite would play back, or a write-ahead log or its shared memory (of any size: the file may
// be open in another program in write-ahead mode), beside the target is settled first (the old file
// opened once, as SQLite does it), so that SQLite never plays it into the saved file; when it
// cannot be (another program has the file open), the save is refused and the target left as it
// was. "Save completed" and the "DB Saved" row appear only after a finished copy (or, onto the
// working database's own file, after the commit). Before it starts, a save removes the scratch
// copies interrupted saves left in the target's folder, of any target and whatever they hold: only
// files whose names carry the check a save gives its copies (ScratchCopyName), with their
// journals; never a copy a running save holds locked (another copy of the program saving there
// now), nor a file any copy of the program has open as its database (every database file the
// program opens carries a shared lock while it is open). Where the file system keeps no file
// locks, a save is refused with the system's reason and leaves nothing behind.
//
// Both commands are refused while a data load runs; the main window also keeps them from running
// while a query runs.

#include "engine/CommandOutcome.h"

#include <QString>

class Session;

namespace DatabaseFiles {
// Menu command Save Database: guard, commit (a failed commit ends it before any file is asked
// for), save dialog proposing "MyDatabase.sqlite" in the project folder, then SaveDatabaseTo.
CommandOutcome SaveDatabase(Session& session);
// Commits what is pending and copies the whole working database into the file; Failed, with
// nothing written, when the commit fails.
CommandOutcome SaveDatabaseTo(Session& session, const QString& path);
// The file-type filter of the database dialogs: "DB", sqlite.
QString DBFilter();
// A new name for a save's scratch copy of the file named `targetFileName`, beside it:
// "<name>.saving-", eight random characters, and eight more that are a check of the name and those;
// the name is cut short where the whole would be too long for a file system.
QString ScratchCopyName(const QString& targetFileName);

// Menu command Load Database: guard, open dialog in the project folder, then OpenDatabaseFrom.
CommandOutcome OpenDatabase(Session& session);
// Makes the file the working database when it is a readable SQLite database ("Connected"),
// else shows "Not conencted" (Failed) and keeps the working database; for a name that is no
// regular file, with the reason ("Not conencted: /p/x.sqlite is a folder").
CommandOutcome OpenDatabaseFrom(Session& session, const QString& path);
}  // namespace DatabaseFiles
