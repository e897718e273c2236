// The engine's owned state: a session, its scoped transactions, the query worker and its
// hand-over. The dropping of every table when a project closes is tested in CloseProjectTest.

#include "engine/QueryProcess.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "support/StatementRunning.h"

#include <sqlite3.h>
#include <stdexcept>

namespace {

class SessionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db = connectedWorkingDatabase();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute("CREATE TABLE t (a varchar)").ok());
    }
    qint64 count(const QString& table = QStringLiteral("t")) {
        const auto rs = db->select("SELECT count(*) FROM " + SQLiteDatabase::quoteName(table));
        return rs && rs->recordCount() ? rs->value(0, 0).toLongLong() : -1;
    }

    std::shared_ptr<SQLiteDatabase> db;
};

TEST_F(SessionTest, TwoSessionsShareNothing) {
    ScriptHost otherHost;
    Session other(&otherHost);
    other.project.ProjectOpen = true;
    other.batch.BatchMode = true;
    other.sqlLog.append("other");
    EXPECT_FALSE(session.project.ProjectOpen);
    EXPECT_FALSE(session.batch.BatchMode);
    EXPECT_TRUE(session.sqlLog.isEmpty());
    EXPECT_FALSE(other.MyDataBase);

    // The log shows itself through the host of its own session only.
    other.sqlLog.show();
    EXPECT_EQ(otherHost.sqlLogText, "other");
    EXPECT_TRUE(host.calls.isEmpty());

    // Without a host a session reports to a host that shows nothing and cancels every window.
    Session alone;
    ClassDataFile record;
    EXPECT_EQ(alone.host().runImportWindow(ImportWindowKind::Delimited, record), ImportOutcome::Cancelled);
    EXPECT_FALSE(alone.host().askBatchMode().has_value());
}

TEST_F(SessionTest, TransactionRollsBackWhatItBeganWhenAnErrorEscapes) {
    try {
        Transaction transaction(*db);
        ASSERT_TRUE(db->execute("INSERT INTO t VALUES ('x')").ok());
        throw std::runtime_error("the load failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(), 0);

    {
        Transaction transaction(*db);
        ASSERT_TRUE(db->execute("INSERT INTO t VALUES ('y')").ok());
        transaction.commit();
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(), 1);
}

TEST_F(SessionTest, TransactionJoinsAnOpenOneAndKeepsItsRowsForTheNextCommit) {
    // Rows left pending in an open transaction, as a refused row leaves a file's earlier rows.
    ASSERT_TRUE(db->execute("BEGIN TRANSACTION").ok());
    ASSERT_TRUE(db->execute("INSERT INTO t VALUES ('pending')").ok());
    ASSERT_TRUE(db->inTransaction());
    {
        // Joined, not begun: going out of scope undoes nothing of the earlier rows.
        Transaction joined(*db);
        ASSERT_TRUE(db->execute("INSERT INTO t VALUES ('more')").ok());
    }
    ASSERT_TRUE(db->inTransaction());
    {
        Transaction joined(*db);
        joined.commit();  // commits the open transaction, the earlier rows with it
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(), 2);
}

TEST_F(SessionTest, WorkerHandsOverTheWholeOutcomeOfEachRun) {
    ASSERT_TRUE(db->execute("INSERT INTO t VALUES ('1'), ('2')").ok());
    ThreadQueryProcess worker;
    worker.startRun(db, QStringLiteral("SELECT a FROM t ORDER BY a"));
    ASSERT_TRUE(worker.wait(QDeadlineTimer(30000)));
    ASSERT_TRUE(worker.completed());
    ASSERT_TRUE(worker.outcome().records);
    EXPECT_EQ(worker.outcome().records->recordCount(), 2);
    EXPECT_FALSE(worker.outcome().error);

    // The next run has a mailbox of its own: until it completes, the last outcome is not shown
    // as if it were the new one.
    worker.startRun(db, QStringLiteral("SELECT * FROM missing"));
    ASSERT_TRUE(worker.wait(QDeadlineTimer(30000)));
    ASSERT_TRUE(worker.completed());
    EXPECT_TRUE(worker.outcome().error);
    EXPECT_FALSE(worker.outcome().records);
    EXPECT_TRUE(worker.outcome().errorMessage.contains("missing"));
    EXPECT_EQ(worker.QueryProcessQuery(), "SELECT * FROM missing");
}

TEST_F(SessionTest, InterruptEndsAnEndlessRun) {
    StatementRunning running(db->handle());  // outlives the worker, whose end interrupts the run
    ThreadQueryProcess worker;
    worker.startRun(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                       "SELECT count(*) FROM n"));
    // The run is inside its statement, which never ends by itself: only the interrupt ends it.
    ASSERT_TRUE(running.waitUntilSeen()) << "the run never began its statement";
    ASSERT_FALSE(worker.completed());
    worker.interruptAndWait();
    EXPECT_TRUE(worker.isFinished());
    ASSERT_TRUE(worker.completed());
    EXPECT_EQ(worker.outcome().errorCode, SQLITE_INTERRUPT);

    // Without a database the run answers as an unconnected one would.
    worker.startRun(nullptr, QStringLiteral("SELECT 1"));
    ASSERT_TRUE(worker.wait(QDeadlineTimer(30000)));
    EXPECT_EQ(worker.outcome().errorCode, SQLITE_MISUSE);
}

}  // namespace
