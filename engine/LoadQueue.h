#pragma once
// The loading road: the two doors (drop, Load Data dialog), the queue with batch mode, and the
// loading of one data file.

#include <QString>
#include <QStringList>

class Session;

namespace ModuleFileProcess {
// Files dropped on the main window or its query editor. Ignored while a load or another command
// runs (the main window keeps them waiting until it has ended).
void DataFilesFromDrop(Session& session, const QStringList& paths);
// The Load Data command's open dialog ("Select file(s)") in the project's "Data Sources".
void DataFilesFromOpenDialog(Session& session);
// The dialog alone: the data files chosen in it (settings files left out), empty when cancelled.
// An untouched query template leaves the editor once files are chosen.
QStringList ChooseDataFiles(Session& session);
// Loads every queued file, then resets the batch state and rebuilds the names list.
void DataFilesProcess(Session& session);
// Loads one data file into a table; never throws (failures end in "<path> was not processed").
void ProcessDroppedFile(Session& session, const QString& path);
// Whether the import windows offer "Remember": only while a project is open and batch mode is off.
bool RememberOffered(const Session& session);
}  // namespace ModuleFileProcess
