#pragma once
// The data file shortcut "<data file name>.lnk" in the project's "Data Sources" folder.

#include <QString>

namespace ModuleFileProcess {
void CreateShortcutMbs(const QString& dataFilePath, const QString& folder);
}  // namespace ModuleFileProcess
