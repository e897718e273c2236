/*
 * Holds the engine's current host behind a null-object default, puts the shared module globals
 * back to their start values, and throttles yields to the window during long loops: yieldSometimes
 * reads the clock only every 256th call, and yieldIfDue hands control to the host once 50 ms have
 * passed.
 */
#include "engine/ModuleState.h"

#include <QElapsedTimer>

namespace {
NullEngineHost nullHost;
EngineHost* currentHost = &nullHost;
}  // namespace

namespace Engine {

EngineHost& host() { return *currentHost; }

// Passing nullptr restores the null host, so host() never dereferences null.
void setHost(EngineHost* h) { currentHost = h ? h : &nullHost; }

void ResetModuleState() {
    using namespace ModuleFileProcess;
    SQLReserved.clear();
    PreferencesFolder.clear();
    PreferencesFile.clear();
    ProjectFolderParent.clear();
    ProjectFolderSelected.clear();
    ProjectOpen = false;
    ProjectFolder.clear();
    ProjectName.clear();
    DataFilesToProcess.clear();
    BatchMode = false;
    BatchModeIndex = 0;
    DataFileForBatch.reset();
    FileDropInProgress = false;

    ModuleLoadData::MyDataBase.reset();

    ModuleCommon::sqlLog.clear();
    ModuleCommon::Greeting.clear();
    ModuleCommon::SQLRecordNamesList.clear();
}

void yieldIfDue() {
    static QElapsedTimer timer;
    // The first call only starts the timer, so the first yield comes 50 ms later.
    if (!timer.isValid()) {
        timer.start();
        return;
    }
    if (timer.elapsed() >= 50) {
        currentHost->yieldToUi();
        timer.restart();
    }
}

void yieldSometimes() {
    static unsigned counter = 0;
    // For example, the 256th call masks to 0; wraparound of the unsigned counter keeps the
    // pattern.
    if ((++counter & 255u) == 0) yieldIfDue();
}

}  // namespace Engine
