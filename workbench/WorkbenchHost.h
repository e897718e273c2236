#pragma once
// The engine's seam implemented by the main window: message boxes, the file-activity list, the
// SQL log, the editor text, the footer, dialogs and file dialogs, and the yield of long loops.

#include "engine/EngineHost.h"

class QWidget;
class Window1;

class WorkbenchHost : public EngineHost {
public:
    explicit WorkbenchHost(Window1& window) : window_(window) {}

    void messageBox(const QString& text) override;
    void addFileActivityRow(const FileActivityRow& row) override;
    void showSqlLog(const SqlLog& log) override;
    void updateSQLinfo() override;
    void sqlRecordNames() override;
    QString queryEditorText() override;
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
    void yieldToUi() override;

    // Reads the tables and columns that menus and dialogs offer (the session's KnownTables) anew,
    // beside the window, which keeps painting meanwhile: a name another program made may run to
    // megabytes, and SQLite reads a statement that names it whole. The session is busy meanwhile.
    void renewKnownTables();

    // The window a modal dialog goes over: the open modal window, else the main window.
    QWidget* dialogParent() const;

private:
    Window1& window_;
};
