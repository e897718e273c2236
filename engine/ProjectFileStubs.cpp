// Placeholders until the project files, dialogs, settings and loading road land.
#include "engine/FileDialogs.h"
#include "engine/LoadQueue.h"
#include "engine/Projects.h"
#include "engine/SettingsFile.h"
#include "engine/Shortcut.h"

#include <stdexcept>

namespace ModuleFileProcess {
// Each function in this block takes its declared parameters unnamed and throws std::logic_error
// before doing anything, so no preferences, project folder or dialog work happens.
void LoadPreferences() { throw std::logic_error("not yet built"); }
void CreateNewProject() { throw std::logic_error("not yet built"); }
void UpdateProjectFolder(const QString&) { throw std::logic_error("not yet built"); }
void SelectProjectFolder(const QString&) { throw std::logic_error("not yet built"); }
// Throws instead of answering, so a caller asking whether a project is open gets the exception,
// never a bool.
bool ProjectIsOpen() { throw std::logic_error("not yet built"); }
QString ProjectSubfolder(const QString&) { throw std::logic_error("not yet built"); }
bool WritePreferencesFile(const QString&) { throw std::logic_error("not yet built"); }
// No path or name is ever returned from GetFile, SaveFile, ProposeQueryName or SettingsFilePath,
// not even an empty one.
QString GetFile(const QString&, const QString&) { throw std::logic_error("not yet built"); }
QString SaveFile(const QString&, const QString&, const QString&) { throw std::logic_error("not yet built"); }
QString ProposeQueryName(const QString&) { throw std::logic_error("not yet built"); }
void SavedSettingsWriteDataConfFile(const QString&, const ClassDataFile&) { throw std::logic_error("not yet built"); }
// No DataFilePtr comes back, null or otherwise: reading a saved data configuration always throws.
DataFilePtr SavedSettingsReadDataConfFile(const QString&) { throw std::logic_error("not yet built"); }
QString SettingsFilePath(const QString&) { throw std::logic_error("not yet built"); }
void CreateShortcutMbs(const QString&, const QString&) { throw std::logic_error("not yet built"); }
// Dropped, chosen and queued data files are neither read nor loaded: each of these entry points
// throws on its first call.
void DataFilesFromDrop(const QStringList&) { throw std::logic_error("not yet built"); }
void DataFilesFromOpenDialog() { throw std::logic_error("not yet built"); }
void DataFilesProcess() { throw std::logic_error("not yet built"); }
void ProcessDroppedFile(const QString&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess

#include "engine/LinePreparation.h"
#include "engine/TableStatements.h"

namespace ModuleFileProcess {
// Line preparation and the table statements throw the same way, so no table is dropped, created or
// filled, and SqlTableInsertInto reports neither success nor failure.
void PrepareLines(ClassDataFile&) { throw std::logic_error("not yet built"); }
void SqlTableDrop(const ClassDataFile&) { throw std::logic_error("not yet built"); }
void SqlTableCreate(const ClassDataFile&) { throw std::logic_error("not yet built"); }
bool SqlTableInsertInto(const ClassDataFile&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
