#pragma once
// The data file shortcut "<data file name>.lnk" in the project's "Data Sources" folder.

#include <QString>

class EngineHost;

namespace ModuleFileProcess {
// Puts a link to the data file into the folder; reports through the host when none is needed
// or none could be made.
void CreateShortcutMbs(EngineHost& host, const QString& dataFilePath, const QString& folder);
}  // namespace ModuleFileProcess
