#pragma once
// The one narrow seam between the engine and the windows. The engine never touches a widget:
// everything it needs of the user interface goes through this interface. The GUI implements it
// (WorkbenchHost), the tests implement it with a script that records every call.

#include <QString>
#include <QStringList>
#include <optional>

class ClassDataFile;

// One row of the file-activity list: file name, event, created, modified, full path.
struct FileActivityRow {
    QString name;
    QString event;
    QString created;
    QString modified;
    QString path;
};

// Which import window the loading road asks for.
enum class ImportWindowKind { FixedWidth, Delimited, Custom };

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // A plain modal message box with an OK button.
    virtual void messageBox(const QString& text) = 0;

    // Adds a row at the end of the main window's file-activity list.
    virtual void addFileActivityRow(const FileActivityRow& row) = 0;

    // Replaces the whole text of the main window's SQL log area.
    virtual void setSqlLogText(const QString& text) = 0;

    // Refreshes the table and field overview of the information page.
    virtual void updateSQLinfo() = 0;

    // Rebuilds the list of table and column names used by the query colouring.
    virtual void sqlRecordNames() = 0;

    // The query editor's whole text, and replacing it.
    virtual QString queryEditorText() = 0;
    virtual void setQueryEditorText(const QString& text) = 0;

    // The footer label that shows the current project folder.
    virtual void setProjectLabel(const QString& text) = 0;

    // Shows the import window of the given kind modally for the record; the window writes the
    // user's choices into the record. Returns the window's Cancelled flag.
    virtual bool runImportWindow(ImportWindowKind kind, ClassDataFile& record) = 0;

    // Shows the batch question modally; Continue sets ModuleFileProcess::BatchMode.
    virtual void askBatchMode() = 0;

    // Shows the projects-root dialog modally; on closing it settles ProjectFolderParent
    // and rewrites the preferences file.
    virtual void showProjectsRootDialog() = 0;

    // Shows the new-project name dialog; empty when it was not confirmed.
    virtual QString askNewProjectName() = 0;

    // Opens a folder in the system's file browser.
    virtual void openFolder(const QString& path) = 0;

    // File dialogs. Empty result (or empty list) when cancelled.
    virtual QStringList chooseOpenFiles(const QString& folder, const QString& title,
                                        const QString& filter) = 0;
    virtual QString chooseOpenFile(const QString& folder, const QString& title,
                                   const QString& filter) = 0;
    virtual QString chooseSaveFile(const QString& folder, const QString& title,
                                   const QString& proposedName, const QString& filter) = 0;

    // Lets the window paint and timers tick during a long loop (user input excluded).
    virtual void yieldToUi() = 0;
};

// A host that shows nothing and cancels every window; used until a real host is installed.
class NullEngineHost : public EngineHost {
public:
    void messageBox(const QString&) override {}
    void addFileActivityRow(const FileActivityRow&) override {}
    void setSqlLogText(const QString&) override {}
    void updateSQLinfo() override {}
    void sqlRecordNames() override {}
    QString queryEditorText() override { return editorText; }
    void setQueryEditorText(const QString& t) override { editorText = t; }
    void setProjectLabel(const QString&) override {}
    bool runImportWindow(ImportWindowKind, ClassDataFile&) override { return true; }
    void askBatchMode() override {}
    void showProjectsRootDialog() override {}
    QString askNewProjectName() override { return {}; }
    void openFolder(const QString&) override {}
    QStringList chooseOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    void yieldToUi() override {}

    QString editorText;
};
