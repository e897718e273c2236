#pragma once
// The loading road: the two doors (drop, Load Data dialog), the queue with batch mode, and the
// loading of one data file.

#include <QString>
#include <QStringList>

namespace ModuleFileProcess {
// Files dropped on the main window or its query editor. Ignored while a load runs.
void DataFilesFromDrop(const QStringList& paths);
// The Load Data command's open dialog ("Select file(s)") in the project's "Data Sources".
void DataFilesFromOpenDialog();
// Loads every queued file, then resets the batch state and rebuilds the names list.
void DataFilesProcess();
// Loads one data file into a table; never throws (failures end in "<path> was not processed").
void ProcessDroppedFile(const QString& path);
}  // namespace ModuleFileProcess
