#pragma once
// One run of the engine: the working database, the project folders, the load batch, the SQL log
// and the names lists, and the user interface it reports to. The main window owns one session
// for the whole run; each test makes a fresh one. The members keep the names the program's
// modules give them (ModuleFileProcess, ModuleLoadData, ModuleCommon).

#include "engine/ClassDataFile.h"
#include "engine/EngineHost.h"
#include "engine/SQLiteDatabase.h"
#include "engine/SqlInfo.h"
#include "engine/SqlLog.h"
#include "engine/UiYield.h"

#include <QString>
#include <QStringList>
#include <memory>

// The projects root, the current project and the preferences file. ProjectFolderSelected is the
// projects root while no project is open; ProjectOpen says whether one was chosen (Select or
// Create Project Folder).
struct ProjectState {
    QString PreferencesFolder;
    QString PreferencesFile;
    QString ProjectFolderParent;
    QString ProjectFolderSelected;
    bool ProjectOpen = false;
    QString ProjectFolder;
    QString ProjectName;
};

// The files of one drop or Load Data and how they are loaded.
struct LoadBatch {
    QStringList DataFilesToProcess;
    bool BatchMode = false;
    qsizetype BatchModeIndex = 0;
    // The batch's first file: its settings and table serve the later files.
    DataFilePtr DataFileForBatch;
    // True while a load or Close Project runs; drops and Load Data are refused then.
    bool FileDropInProgress = false;
};

// Marks the session busy (FileDropInProgress) for as long as it lives, and then puts back what
// it found, so a failed load never blocks later drops and a nested use never ends the outer one.
class BusyWhileAlive {
public:
    explicit BusyWhileAlive(LoadBatch& batch) : batch_(batch), before_(batch.FileDropInProgress) {
        batch_.FileDropInProgress = true;
    }
    ~BusyWhileAlive() { batch_.FileDropInProgress = before_; }
    BusyWhileAlive(const BusyWhileAlive&) = delete;
    BusyWhileAlive& operator=(const BusyWhileAlive&) = delete;

private:
    LoadBatch& batch_;
    bool before_;
};

class Session {
public:
    // The host is the user interface the engine reports to; null until one is given: a host that
    // shows nothing and cancels every window.
    explicit Session(EngineHost* host = nullptr);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    EngineHost& host() const { return *host_; }
    void setHost(EngineHost* host);

    // ModuleFileProcess: keyword list (for the query colouring), project and batch state.
    QStringList SQLReserved;
    ProjectState project;
    LoadBatch batch;

    // ModuleLoadData: the working database; replaced whole by Load Database.
    std::shared_ptr<SQLiteDatabase> MyDataBase;

    // ModuleCommon: SQL log, query template, qualified column names for the colouring, and the
    // snippets the editor's menu stored during this run (oldest first).
    SqlLog sqlLog;
    QString Greeting;
    QStringList SQLRecordNamesList;
    QStringList SavedSQLPicker;
    // The tables and columns as last read (after a load, a database change or a finished query):
    // what menus and dialogs offer, without waiting for a database a query may be using.
    KnownTableList KnownTables;

    // Long loops on the user-interface thread yield through this.
    UiYield yield;

    // True while a load or Close Project runs.
    bool busyLoading() const { return batch.FileDropInProgress; }
    // True while a command other than a load is under way (CommandWhileAlive): one that lets the
    // window turn while it works, such as Save Database waiting for another program's lock.
    bool commandRunning() const { return commandsRunning_ > 0; }
    // True while anything is under way that a dropped file or another command must not run inside:
    // a load, Close Project's drops, or any other command.
    bool busy() const { return busyLoading() || commandRunning(); }

private:
    friend class CommandWhileAlive;
    NullEngineHost nullHost_;
    EngineHost* host_;
    int commandsRunning_ = 0;
};

// Marks the session busy with a command (Save Database, Load Database, Close Project, the
// overview's reads, a window of the program's own) for as long as it lives. A command lets the
// window paint while it waits or works; a file dropped meanwhile must wait for it, never be loaded
// inside its wait. Unlike BusyWhileAlive it leaves the load state alone, so the command's own steps,
// which refuse to run beside a load, still run. Nested uses count.
class CommandWhileAlive {
public:
    explicit CommandWhileAlive(Session& session) : session_(session) { ++session_.commandsRunning_; }
    ~CommandWhileAlive() { --session_.commandsRunning_; }
    CommandWhileAlive(const CommandWhileAlive&) = delete;
    CommandWhileAlive& operator=(const CommandWhileAlive&) = delete;

private:
    Session& session_;
};
