#pragma once
// The program's shared state, kept in one place so that it can be started fresh (each test does).
// The modules are namespaces; their globals keep the names the rest of the program uses.

#include "engine/ClassDataFile.h"
#include "engine/EngineHost.h"
#include "engine/SQLiteDatabase.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace ModuleFileProcess {
// Keyword list for SQL-safe names and the query colouring.
inline QStringList SQLReserved;

// Project state. ProjectFolderSelected is the projects root while no project is open;
// ProjectOpen says whether a project was chosen (Select or Create Project Folder).
inline QString PreferencesFolder;
inline QString PreferencesFile;
inline QString ProjectFolderParent;
inline QString ProjectFolderSelected;
inline bool ProjectOpen = false;
inline QString ProjectFolder;
inline QString ProjectName;

// Batch state of the load queue.
inline QStringList DataFilesToProcess;
inline bool BatchMode = false;
inline qsizetype BatchModeIndex = 0;
inline DataFilePtr DataFileForBatch;
inline bool FileDropInProgress = false;
}  // namespace ModuleFileProcess

namespace ModuleLoadData {
// The working database; replaced whole by Load Database.
inline std::shared_ptr<SQLiteDatabase> MyDataBase;
}  // namespace ModuleLoadData

namespace ModuleCommon {
inline QStringList sqlLog;
inline QString Greeting;
inline QStringList SQLRecordNamesList;
}  // namespace ModuleCommon

namespace Engine {
// The user interface as the engine sees it. Never null: a NullEngineHost until one is installed.
EngineHost& host();
void setHost(EngineHost* host);  // nullptr puts the null host back

// Puts every module global back to its start value (the host is left as it is).
void ResetModuleState();

// Long loops call this once per step: it lets the window paint about every 50 ms and costs
// next to nothing between those moments.
void yieldSometimes();
// The same check without the call counter, for loops whose steps are large (file chunks).
void yieldIfDue();
}  // namespace Engine
