#pragma once
// The per-file settings file: "<data file name>.conf" in the current project's "Data Sources".

#include "engine/ClassDataFile.h"

struct ProjectState;

namespace ModuleFileProcess {
// Writes the fourteen "key==value" lines (CR LF) for the data file's name, atomically. Returns
// silently when the target is not writeable (no current folder, "Data Sources" missing or not
// writeable, or an existing settings file with every write bit off); throws std::runtime_error
// when writing fails, its what() the reason in the system's words ("No space left on device"),
// and the old file (or none) then stays as it was.
void SavedSettingsWriteDataConfFile(const ProjectState& project, const QString& dataFilePath,
                                    const ClassDataFile& settings);
// Reads the settings file for the data file's name into a new record; throws on a line holding a
// known key without "==" and when the file cannot be read.
DataFilePtr SavedSettingsReadDataConfFile(const ProjectState& project, const QString& dataFilePath);
// The settings file's path for a data file in the current project; empty while there is no
// current folder.
QString SettingsFilePath(const ProjectState& project, const QString& dataFilePath);
}  // namespace ModuleFileProcess
