#pragma once
// The query run of the main window: the threaded run behind "Run Query", the hidden synchronous
// run, the outcome display (SQL log line, messages, row count, result list, page switch), the
// performance list and the SQL log display.
//
// The window owns one QueryRunner and hands it the controls it drives and its session. While a
// threaded run is in flight both Run Query buttons are disabled and a new run is refused, as it is
// while a load or another command of the window runs; a run that ends while another command is
// under way (a dialog open, say) shows its outcome once that command has ended. stop() interrupts a
// run and waits for the worker, so the window can close at any moment.

#include "engine/SQLiteDatabase.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ResultListModel;
class Session;
class SqlLogDisplay;
class ThreadQueryProcess;

struct QueryRunnerControls {
    QPlainTextEdit* TextAreaQuery = nullptr;
    QLabel* LabelRecordCount = nullptr;
    QTableView* ListboxQueryResults = nullptr;
    QProgressBar* ProgressWheelQueryThread = nullptr;
    QTabWidget* TabPanelMain = nullptr;
    QTreeWidget* ListboxPerf = nullptr;
    QPlainTextEdit* TextAreaSqlLog = nullptr;
    QAbstractButton* PushButtonRunQueryNew = nullptr;  // the visible "Run Query"
    QAbstractButton* PushButtonRunQuery = nullptr;     // the hidden synchronous "Run Query"
};

class QueryRunner : public QObject {
    Q_OBJECT
public:
    QueryRunner(const QueryRunnerControls& controls, Session& session, QObject* parent = nullptr);
    ~QueryRunner() override;

    // Starts a threaded run of the editor's text (refused while a run is in flight).
    void PushButtonRunQueryNew_Action();
    // Each tick of the 500 ms timer, and the worker's end: shows a completed run's outcome once.
    void TimerQueryProcess_Action();
    // Runs the editor's text at once on this thread and shows its outcome.
    void PushButtonRunQuery_Action();
    // Adds the performance row of the last run.
    void PerfUpdate();
    // Brings the SQL log area up to date with the session's SQL log by adding the lines it lacks
    // (many lines in slices from the event loop).
    void SqlLogUpdateDisplay();
    SqlLogDisplay* sqlLogDisplay() const { return logDisplay_; }

    // Opens the query review window for a performance row; "Revert" puts the reviewed text into
    // the editor and shows the "Query Editor" page.
    void ListboxPerf_DoubleClick(QTreeWidgetItem* row);

    // True from a threaded run's start until its outcome has been shown.
    bool isRunning() const { return running_; }
    // Interrupts a threaded run in flight and waits for the worker; its outcome is dropped.
    void stop();

    QTimer* TimerQueryProcess() const { return timer_; }
    ThreadQueryProcess* ThreadQueryProcessWorker() const { return thread_; }
    ResultListModel* resultModel() const { return model_; }

    // The run times of the last run, and the editor text when it started (the performance row's tag).
    QDateTime PerfQueryStart;
    QDateTime PerfQueryStop;
    QDateTime PerfQueryDisplayed;
    QString PerfQueryText;

signals:
    // A threaded run started (true) or ended (false).
    void runningChanged(bool running);

private:
    // The editor's text with its constants substituted, the run's start recorded; nothing (after
    // showing why) when the substitution was refused.
    std::optional<QString> substitutedQuery();
    void showOutcome(const SelectOutcome& outcome);
    void setRunning(bool running);
    void stopWorker();

    QueryRunnerControls c_;
    Session& session_;
    ResultListModel* model_ = nullptr;
    SqlLogDisplay* logDisplay_ = nullptr;
    QTimer* timer_ = nullptr;
    ThreadQueryProcess* thread_ = nullptr;
    bool running_ = false;
    bool showing_ = false;
};
