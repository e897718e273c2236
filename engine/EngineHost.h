#pragma once
// The one narrow seam between the engine and the windows. The engine never touches a widget:
// everything it needs of the user interface goes through this interface. The GUI implements it
// (WorkbenchHost), the tests implement it with a script that records every call.

#include "engine/ChosenFile.h"

#include <QString>
#include <QStringList>
#include <optional>

class ClassDataFile;
class SqlLog;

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

// How an import window ended: Accept pressed, closed without Accept, or no window of that kind
// exists for the file.
enum class ImportOutcome { Accepted, Cancelled, NoWindow };

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // A plain modal message box with an OK button.
    virtual void messageBox(const QString& text) = 0;

    // Adds a row at the end of the main window's file-activity list.
    virtual void addFileActivityRow(const FileActivityRow& row) = 0;

    // Brings the main window's SQL log area up to date with the log: adds the lines it does not
    // show yet (SqlLog::textAfter), in slices when there are many.
    virtual void showSqlLog(const SqlLog& log) = 0;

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
    // user's choices into the record when Accept is pressed.
    virtual ImportOutcome runImportWindow(ImportWindowKind kind, ClassDataFile& record) = 0;

    // Shows the batch question modally: the batch mode chosen with Continue, nothing when the
    // window was closed without it.
    virtual std::optional<bool> askBatchMode() = 0;

    // Asks whether the project may be closed (its tables dropped); true for "Close".
    virtual bool confirmCloseProject() = 0;

    // Shows the projects-root dialog modally; on closing it settles ProjectFolderParent
    // and rewrites the preferences file.
    virtual void showProjectsRootDialog() = 0;

    // Shows the new-project name dialog: the name exactly as typed when OK was pressed (possibly
    // empty), nothing when the dialog was closed without OK.
    virtual std::optional<QString> askNewProjectName() = 0;

    // Opens a folder in the system's file browser.
    virtual void openFolder(const QString& path) = 0;

    // File dialogs. Empty result (or empty list) when cancelled.
    virtual QStringList chooseOpenFiles(const QString& folder, const QString& title,
                                        const QString& filter) = 0;
    virtual QString chooseOpenFile(const QString& folder, const QString& title,
                                   const QString& filter) = 0;
    virtual QString chooseSaveFile(const QString& folder, const QString& title,
                                   const QString& proposedName, const QString& filter) = 0;
    // The same save dialog, handing on with the name the file it named when the user answered
    // (ChosenFile, taken then: before the dialog asks whether to replace a file of that name, or
    // as it takes a name where no file is), so that a save replaces only that file.
    virtual ChosenFile chooseSaveTarget(const QString& folder, const QString& title, const QString& proposedName,
                                        const QString& filter) = 0;
    // A folder chosen in a folder dialog ("Select" as its accept button); empty when cancelled.
    virtual QString chooseFolder(const QString& start, const QString& title) = 0;

    // Lets the window paint and timers tick during a long loop (user input excluded).
    virtual void yieldToUi() = 0;
};

// A host that shows nothing and cancels every window; a session uses it until it is given one.
class NullEngineHost : public EngineHost {
public:
    void messageBox(const QString&) override {}
    void addFileActivityRow(const FileActivityRow&) override {}
    void showSqlLog(const SqlLog&) override {}
    void updateSQLinfo() override {}
    void sqlRecordNames() override {}
    QString queryEditorText() override { return editorText; }
    void setQueryEditorText(const QString& t) override { editorText = t; }
    void setProjectLabel(const QString&) override {}
    ImportOutcome runImportWindow(ImportWindowKind, ClassDataFile&) override { return ImportOutcome::Cancelled; }
    std::optional<bool> askBatchMode() override { return std::nullopt; }
    bool confirmCloseProject() override { return false; }
    void showProjectsRootDialog() override {}
    std::optional<QString> askNewProjectName() override { return std::nullopt; }
    void openFolder(const QString&) override {}
    QStringList chooseOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    ChosenFile chooseSaveTarget(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    void yieldToUi() override {}

    QString editorText;
};
