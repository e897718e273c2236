#pragma once
// The main window: the query workbench with its four pages, the footer, the query run (its
// worker thread and poll timer belong to the window's QueryRunner), the menu commands and the
// drop of data files.
//
// One main window exists while the program runs; Window1::instance() makes it (and opens it) on
// first use. Tests may construct their own: a constructed window becomes the current one until it
// is destroyed, and Event_Open() runs the opening steps. Each window owns its session.

#include "engine/ImportFilePresets.h"
#include "workbench/MainMenuBar.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

class QAction;
class QDropEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QueryRunner;
class QueryTextArea;
class ResultListView;
class ThreadQueryProcess;
class Session;
class WorkbenchHost;

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Window1(QWidget* parent = nullptr);
    ~Window1() override;

    // The main window. When none exists it is made, shown and opened (Event_Open); while the
    // opening runs this already returns it. After it has closed, the next call makes a new one.
    static Window1* instance();
    // The current main window without making one (nullptr when there is none).
    static Window1* current();

    // The engine's view of this window, and the session it drives: the working database, the
    // project, the load batch and the SQL log of this run.
    WorkbenchHost& host() { return *host_; }
    Session& session() { return *session_; }

    // True while a load, a query or any other command runs (Save Database waiting for a lock, Load
    // Database, Close Project, the overview's reads, a window a command opened). Run Query, Close
    // Project, Load Database, Save Database and Refresh are refused then (and disabled); a file
    // dropped meanwhile waits (see WaitingLoads).
    bool isBusy() const;

    // ---- Controls, in creation order -----------------------------------------------------------
    QLabel* LabelInfo() const { return LabelInfo_; }
    QTabWidget* TabPanelMain() const { return TabPanelMain_; }
    QPushButton* PushButtonColorQuery() const { return PushButtonColorQuery_; }
    QueryTextArea* TextAreaQuery() const { return TextAreaQuery_; }
    ResultListView* ListboxQueryResults() const { return ListboxQueryResults_; }
    QPushButton* PushButtonExportQueryResults() const { return PushButtonExportQueryResults_; }
    QLabel* LabelRecordCount() const { return LabelRecordCount_; }
    QLabel* LabelSpotlight() const { return LabelSpotlight_; }
    QPlainTextEdit* TextAreaInspector() const { return TextAreaInspector_; }
    QLabel* LabelQuerySaveStatus() const { return LabelQuerySaveStatus_; }
    QTreeWidget* ListboxFileUse() const { return ListboxFileUse_; }
    QLabel* LabelFileUse() const { return LabelFileUse_; }
    QTreeWidget* ListboxSQLinfo() const { return ListboxSQLinfo_; }
    QLabel* LabelFileUse1() const { return LabelFileUse1_; }
    QPushButton* PushButtonRefreshInfo() const { return PushButtonRefreshInfo_; }
    QTreeWidget* ListboxPerf() const { return ListboxPerf_; }
    QLabel* LabelFileUse2() const { return LabelFileUse2_; }
    QLabel* LabelFileUse3() const { return LabelFileUse3_; }
    QPlainTextEdit* TextAreaSqlLog() const { return TextAreaSqlLog_; }
    QPushButton* PushButtonRunQueryNew() const { return PushButtonRunQueryNew_; }
    QProgressBar* ProgressWheelQueryThread() const { return ProgressWheelQueryThread_; }
    QPushButton* PushButtonRunQuery() const { return PushButtonRunQuery_; }
    QTextBrowser* HTMLViewer1() const { return HTMLViewer1_; }

    // The query run: the threaded and the synchronous path, the outcome display, the performance
    // list and the SQL log. It owns the worker thread and the 500 ms poll timer.
    QueryRunner* queryRunner() const { return queryRunner_; }
    ::ThreadQueryProcess* ThreadQueryProcess() const;
    QTimer* TimerQueryProcess() const;

    // The footer's text while no project folder has been created or selected.
    static inline const QString kCredit = QStringLiteral("Ostrel, by the Ostrel developers");

    // ---- Menu items, looked up by name in the window's menu bar --------------------------------
    QMenu* HelpMenu() const;
    QAction* AboutItem() const;
    QMenu* ProjectMenu() const;
    QAction* CloseProjectItem() const;
    QAction* UntitledSeparator2() const;
    QAction* ProjectFolderSelectItem() const;
    QAction* ProjectFolderExploreItem() const;
    QAction* ProjectFolderCreateItem(int index) const;
    QMenu* ViewsMenu() const;
    QMenu* EditMenu() const;
    QAction* EditPreferences() const;
    QAction* EditSelectAll() const;
    QAction* EditSeparator2() const;
    QAction* EditReplace() const;
    QAction* EditClear() const;
    QAction* EditPaste() const;
    QAction* EditCopy() const;
    QAction* EditCut() const;
    QAction* EditSeparator1() const;
    QAction* EditUndo() const;
    QMenu* FileMenu() const;
    QAction* FileQuit() const;
    QAction* UntitledSeparator1() const;
    QAction* SaveQuery() const;
    QAction* LoadQuery() const;
    QAction* UntitledSeparator0() const;
    QAction* FileLoadDataIgnoreIni() const;
    QAction* FileLoadData() const;
    QAction* UntitledSeparator() const;
    QAction* SaveDB() const;
    QAction* OpenDB() const;
    // Any item by name (nullptr when the bar has none).
    QAction* menuItem(const QString& name) const;

    // The custom import window's presets, added when the window opens.
    const ModuleImportFilePresets::PresetTable& presets() const { return presets_; }

    // ---- Opening ------------------------------------------------------------------------------
    // Presets, preferences folder and file, projects root (preferences or the projects-root
    // window), the query template, drops, keyword list and working database, in this order.
    void Event_Open();
    // Asks the hidden viewer for the release notes; fetches nothing when no address is set.
    void GetBuildNotes();
    // From now on the window and its query editor take drops of "Data" files (an opening step).
    void AcceptDataDrops();

    // ---- Menu commands (each returns whether it dealt with the command) ------------------------
    bool _AboutItem_Action();
    bool _CloseProjectItem_Action();
    bool _EditPreferences_Action();
    bool _EditReplace_Action();
    bool _FileLoadData_Action();
    bool _LoadQuery_Action();
    bool _OpenDB_Action();
    bool _ProjectFolderCreateItem_Action(int index);
    bool _ProjectFolderExploreItem_Action();
    bool _ProjectFolderSelectItem_Action();
    bool _SaveDB_Action();
    bool _SaveQuery_Action();

    // ---- Control handlers ---------------------------------------------------------------------
    // "Style": colours the query text for reading.
    void PushButtonColorQuery_Action();
    // "Export": the result list's export report and window.
    void PushButtonExportQueryResults_Action();
    // "Refresh": the table and field overview of the "Info" page.
    void PushButtonRefreshInfo_Action();
    // A double-click on a performance row: the query review window.
    void ListboxPerf_DoubleClick(QTreeWidgetItem* row);

    // ---- Query run (the window's QueryRunner does the work) -----------------------------------
    // The visible "Run Query": a threaded run, refused while a load or a query runs.
    void PushButtonRunQueryNew_Action();
    // The hidden "Run Query": a run on this thread, refused while a load or a query runs.
    void PushButtonRunQuery_Action();

protected:
    // The window's closing: stops a running query, then closes every other window.
    void closeEvent(QCloseEvent* event) override;
    // Drops on the window and on its query editor take the editor's one drop routine.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Hands dropped data files to the loading road. Called from the event loop after the drop
    // event has returned, never inside it. While anything is busy they wait (see WaitingLoads).
    virtual void DataFilesDropped(const QStringList& paths);

public:
    // Files dropped while a load, a query or another command runs, or chosen with Load Data while a
    // query runs, one list per drop or choice, in order. They wait so that no load runs inside
    // another command's wait (the window turns while Save Database waits for a lock, say) or
    // competes with a query for the database, and are loaded once it has ended.
    const QList<QStringList>& WaitingLoads() const { return waitingLoads_; }

protected:

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    void OpenControls();

    // Answers a drag or a drop on the window: data files are taken once the opening allowed it.
    void Event_DropObject(QDropEvent* event);
public:
    enum class EditCommand { Undo, Cut, Copy, Paste, Clear, SelectAll };

private:
    // Runs one of the standard edit commands on the focused text control.
    void StandardEdit(EditCommand command);
    void UpdateBusyItems();
    // A command of the window (see CommandScope in Window1.cpp): the session is busy while it
    // runs; when it ends, the busy items are brought up to date, the files that waited for it are
    // loaded, a query's outcome that waited is shown and a close asked for meanwhile is honoured.
    class CommandScope;
    void CommandEnded();
    // Loads the files that waited for a query or a command to end, drop by drop, unless something
    // is busy.
    void LoadWaitingFiles();
    // Once a busy phase has ended (a load, or Close Project's drops): closes the window when a
    // close was asked for during it. The posted call also wakes the event loop, so a close request
    // the platform held back while the busy phase let only paint and timer events through is
    // handled now, not at the next input.
    void CloseIfAskedWhileBusy();

    std::unique_ptr<WorkbenchHost> host_;
    std::unique_ptr<Session> session_;
    // The menu items the window binds and enables (made by the menu bar).
    MainMenuBar::Items menu_;
    ModuleImportFilePresets::PresetTable presets_;
    bool acceptDataDrops_ = false;
    QList<QStringList> waitingLoads_;
    bool closeAskedWhileBusy_ = false;  // a close asked for while a load or Close Project ran

    // Controls, in creation order.
    QLabel* LabelInfo_ = nullptr;
    QTabWidget* TabPanelMain_ = nullptr;
    QPushButton* PushButtonColorQuery_ = nullptr;
    QueryTextArea* TextAreaQuery_ = nullptr;
    ResultListView* ListboxQueryResults_ = nullptr;
    QPushButton* PushButtonExportQueryResults_ = nullptr;
    QLabel* LabelRecordCount_ = nullptr;
    QLabel* LabelSpotlight_ = nullptr;
    QPlainTextEdit* TextAreaInspector_ = nullptr;
    QLabel* LabelQuerySaveStatus_ = nullptr;
    QTreeWidget* ListboxFileUse_ = nullptr;
    QLabel* LabelFileUse_ = nullptr;
    QTreeWidget* ListboxSQLinfo_ = nullptr;
    QLabel* LabelFileUse1_ = nullptr;
    QPushButton* PushButtonRefreshInfo_ = nullptr;
    QTreeWidget* ListboxPerf_ = nullptr;
    QLabel* LabelFileUse2_ = nullptr;
    QLabel* LabelFileUse3_ = nullptr;
    QPlainTextEdit* TextAreaSqlLog_ = nullptr;
    QPushButton* PushButtonRunQueryNew_ = nullptr;
    QProgressBar* ProgressWheelQueryThread_ = nullptr;
    QPushButton* PushButtonRunQuery_ = nullptr;
    QTextBrowser* HTMLViewer1_ = nullptr;
    QueryRunner* queryRunner_ = nullptr;
};
