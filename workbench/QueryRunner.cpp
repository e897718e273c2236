#include "workbench/QueryRunner.h"

#include "dialogs/WindowQueryReview.h"
#include "engine/BackgroundWork.h"
#include "engine/QueryConstants.h"
#include "engine/QueryProcess.h"
#include "engine/Session.h"
#include "engine/ShownName.h"
#include "engine/SqlInfo.h"
#include "ui/EditorText.h"
#include "workbench/InfoPage.h"
#include "workbench/ResultListModel.h"
#include "workbench/ResultListView.h"
#include "workbench/SqlLogDisplay.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Sets a flag for as long as it lives, so the flag is reset even when the display throws.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};
}  // namespace

QueryRunner::QueryRunner(const QueryRunnerControls& controls, Session& session, QObject* parent)
    : QObject(parent), c_(controls), session_(session) {
    if (auto* view = qobject_cast<ResultListView*>(c_.ListboxQueryResults)) {
        model_ = view->resultModel();
    } else if (c_.ListboxQueryResults) {
        model_ = qobject_cast<ResultListModel*>(c_.ListboxQueryResults->model());
        if (!model_) {
            model_ = new ResultListModel(c_.ListboxQueryResults);
            c_.ListboxQueryResults->setModel(model_);
        }
    } else {
        model_ = new ResultListModel(this);
    }

    // A large result let go of is freed beside the window, which keeps painting meanwhile; the
    // run is still in flight then, so no second run can replace the list's content.
    model_->releaseBeside(&session_.yield);

    if (c_.ProgressWheelQueryThread) {
        c_.ProgressWheelQueryThread->setRange(0, 0);  // busy: a turning indicator, no percentage
        c_.ProgressWheelQueryThread->hide();
    }

    logDisplay_ = new SqlLogDisplay(c_.TextAreaSqlLog, session_.sqlLog, this);

    thread_ = new ThreadQueryProcess(this);
    // The worker's end shows the outcome at once; the timer stays as the regular poll.
    connect(thread_, &ThreadQueryProcess::finished, this, &QueryRunner::TimerQueryProcess_Action);

    timer_ = new QTimer(this);
    timer_->setInterval(500);
    timer_->setSingleShot(false);
    connect(timer_, &QTimer::timeout, this, &QueryRunner::TimerQueryProcess_Action);
    timer_->start();
}

QueryRunner::~QueryRunner() {
    // The controls may already be gone: only the worker is stopped here.
    stopWorker();
}

void QueryRunner::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    if (c_.PushButtonRunQueryNew) c_.PushButtonRunQueryNew->setEnabled(!running);
    if (c_.PushButtonRunQuery) c_.PushButtonRunQuery->setEnabled(!running);
    emit runningChanged(running);
}

namespace {
// The in-memory working database is first opened by the first load; a query run before any load
// opens it here, on this thread, so that a query such as SELECT 1 works from the start.
void openFreshWorkingDatabase(Session& session) {
    SQLiteDatabase* db = session.MyDataBase.get();
    if (db && !db->isConnected() && db->databaseFile().isEmpty()) db->connect();
}

// SQLite's words about a query, as shown after the program's: the tables and columns they may
// name are those the working database held when last read.
QString shownSqliteWords(const Session& session, const QString& words) {
    if (!TurnsDirection(words)) return words;
    QStringList names;
    for (const TableColumns& table : session.KnownTables.tables) names << table.table << table.columns;
    return ShownWords(words, names);
}
}  // namespace

std::optional<QString> QueryRunner::substitutedQuery() {
    const QDateTime start = QDateTime::currentDateTime();
    // The text as the editor holds it: a no-break space runs as one.
    const QString editorText = c_.TextAreaQuery ? QueryText(c_.TextAreaQuery) : QString();
    const ModuleQueryProcess::ConstantsOutcome constants = ModuleQueryProcess::PreprocessConstants(editorText);
    if (constants.refused()) {
        // Nothing runs; the message box is modal, so a second press meanwhile is refused. The box
        // is a window of a command: a file dropped while it is open waits until it has closed.
        const CommandWhileAlive command(session_);
        FlagScope showing(showing_);
        session_.host().messageBox(constants.refusal);
        return std::nullopt;
    }
    PerfQueryStart = start;
    openFreshWorkingDatabase(session_);
    PerfQueryText = editorText;
    return constants.text;
}

void QueryRunner::PushButtonRunQueryNew_Action() {
    // One run at a time, and none while a load or another command runs.
    if (running_ || showing_ || session_.busy()) return;
    const std::optional<QString> query = substitutedQuery();
    if (!query) return;
    setRunning(true);
    timer_->start();
    if (c_.ProgressWheelQueryThread) c_.ProgressWheelQueryThread->show();
    thread_->startRun(session_.MyDataBase, *query);
}

void QueryRunner::TimerQueryProcess_Action() {
    // While another command is under way (the export window is open, say), the outcome waits for
    // it: the poll timer keeps asking, and the command's end asks at once.
    if (!running_ || showing_ || session_.commandRunning()) return;
    if (!thread_->completed()) {
        timer_->start();  // wait another period
        return;
    }
    thread_->wait();
    if (c_.ProgressWheelQueryThread) c_.ProgressWheelQueryThread->hide();
    timer_->stop();
    PerfQueryStop = QDateTime::currentDateTime();
    const SelectOutcome outcome = thread_->outcome();
    showOutcome(outcome);
    setRunning(false);
}

void QueryRunner::PushButtonRunQuery_Action() {
    if (running_ || showing_ || session_.busy()) return;  // refused while busy
    // The run is a command: its outcome's display lets the window turn (a large result is shown
    // in parts), and nothing may run inside it.
    const CommandWhileAlive command(session_);
    const std::optional<QString> query = substitutedQuery();
    if (!query) return;
    const SelectOutcome outcome = ModuleQueryProcess::RunSelect(session_.MyDataBase.get(), *query);
    PerfQueryStop = QDateTime::currentDateTime();
    showOutcome(outcome);
}

void QueryRunner::showOutcome(const SelectOutcome& outcome) {
    FlagScope showing(showing_);
    if (outcome.error) {
        session_.sqlLog.append(
            InfoPage::QueryErrorLine(QDateTime::currentDateTime(), outcome.errorCode, outcome.errorMessage));
        SqlLogUpdateDisplay();
    }
    if (!outcome.records) {
        session_.host().messageBox(QStringLiteral("Query Error - ") + shownSqliteWords(session_, outcome.errorMessage));
    } else if (outcome.records->recordCount() == 0) {
        session_.host().messageBox(QStringLiteral("Nothing Matched - ") + shownSqliteWords(session_, outcome.errorMessage));
    } else {
        if (c_.LabelRecordCount)
            c_.LabelRecordCount->setText(QStringLiteral("Rows: ") + QString::number(outcome.records->recordCount()));
        // The list takes the rows a quarter of a million at a time, letting the window paint in
        // between: the view's bookkeeping for millions of rows at once would hold it still too long.
        constexpr qint64 kRowsPerPart = 250'000;
        model_->setRecords(outcome.records, kRowsPerPart);
        while (model_->hasMoreRows()) {
            session_.host().yieldToUi();
            model_->showMoreRows(kRowsPerPart);
        }
        if (c_.TabPanelMain) c_.TabPanelMain->setCurrentIndex(1);
    }
    PerfQueryDisplayed = QDateTime::currentDateTime();
    PerfUpdate();
    // The query may have made or dropped tables: the names menus and dialogs offer are read
    // again, now that the database is free, beside the window (a name of megabytes takes SQLite
    // a while to read); the run is still in flight or shown, so nothing else runs meanwhile.
    SQLiteDatabase* db = session_.MyDataBase.get();
    session_.KnownTables = RunBesideUi(session_.yield, [db] { return ModuleCommon::ReadKnownTables(db); });
}

void QueryRunner::PerfUpdate() {
    if (!c_.ListboxPerf) return;
    const double elapsed = static_cast<double>(PerfQueryStart.msecsTo(PerfQueryDisplayed)) / 1000.0;
    auto* row = new QTreeWidgetItem(QStringList{InfoPage::SqlDateTime(PerfQueryStart), InfoPage::SqlDateTime(PerfQueryStop),
                                                InfoPage::SqlDateTime(PerfQueryDisplayed),
                                                QString::number(elapsed, 'f', 3)});
    row->setData(0, Qt::UserRole, PerfQueryText);
    c_.ListboxPerf->addTopLevelItem(row);
}

void QueryRunner::SqlLogUpdateDisplay() { logDisplay_->update(); }

void QueryRunner::ListboxPerf_DoubleClick(QTreeWidgetItem* row) {
    if (!row) return;
    QWidget* over = c_.ListboxPerf ? c_.ListboxPerf->window() : nullptr;
    WindowPerfQuery review(row->data(0, Qt::UserRole).toString(), row->text(0), over);
    review.exec();
    if (review.Cancelled) return;
    // What the review window hands back goes into the editor as any other text does: not when it
    // holds a run the editor cannot lay out in good time (the user may have pasted one there).
    if (const std::optional<OverlongRun> run = FirstOverlongRun(review.ReturnQuery)) {
        session_.host().messageBox(QStringLiteral("Can't revert: ") + OverlongRunReason(*run, true));
        return;
    }
    if (c_.TextAreaQuery) c_.TextAreaQuery->setPlainText(review.ReturnQuery);
    if (c_.TabPanelMain) c_.TabPanelMain->setCurrentIndex(0);
}

void QueryRunner::stopWorker() {
    thread_->interruptAndWait();
    timer_->stop();
}

void QueryRunner::stop() {
    stopWorker();
    if (c_.ProgressWheelQueryThread) c_.ProgressWheelQueryThread->hide();
    if (!showing_) setRunning(false);
}
