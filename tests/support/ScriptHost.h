#pragma once
// A scripted stand-in for the user interface: records every call the engine makes through the
// host seam and answers windows and dialogs as the test says.

#include "engine/ClassDataFile.h"
#include "engine/EngineHost.h"
#include "engine/SqlLog.h"

#include <QStringList>
#include <functional>
#include <vector>

class ScriptHost : public EngineHost {
public:
    // Every call, in order, as "name: detail" lines.
    QStringList calls;
    QStringList messages;
    std::vector<FileActivityRow> activity;
    // The SQL log area's text, as the lines added to it make it.
    QString sqlLogText;
    QString editorText;
    QString projectLabel;
    int updateSQLinfoCount = 0;
    int sqlRecordNamesCount = 0;
    int yieldCount = 0;

    // Import window: gets the kind and the record, edits it, returns Cancelled. The default
    // accepts the analysis' proposals as they stand (as a user pressing Accept would).
    std::function<bool(ImportWindowKind, ClassDataFile&)> importWindow;
    std::vector<ImportWindowKind> importWindowsShown;
    // Kinds of import window this host has none of: it answers NoWindow for them, as the program
    // does for a window it does not have.
    QList<ImportWindowKind> windowsMissing;
    // Batch question: the mode chosen with Continue, or nothing (the close box) when unset.
    std::function<std::optional<bool>()> batchQuestion;
    int batchQuestionsShown = 0;
    // Close Project's confirmation: true for "Close".
    bool closeProjectAnswer = false;
    // The folder dialog's answer (empty: cancelled).
    QString folderAnswer;
    std::function<void()> projectsRootDialog;
    // The new-project name dialog's answer: a name confirmed with OK, or nothing (the close box).
    std::optional<QString> newProjectName;
    QStringList openedFolders;
    QStringList openFilesAnswer;
    QString openFileAnswer;
    // The save dialogs' answer (empty: cancelled). Save Database's dialog takes the file as it is
    // when it answers (ChosenFile), then runs `afterSaveFileChosen`: what another program does
    // after the user has answered.
    QString saveFileAnswer;
    std::function<void()> afterSaveFileChosen;

    void messageBox(const QString& text) override;
    void addFileActivityRow(const FileActivityRow& row) override;
    void showSqlLog(const SqlLog& log) override;
    void updateSQLinfo() override;
    void sqlRecordNames() override;
    QString queryEditorText() override { return editorText; }
    void setQueryEditorText(const QString& text) override;
    void setProjectLabel(const QString& text) override;
    ImportOutcome runImportWindow(ImportWindowKind kind, ClassDataFile& record) override;
    std::optional<bool> askBatchMode() override;
    bool confirmCloseProject() override;
    void showProjectsRootDialog() override;
    std::optional<QString> askNewProjectName() override;
    void openFolder(const QString& path) override;
    QStringList chooseOpenFiles(const QString& folder, const QString& title, const QString& filter) override;
    QString chooseOpenFile(const QString& folder, const QString& title, const QString& filter) override;
    QString chooseSaveFile(const QString& folder, const QString& title, const QString& proposedName,
                           const QString& filter) override;
    ChosenFile chooseSaveTarget(const QString& folder, const QString& title, const QString& proposedName,
                                const QString& filter) override;
    QString chooseFolder(const QString& start, const QString& title) override;
    void yieldToUi() override {
        ++yieldCount;
        if (onYield) onYield();
    }
    // Runs at each yield of a long loop (for example to change a file while it is read).
    std::function<void()> onYield;
    // Runs when the engine asks for the overview to be brought up to date (after a load's commit).
    std::function<void()> onUpdateSQLinfo;

    // What an import window's Accept writes when the user changes nothing: the proposed table
    // name, every column included, the analysis' column names under the "Simplified" rule.
    static void acceptAsProposed(ImportWindowKind kind, ClassDataFile& record);

private:
    SqlLogPlace sqlLogPlace_;
};
