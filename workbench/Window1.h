#pragma once
// The main window: the query workbench with its four pages, the footer, the query worker thread
// and its poll timer, the menu commands and the drop of data files.
//
// One main window exists while the program runs; Window1::instance() makes it (and opens it) on
// first use. Tests may construct their own: a constructed window becomes the current one (and
// installs its engine host) until it is destroyed, and Event_Open() runs the opening steps.

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QThread>
#include <memory>

class QAction;
class QLabel;
class QMimeData;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class Window1;
class WorkbenchHost;

// The window's worker thread: running it calls Window1::ThreadQueryProcess_Run on the worker.
// It keeps a plain link to its window; the window stops and waits for it before it goes away.
class QueryThread : public QThread {
    Q_OBJECT
public:
    explicit QueryThread(Window1* window);

protected:
    void run() override;

private:
    Window1* window_;
};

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

    // The engine's view of this window (installed with Engine::setHost while the window lives).
    WorkbenchHost& host() { return *host_; }

    // ---- Properties -------------------------------------------------------------------------
    QDateTime PerfQueryStart;      // invalid: not set
    QDateTime PerfQueryStop;
    QDateTime PerfQueryDisplayed;
    QString QueryForSavedStateAwareness;

    // Set by the query run while a query is in flight (from Run Query until its outcome is shown).
    bool QueryInFlight = false;

    // True while a load or a query runs. Run Query, Close Project, Load Database and Save Database
    // are refused then (and their menu items are disabled when the menu opens).
    bool isBusy() const;

    // ---- Controls, in creation order -----------------------------------------------------------
    QLabel* LabelInfo = nullptr;
    QTabWidget* TabPanelMain = nullptr;
    QPushButton* PushButtonColorQuery = nullptr;
    QPlainTextEdit* TextAreaQuery = nullptr;
    QTableView* ListboxQueryResults = nullptr;
    QPushButton* PushButtonExportQueryResults = nullptr;
    QLabel* LabelRecordCount = nullptr;
    QLabel* LabelSpotlight = nullptr;
    QPlainTextEdit* TextAreaInspector = nullptr;
    QLabel* LabelQuerySaveStatus = nullptr;
    QTreeWidget* ListboxFileUse = nullptr;
    QLabel* LabelFileUse = nullptr;
    QTreeWidget* ListboxSQLinfo = nullptr;
    QLabel* LabelFileUse1 = nullptr;
    QPushButton* PushButtonRefreshInfo = nullptr;
    QTreeWidget* ListboxPerf = nullptr;
    QLabel* LabelFileUse2 = nullptr;
    QLabel* LabelFileUse3 = nullptr;
    QPlainTextEdit* TextAreaSqlLog = nullptr;
    QPushButton* PushButtonRunQueryNew = nullptr;
    QProgressBar* ProgressWheelQueryThread = nullptr;
    QueryThread* ThreadQueryProcess = nullptr;
    QTimer* TimerQueryProcess = nullptr;
    QPushButton* PushButtonRunQuery = nullptr;
    QTextBrowser* HTMLViewer1 = nullptr;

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

    // ---- Query run ----------------------------------------------------------------------------
    // Runs on ThreadQueryProcess's worker; touches no control.
    virtual void ThreadQueryProcess_Run();
    // Each tick of TimerQueryProcess (500 ms, on the user-interface thread).
    void TimerQueryProcess_Action();
    void PushButtonRunQueryNew_Action();
    void PushButtonRunQuery_Action();

    // Interrupts a query running on ThreadQueryProcess and waits until the worker has ended.
    // The window's closing calls it.
    void StopQueryWorker();

protected:
    // The window's closing: stops a running query, then closes every other window.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Hands dropped data files to the loading road. Called from the event loop after the drop
    // event has returned, never inside it.
    virtual void DataFilesDropped(const QStringList& paths);

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    void OpenControls();

    // The first step of the commands that read or write project files: with no project open it
    // shows "Select a Project Folder first" and answers false.
    bool ProjectGuard();
    // The local paths of the dropped "Data" files (other types and folders left out).
    static QStringList DataFilesOf(const QMimeData* mime);
    void Event_DropObject(const QStringList& paths);
    // Runs one of the standard edit commands on the focused text control.
    void StandardEdit(const QString& command);
    void UpdateBusyItems();

    std::unique_ptr<WorkbenchHost> host_;
    bool acceptDataDrops_ = false;
    static inline QPointer<Window1> current_;
};
