#pragma once
// Load Database and Save Database: the working database to and from SQLite files.
//
// Load opens and probes the chosen file before anything is replaced: a file that is not a
// readable SQLite database leaves the working database and its tables as they were.
// Save copies the working database into a temporary file beside the target and renames it into
// place only once the copy is complete, so a failed save never destroys an existing file;
// "Save completed" and the "DB Saved" row appear only after a finished copy.
//
// Both commands are refused while a data load runs; the main window also keeps them from running
// while a query runs.

#include "workbench/CommandOutcome.h"

#include <QString>

class Session;

namespace DatabaseFiles {
// Menu command Save Database: guard, commit, save dialog proposing "MyDatabase.sqlite" in the
// project folder, then SaveDatabaseTo.
CommandOutcome SaveDatabase(Session& session);
// Copies the whole working database into the file.
CommandOutcome SaveDatabaseTo(Session& session, const QString& path);

// Menu command Load Database: guard, open dialog in the project folder, then OpenDatabaseFrom.
CommandOutcome OpenDatabase(Session& session);
// Makes the file the working database when it is a readable SQLite database ("Connected"),
// else shows "Not conencted" (Failed) and keeps the working database.
CommandOutcome OpenDatabaseFrom(Session& session, const QString& path);
}  // namespace DatabaseFiles
