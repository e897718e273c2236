// The query run through the real widgets and a real in-memory SQLite database: both run paths,
// the three outcomes, the performance list, the SQL log, the constant declarations and stopping
// a run in flight.

#include "dialogs/WindowQueryReview.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "support/RecordSets.h"
#include "ui/EditorText.h"
#include "workbench/InfoPage.h"
#include "engine/QueryProcess.h"
#include "workbench/QueryRunner.h"
#include "workbench/ResultListView.h"
#include "workbench/SqlLogDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <thread>

namespace {

// Chooses which of the runner's two entry points a parameterised test drives: run() maps
// Synchronous to PushButtonRunQuery_Action and Threaded to PushButtonRunQueryNew_Action.
enum class Path { Synchronous, Threaded };

// Passed as the last argument of INSTANTIATE_TEST_SUITE_P so each instance's name ends in
// Synchronous or Threaded rather than a bare index.
std::string pathName(const ::testing::TestParamInfo<Path>& info) {
    return info.param == Path::Synchronous ? "Synchronous" : "Threaded";
}

class QueryRunTest : public EngineTest {
protected:
    // Table t has one NULL in column b, so tests can check how a NULL is shown; the error check
    // stops a setup failure from surfacing later as a wrong query result.
    void SetUp() override {
        EngineTest::SetUp();
        db = connectedWorkingDatabase();
        ASSERT_TRUE(db);
        db->execute("CREATE TABLE t (a varchar, b varchar)");
        db->execute("INSERT INTO t VALUES ('1', 'x'), ('2', NULL), ('3', 'z')");
        ASSERT_FALSE(db->error());

        // Page order matters: tests expect index 1 after a successful run and leave the list on 0
        // or 3 to prove other outcomes do not switch pages.
        tabs = new QTabWidget(&window);
        for (const char* page : {"Query Editor", "Query Results", "Item Details", "Info"})
            tabs->addTab(new QWidget, QString::fromLatin1(page));
        editor = new QPlainTextEdit(tabs->widget(0));
        runButton = new QPushButton("Run Query", tabs->widget(0));
        wheel = new QProgressBar(tabs->widget(0));
        list = new ResultListView(tabs->widget(1));
        rowCount = new QLabel(tabs->widget(1));
        perf = new QTreeWidget(tabs->widget(3));
        // Prepares the performance list before the runner gets it; tests later read four text
        // columns per row and the query text stored under Qt::UserRole of column 0.
        InfoPage::ListboxPerf_Open(perf);
        sqlLog = new QPlainTextEdit(tabs->widget(3));
        syncButton = new QPushButton("Run Query", &window);

        QueryRunnerControls c;
        c.TextAreaQuery = editor;
        c.LabelRecordCount = rowCount;
        c.ListboxQueryResults = list;
        c.ProgressWheelQueryThread = wheel;
        c.TabPanelMain = tabs;
        c.ListboxPerf = perf;
        c.TextAreaSqlLog = sqlLog;
        c.PushButtonRunQueryNew = runButton;
        c.PushButtonRunQuery = syncButton;
        // Made only once every control exists, since the runner receives them all at construction
        // through QueryRunnerControls.
        runner = std::make_unique<QueryRunner>(c, session);
        window.resize(800, 600);
        tabs->resize(800, 600);
        window.show();
    }
    void TearDown() override {
        // Reset before the base tear-down so any worker thread is interrupted, waited for and
        // deleted while the session and database it uses still exist.
        runner.reset();
        EngineTest::TearDown();
    }

    // Runs the editor's text through one path and returns once its outcome has been shown.
    void run(Path path, const QString& query) {
        editor->setPlainText(query);
        // The synchronous action finishes the whole run before it returns, so nothing is left to
        // wait for.
        if (path == Path::Synchronous) {
            runner->PushButtonRunQuery_Action();
            return;
        }
        runner->PushButtonRunQueryNew_Action();
        // While a threaded run is in flight both run buttons are disabled and the progress wheel
        // is visible; all three are restored once the outcome is shown.
        ASSERT_TRUE(runner->isRunning());
        EXPECT_FALSE(runButton->isEnabled());
        EXPECT_FALSE(syncButton->isEnabled());
        EXPECT_FALSE(wheel->isHidden());
        ASSERT_TRUE(waitForEnd());
        EXPECT_TRUE(runButton->isEnabled());
        EXPECT_TRUE(syncButton->isEnabled());
        EXPECT_TRUE(wheel->isHidden());
    }

    // Lets the event loop run until the threaded run's outcome has been shown.
    bool waitForEnd() {
        // qWaitFor keeps processing events, so the worker's end signal and the polling timer can
        // reach the runner; it gives up after 120 s and returns false, which callers assert on.
        return QTest::qWaitFor([&] { return !runner->isRunning(); }, 120'000);
    }

    // Reads the result model's header texts in column order, keeping duplicate names as they are.
    QStringList headings() const {
        QStringList h;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            h << list->model()->headerData(c, Qt::Horizontal).toString();
        return h;
    }
    // Display text of one result cell; a NULL value reads as an empty string.
    QString cell(int r, int c) const { return list->model()->index(r, c).data().toString(); }

    std::shared_ptr<SQLiteDatabase> db;
    // Owns every widget through the tab widget's parent chain, so the raw pointers below are never
    // deleted by hand.
    QWidget window;
    QTabWidget* tabs = nullptr;
    QPlainTextEdit* editor = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* syncButton = nullptr;
    QProgressBar* wheel = nullptr;
    ResultListView* list = nullptr;
    QLabel* rowCount = nullptr;
    QTreeWidget* perf = nullptr;
    QPlainTextEdit* sqlLog = nullptr;
    // Declared last so that, even without TearDown, it would be destroyed before the widgets and
    // database it refers to.
    std::unique_ptr<QueryRunner> runner;
};

// Every TEST_P below runs once per Path value.
class QueryRunPathTest : public QueryRunTest, public ::testing::WithParamInterface<Path> {};

// Whole-string match for "YYYY-MM-DD hh:mm:ss", the form InfoPage::SqlDateTime produces.
const QRegularExpression kSqlDateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

// Covers the success outcome: the count label, the headings including a repeated name, NULL shown
// as empty, a switch to the results page, an untouched SQL log and one performance row.
TEST_P(QueryRunPathTest, RowsShowHeadingsNullAsEmptyAndDuplicateNames) {
    run(GetParam(), "SELECT a, b, a FROM t ORDER BY a");
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(rowCount->text(), "Rows: 3");
    EXPECT_EQ(headings(), QStringList({"a", "b", "a"}));
    ASSERT_EQ(list->model()->rowCount(), 3);
    const QStringList expected[] = {{"1", "x", "1"}, {"2", "", "2"}, {"3", "z", "3"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(cell(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(session.sqlLog.isEmpty());
    ASSERT_EQ(perf->topLevelItemCount(), 1);
}

TEST_P(QueryRunPathTest, AQueryBeforeAnyLoadRunsOnTheFreshDatabase) {
    // Replaces the session's database with one that is made but not connected; the run must still
    // succeed on it.
    ModuleLoadData::CreateDbObject(session);  // as at start-up: made, never connected
    run(GetParam(), "SELECT 1 AS one");
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(rowCount->text(), "Rows: 1");
    EXPECT_EQ(cell(0, 0), "1");
}

TEST_P(QueryRunPathTest, ErrorIsLoggedThenReportedAndLeavesTheListAlone) {
    run(GetParam(), "SELECT a FROM t WHERE a = '2'");
    ASSERT_EQ(rowCount->text(), "Rows: 1");
    tabs->setCurrentIndex(3);

    // An error still adds a performance row (two in all), but leaves the previous list, count and
    // current page as they were.
    run(GetParam(), "SELEC a FROM t");
    ASSERT_EQ(session.sqlLog.size(), 1);
    const QString line = session.sqlLog.lines().first();
    const QString tail = QStringLiteral(":  (1)  near \"SELEC\": syntax error");
    ASSERT_TRUE(line.endsWith(tail)) << line.toStdString();
    // Removing the fixed tail should leave only the time stamp, e.g. "2025-03-03 09:05:03"
    // followed by ":  (1)  near ...".
    EXPECT_TRUE(kSqlDateTime.match(line.chopped(tail.size())).hasMatch()) << line.toStdString();
    EXPECT_EQ(sqlLog->toPlainText(), line);
    EXPECT_EQ(host.messages, QStringList({"Query Error - near \"SELEC\": syntax error"}));
    EXPECT_EQ(rowCount->text(), "Rows: 1");
    EXPECT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "2");
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(perf->topLevelItemCount(), 2);
}

// An empty result shows "Nothing Matched - " and adds a performance row, but keeps the earlier
// list (heading "b", three rows) and the page the user was on.
TEST_P(QueryRunPathTest, NothingMatchedLeavesTheListAloneAndLogsNothing) {
    run(GetParam(), "SELECT b FROM t ORDER BY a");
    tabs->setCurrentIndex(0);
    run(GetParam(), "SELECT a FROM t WHERE a = 'none'");
    EXPECT_EQ(host.messages, QStringList({"Nothing Matched - "}));
    EXPECT_TRUE(session.sqlLog.isEmpty());
    EXPECT_EQ(rowCount->text(), "Rows: 3");
    EXPECT_EQ(headings(), QStringList({"b"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(perf->topLevelItemCount(), 2);
}

// Text made only of comments runs but matches nothing, and the performance row keeps the text
// exactly as written.
TEST_P(QueryRunPathTest, UntouchedTemplateOnlyHoldsCommentsAndMatchesNothing) {
    const QString greeting = "/* Query Name */ \n/*\nComments\n*/\n\n";
    run(GetParam(), greeting);
    EXPECT_EQ(host.messages, QStringList({"Nothing Matched - "}));
    EXPECT_TRUE(session.sqlLog.isEmpty());
    ASSERT_EQ(perf->topLevelItemCount(), 1);
    EXPECT_EQ(perf->topLevelItem(0)->data(0, Qt::UserRole).toString(), greeting);
}

// The second run's error is shown once and logged once; the first run's rows stay in the list.
TEST_P(QueryRunPathTest, TwoRunsInARowEachShowTheirOwnOutcomeOnce) {
    run(GetParam(), "SELECT a FROM t WHERE a <> '2' ORDER BY a");
    EXPECT_EQ(rowCount->text(), "Rows: 2");
    run(GetParam(), "SELECT nope FROM t");
    // Late ticks after both runs change nothing.
    runner->TimerQueryProcess_Action();
    QCoreApplication::processEvents();
    runner->TimerQueryProcess_Action();
    EXPECT_EQ(host.messages, QStringList({"Query Error - no such column: nope"}));
    EXPECT_EQ(session.sqlLog.size(), 1);
    EXPECT_EQ(rowCount->text(), "Rows: 2");
    ASSERT_EQ(perf->topLevelItemCount(), 2);
    EXPECT_EQ(perf->topLevelItem(0)->data(0, Qt::UserRole).toString(), "SELECT a FROM t WHERE a <> '2' ORDER BY a");
    EXPECT_EQ(perf->topLevelItem(1)->data(0, Qt::UserRole).toString(), "SELECT nope FROM t");
}

// A weak_ptr to the list's record set expires only once the list has let go of it.
TEST_P(QueryRunPathTest, AResultReplacedByTheNextIsFreedOffTheUserInterfaceThread) {
    // A real result, then a one-row query: the old result is gone and the count is shown.
    run(GetParam(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                    "SELECT i, 'row ' || i FROM n");
    ASSERT_EQ(list->model()->rowCount(), 5000);
    std::weak_ptr<const RecordSet> first = list->resultModel()->records();
    ASSERT_FALSE(first.expired());
    run(GetParam(), "SELECT count(*) FROM t");
    EXPECT_TRUE(first.expired());
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(headings(), QStringList{"count(*)"});
    EXPECT_EQ(cell(0, 0), "3");
    EXPECT_EQ(rowCount->text(), "Rows: 1");

    // The record set the list held last is freed on another thread, and the new result shown.
    TrackedRecords shown = trackedRecords({"old"}, {{"1"}, {"2"}});
    // A record set that reports the thread it is freed on; dropping the local handle leaves the
    // list as its only holder.
    list->resultModel()->setRecords(shown.set);
    shown.set.reset();
    run(GetParam(), "SELECT a, b FROM t ORDER BY a");
    ASSERT_TRUE(shown.freedOn->has_value());
    // The freeing thread must differ from the test's own, which is the user interface thread.
    EXPECT_NE(**shown.freedOn, std::this_thread::get_id());
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(headings(), (QStringList{"a", "b"}));
    EXPECT_EQ(cell(2, 1), "z");
    EXPECT_EQ(rowCount->text(), "Rows: 3");
}

// Column 0 UserRole keeps the text before the constant is put in; the query actually run is "WHERE
// a = '3'", which yields one row.
TEST_P(QueryRunPathTest, PerformanceRowHoldsTimesElapsedAndTheQueryAsWritten) {
    const QString query = "/* DECLARE Which = '3' */\nSELECT a FROM t WHERE a = Which";
    run(GetParam(), query);
    EXPECT_EQ(rowCount->text(), "Rows: 1");
    EXPECT_EQ(cell(0, 0), "3");
    ASSERT_EQ(perf->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = perf->topLevelItem(0);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(kSqlDateTime.match(row->text(c)).hasMatch()) << row->text(c).toStdString();
    // String order matches time order here, since every stamp has the same fixed-width form.
    EXPECT_LE(row->text(0), row->text(1));
    EXPECT_LE(row->text(1), row->text(2));
    bool ok = false;
    const double elapsed = row->text(3).toDouble(&ok);
    EXPECT_TRUE(ok) << row->text(3).toStdString();
    // Column 3 must parse as a number, such as "0.010", and cannot be negative.
    EXPECT_GE(elapsed, 0.0);
    EXPECT_EQ(row->data(0, Qt::UserRole).toString(), query);
}

TEST_P(QueryRunPathTest, RunawayConstantsShowTheirMessageAndRunNothing) {
    run(GetParam(), "SELECT a FROM t WHERE a = '2'");
    ASSERT_EQ(rowCount->text(), "Rows: 1");
    tabs->setCurrentIndex(0);

    // Each declaration doubles the text: twenty of them would make 85 million characters.
    QString query;
    for (int i = 0; i < 20; ++i) query += "/* Declare a=aa */\n";
    editor->setPlainText(query + "select a");
    // Drives the buttons directly rather than through run(), which expects a threaded run to be in
    // flight after the click.
    if (GetParam() == Path::Synchronous) runner->PushButtonRunQuery_Action();
    else runner->PushButtonRunQueryNew_Action();

    // The refusal happens before any worker starts, so no wait is needed: nothing is running, the
    // controls are already restored, and nothing is logged or added to the list.
    EXPECT_FALSE(runner->isRunning());
    EXPECT_FALSE(runner->ThreadQueryProcessWorker()->isRunning());
    EXPECT_TRUE(runButton->isEnabled());
    EXPECT_TRUE(wheel->isHidden());
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith("Query not run: the constant \"a\"")) << host.messages[0].toStdString();
    EXPECT_EQ(perf->topLevelItemCount(), 1);  // only the first run's row
    EXPECT_EQ(rowCount->text(), "Rows: 1");
    EXPECT_EQ(cell(0, 0), "2");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(session.sqlLog.isEmpty());

    // The next query runs as usual.
    run(GetParam(), "SELECT a FROM t ORDER BY a");
    EXPECT_EQ(rowCount->text(), "Rows: 3");
    EXPECT_EQ(perf->topLevelItemCount(), 2);
}

// Runs every QueryRunPathTest case on both paths.
INSTANTIATE_TEST_SUITE_P(BothPaths, QueryRunPathTest, ::testing::Values(Path::Synchronous, Path::Threaded), pathName);

TEST_F(QueryRunTest, TagIsTheQueryAsItWasWhenTheRunStarted) {
    editor->setPlainText("SELECT a FROM t");
    runner->PushButtonRunQueryNew_Action();
    // Changing the editor mid-run must not change the tag recorded for the run already started.
    editor->setPlainText("edited while running");
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(perf->topLevelItemCount(), 1);
    EXPECT_EQ(perf->topLevelItem(0)->data(0, Qt::UserRole).toString(), "SELECT a FROM t");
    EXPECT_EQ(rowCount->text(), "Rows: 3");
}

TEST_F(QueryRunTest, ThePollingTimerAloneShowsTheOutcome) {
    // The worker's end signal is cut so only the 500 ms poll can take the result up.
    QObject::disconnect(runner->ThreadQueryProcessWorker(), &ThreadQueryProcess::finished, runner.get(), nullptr);
    editor->setPlainText("SELECT a FROM t");
    runner->PushButtonRunQueryNew_Action();
    ASSERT_TRUE(runner->TimerQueryProcess()->isActive());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rowCount->text(), "Rows: 3");
    // The timer stops itself once it has taken up the outcome.
    EXPECT_FALSE(runner->TimerQueryProcess()->isActive());
    EXPECT_EQ(perf->topLevelItemCount(), 1);
}

// Counts up to two billion, so it is still running when the test acts on it; every test using it
// ends the run with stop() or by destroying the runner.
const char* kLongQuery =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) "
    "SELECT count(*) FROM n";

TEST_F(QueryRunTest, RunQueryIsRefusedWhileARunIsInFlight) {
    editor->setPlainText(kLongQuery);
    runner->PushButtonRunQueryNew_Action();
    ASSERT_TRUE(runner->isRunning());
    editor->setPlainText("SELECT a FROM t");
    runner->PushButtonRunQueryNew_Action();
    runner->PushButtonRunQuery_Action();
    // Both the runner's tag and the worker's query are still the long one, so neither click
    // started anything.
    EXPECT_EQ(runner->PerfQueryText, kLongQuery);
    EXPECT_EQ(runner->ThreadQueryProcessWorker()->QueryProcessQuery(), kLongQuery);
    EXPECT_EQ(perf->topLevelItemCount(), 0);
    EXPECT_TRUE(host.messages.isEmpty());
    // Ends the long run so it does not outlive the test.
    runner->stop();
}

TEST_F(QueryRunTest, RunQueryIsRefusedWhileALoadRuns) {
    // While this flag is set both run actions do nothing and show no message: no performance row,
    // and the count label never set.
    session.batch.FileDropInProgress = true;
    editor->setPlainText("SELECT a FROM t");
    runner->PushButtonRunQueryNew_Action();
    EXPECT_FALSE(runner->isRunning());
    runner->PushButtonRunQuery_Action();
    EXPECT_EQ(perf->topLevelItemCount(), 0);
    EXPECT_TRUE(rowCount->text().isEmpty());
    session.batch.FileDropInProgress = false;
    runner->PushButtonRunQuery_Action();
    EXPECT_EQ(rowCount->text(), "Rows: 3");
}

TEST_F(QueryRunTest, StopDuringALongRunInterruptsAndWaits) {
    editor->setPlainText(kLongQuery);
    runner->PushButtonRunQueryNew_Action();
    ASSERT_TRUE(runner->isRunning());
    // stop() returns only once the worker has ended, which is why the checks that follow can run
    // at once without waiting.
    runner->stop();
    EXPECT_FALSE(runner->isRunning());
    EXPECT_FALSE(runner->ThreadQueryProcessWorker()->isRunning());
    EXPECT_TRUE(runButton->isEnabled());
    EXPECT_TRUE(wheel->isHidden());
    // Delivers any signals the interrupted worker left queued, then forces a poll tick; neither
    // may show an outcome.
    QCoreApplication::processEvents();
    runner->TimerQueryProcess_Action();
    // The interrupted run shows nothing.
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(perf->topLevelItemCount(), 0);
    // The next run works normally.
    editor->setPlainText("SELECT a FROM t");
    runner->PushButtonRunQueryNew_Action();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rowCount->text(), "Rows: 3");
}

TEST_F(QueryRunTest, DestroyingTheRunnerDuringARunStopsTheWorkerFirst) {
    editor->setPlainText(kLongQuery);
    runner->PushButtonRunQueryNew_Action();
    // QPointer becomes null when the worker object is deleted, which lets the test see the
    // deletion.
    QPointer<ThreadQueryProcess> worker = runner->ThreadQueryProcessWorker();
    ASSERT_TRUE(worker && worker->isRunning());
    runner.reset();
    // The worker was interrupted and waited for (a thread destroyed while running aborts the
    // program), then deleted with the runner: no thread is left on a database the test frees.
    EXPECT_TRUE(worker.isNull());
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.messages.isEmpty());  // the interrupted run shows nothing
}

TEST_F(QueryRunTest, SqlLogDisplayJoinsLinesWithCrLf) {
    runner->SqlLogUpdateDisplay();
    // An empty log shows as empty text.
    EXPECT_EQ(sqlLog->toPlainText(), "");
    session.sqlLog.append("one");
    runner->SqlLogUpdateDisplay();
    EXPECT_EQ(sqlLog->toPlainText(), "one");
    session.sqlLog.clear();
    for (const char* line : {"first", "second", "third"}) session.sqlLog.append(line);
    sqlLog->setPlainText("typed by the user");
    // Whatever the user typed is replaced by the log's lines.
    runner->SqlLogUpdateDisplay();
    EXPECT_EQ(sqlLog->toPlainText(), "first\nsecond\nthird");
    // The log text joins its lines with CR LF, while the editor holds one block per line and its
    // plain text joins them with "\n".
    EXPECT_EQ(session.sqlLog.text(), "first\r\nsecond\r\nthird");
    EXPECT_EQ(SqlLog().text(), "");
}

TEST_F(QueryRunTest, SqlLogDisplayAddsNewLinesAndKeepsWhatItShows) {
    // Many lines, as a file with many lines of the wrong field count logs them: they arrive in
    // slices from the event loop, and all of them end up shown.
    for (int i = 0; i < 60000; ++i) session.sqlLog.append(QStringLiteral("Skipped line %1").arg(i));
    runner->SqlLogUpdateDisplay();
    // Polls until the display reports it holds every line, since a log this large is added in
    // slices over several event-loop passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->sqlLogDisplay()->upToDate(); }, 120'000));
    EXPECT_EQ(sqlLog->document()->blockCount(), 60000);
    EXPECT_EQ(sqlLog->toPlainText(), session.sqlLog.lines().join("\n"));

    // A mark on the first line survives the next update: the lines shown are kept and the new
    // ones added after them, not the whole text set again.
    sqlLog->document()->firstBlock().setUserState(7);
    session.sqlLog.append("later one");
    session.sqlLog.append("later two");
    runner->SqlLogUpdateDisplay();
    EXPECT_TRUE(runner->sqlLogDisplay()->upToDate());
    EXPECT_EQ(sqlLog->document()->firstBlock().userState(), 7);
    EXPECT_EQ(sqlLog->document()->blockCount(), 60002);
    EXPECT_EQ(sqlLog->document()->lastBlock().text(), "later two");
    EXPECT_EQ(sqlLog->toPlainText(), session.sqlLog.lines().join("\n"));
}

TEST_F(QueryRunTest, AResultOfMoreThanOnePartIsShownWhole) {
    // The list takes a large result in parts of a million rows, letting the window paint between
    // them; the outcome is shown once every row is in.
    run(Path::Threaded, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000003) "
                        "SELECT i FROM n");
    EXPECT_EQ(rowCount->text(), "Rows: 1000003");
    ASSERT_EQ(list->model()->rowCount(), 1000003);
    // hasMoreRows false shows the last part was taken before the outcome was shown.
    EXPECT_FALSE(list->resultModel()->hasMoreRows());
    EXPECT_EQ(list->model()->index(1000002, 0).data().toString(), "1000003");
    // A yield count of at least one shows the list let the event loop run between parts.
    EXPECT_GE(host.yieldCount, 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST(InfoPageFormat, QueryErrorLineAndSqlDateTime) {
    const QDateTime t(QDate(2025, 3, 3), QTime(9, 5, 3, 250));
    // The 250 ms part of the time is dropped; only whole seconds are shown.
    EXPECT_EQ(InfoPage::SqlDateTime(t), "2025-03-03 09:05:03");
    // An error line is the time stamp, a colon, two spaces, the code in parentheses, two spaces,
    // then the message.
    EXPECT_EQ(InfoPage::QueryErrorLine(t, 1, "no such table: x"), "2025-03-03 09:05:03:  (1)  no such table: x");
}

TEST_F(QueryRunTest, ReviewRevertPutsTheQueryBackAndCloseChangesNothing) {
    // Column 0 text becomes the review window's title; UserRole holds the query it shows.
    auto* row = new QTreeWidgetItem(QStringList{"2025-03-03 09:05:03", "b", "c", "0.010"});
    row->setData(0, Qt::UserRole, QString("SELECT 1"));
    perf->addTopLevelItem(row);
    editor->setPlainText("current");
    tabs->setCurrentIndex(3);

    // Each case opens the review from the same row and starts from editor text "current" on page
    // 3. Close leaves both alone. Revert puts the review text, edited or not, in the editor and
    // moves to page 0, unless a line is too long to lay out.
    struct Case {
        bool revert;
        QString edit;
        QString editorAfter;
        int pageAfter;
        QString says;  // the beginning of the one message shown, if any
    } cases[] = {{false, "", "current", 3, {}},
                 {true, "", "SELECT 1", 0, {}},
                 {true, "SELECT 2", "SELECT 2", 0, {}},
                 // a line the editor cannot lay out in good time, pasted in the review window: refused
                 {true, "SELECT X'" + QString(kLongestEditorLineToLayOut, 'A') + "'", "current", 3,
                  "Can't revert: line 1 would hold "}};
    for (const Case& c : cases) {
        QString title;
        // Queued before the double-click, the callback fires once the modal review window is
        // running its own event loop; the double-click returns only after the window closes.
        QTimer::singleShot(0, [&] {
            auto* review = qobject_cast<WindowPerfQuery*>(QApplication::activeModalWidget());
            ASSERT_NE(review, nullptr);
            title = review->windowTitle();
            EXPECT_EQ(review->TextAreaQueryReview->toPlainText(), "SELECT 1");
            if (!c.edit.isEmpty()) review->TextAreaQueryReview->setPlainText(c.edit);
            if (c.revert) review->PushButtonRevert->click();
            else review->PushButtonClose->click();
        });
        // Cleared per case so each case checks only the message its own review produced.
        host.messages.clear();
        runner->ListboxPerf_DoubleClick(row);
        if (c.says.isEmpty()) EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
        else {
            ASSERT_EQ(host.messages.size(), 1);
            EXPECT_TRUE(host.messages[0].startsWith(c.says)) << host.messages[0].toStdString();
        }
        EXPECT_EQ(title, "2025-03-03 09:05:03");
        EXPECT_EQ(editor->toPlainText(), c.editorAfter);
        EXPECT_EQ(tabs->currentIndex(), c.pageAfter);
        // Restores the starting editor text and page so the next case begins the same way.
        editor->setPlainText("current");
        tabs->setCurrentIndex(3);
    }
}


}  // namespace
