#pragma once
// Load Database and Save Database: the working database to and from SQLite files.
//
// Load opens only a regular file (or a link to one), beside which the files SQLite opens by name
// (its journal, write-ahead log and shared memory, looked for beside the file a link names), where
// there are any, are regular files too (DatabaseBeside); it opens and probes the file before
// anything is replaced: anything else, or a file that is not a readable SQLite database, leaves the
// working database and its tables as they were ("Not conencted", with the reason when a file is
// not a regular file, or is locked: by another program, by the working connection's own change not
// yet committed in it, or on a file system that keeps no locks). Only once the file will load is
// what is pending in a working file committed; when that fails nothing is loaded and it stays
// pending. A Load Database that fails leaves the working database, and any transaction open in it,
// as they were.
// Save first commits what is pending in the working database; when that commit fails nothing is
// saved, and the message gives SQLite's reason and says whether the changes are still pending or
// were rolled back. When the target is the very file the working database has open (told by the
// file's identity, not its name: a file another program renamed onto that name is another file),
// the commit is the save. Otherwise it copies the working database into a scratch copy beside the
// target (ScratchCopy) and renames it into place only once the copy is complete, so a failed save
// never destroys an existing file; a target that is a symbolic link stays one, and the file it
// points to gets the copy, which has the permission bits, group and owner of the file it replaces
// from the moment it is made (where the system lets them be set). A target in use (another copy of
// the program has it open, the working database has it attached, another program holds one of
// SQLite's locks on it) is refused before anything is copied, and again when it is taken just
// before the rename, which also settles what is left beside it (SaveTarget). Only the file chosen,
// as it was when chosen (ChosenFile), is replaced, in the folder it lay in, which the save opens
// once and works in from then on (SaveFolder): a file made after the choice where there was none,
// another file put in the place of the one chosen, a link or a folder put in place meanwhile, a
// file with another name too (a hard link), anything but a regular file, and a name SQLite pairs
// with another database (ending in "-journal", "-wal" or "-shm") are refused with the reason. A
// refused save leaves every file as it was. The folder is synced after the rename. "Save completed" and the "DB Saved" row appear only after a finished copy is in
// place and on the disk (or, onto the working database's own file, after the commit). Before it
// starts, a save removes the scratch copies interrupted saves left in the target's folder (never
// one any copy of the program holds, nor another program's file under such a name), beside the
// window's thread. Where the file system keeps no file locks, a save is refused
// with the system's reason and leaves nothing behind.
//
// Both commands are refused while a data load runs; the main window also keeps them from running
// while a query runs.

#include "engine/CommandOutcome.h"

#include <QString>

class Session;
struct ChosenFile;

namespace DatabaseFiles {
// Menu command Save Database: guard, commit (a failed commit ends it before any file is asked
// for), save dialog proposing "MyDatabase.sqlite" in the project folder (which hands on the file as
// it was when the user answered), then SaveDatabaseTo.
CommandOutcome SaveDatabase(Session& session);
// Commits what is pending and copies the whole working database into the file chosen, replacing
// only the file that was there when it was chosen (or none, where none was); Failed, with nothing
// written, when the commit fails or another file is there now.
CommandOutcome SaveDatabaseTo(Session& session, const ChosenFile& chosen);
// The same for the file of that name as it is now, as though it were chosen at this moment.
CommandOutcome SaveDatabaseTo(Session& session, const QString& path);
// The file-type filter of the database dialogs: "DB", sqlite.
QString DBFilter();

// Menu command Load Database: guard, open dialog in the project folder, then OpenDatabaseFrom.
CommandOutcome OpenDatabase(Session& session);
// Makes the file the working database when it is a readable SQLite database ("Connected"),
// else shows "Not conencted" (Failed) and keeps the working database; for a name that is no
// regular file, with the reason ("Not conencted: /p/x.sqlite is a folder").
CommandOutcome OpenDatabaseFrom(Session& session, const QString& path);
}  // namespace DatabaseFiles
