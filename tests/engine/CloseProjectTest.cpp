// Close Project's drops: every table of the working database goes, each drop in a transaction of
// its own; what is pending is the user's and is committed first or nothing is dropped.

#include "engine/TableStatements.h"
#include "support/DeferredForeignKey.h"
#include "support/EngineTest.h"

#include <sqlite3.h>

#include <string_view>

namespace {

using namespace ModuleFileProcess;

class CloseProjectTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        startedWithProjectsRoot();
        ASSERT_TRUE(session.MyDataBase->connect());
        ASSERT_TRUE(run("CREATE TABLE sales (id varchar, name varchar)"));
        ASSERT_TRUE(run("INSERT INTO sales VALUES ('1', 'Ann'), ('2', 'Bob'), ('3', 'Cy')"));
    }

    ::testing::AssertionResult run(const QString& sql) {
        const DbStatus done = session.MyDataBase->execute(sql);
        if (done.ok()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << sql.toStdString() << ": " << done.errorMessage.toStdString();
    }

    QStringList rows(const QString& sql) {
        QStringList out;
        for (RecordCursor rs(session.MyDataBase->select(sql)); !rs.eof(); rs.moveNext()) out << rs.fieldAt(1);
        return out;
    }
};

// The user's open transaction holds a change that cannot be committed (a deferred foreign key not
// yet met), in TEMP tables the drops never touch or in a main table a drop would remove. Close
// Project drops nothing, says so and why, and leaves the transaction to the user: after a ROLLBACK
// every table is there with its committed rows, and no drop was waiting in the transaction.
TEST_F(CloseProjectTest, PendingChangesThatCannotBeCommittedKeepEveryTable) {
    const struct {
        const char* what;
        QString schema;
        QStringList tablesAfter;
    } cases[] = {
        {"the orphan row in a TEMP table", QStringLiteral("temp"), {"sales"}},
        {"the orphan row in a main table", QString(), {"sales", "p", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeferredForeignKey broken;
        broken.schema = c.schema;
        ASSERT_TRUE(broken.breakIn(*session.MyDataBase));
        // A row of the user's, pending beside the orphan.
        ASSERT_TRUE(run("INSERT INTO sales VALUES ('4', 'Dee')"));
        host.messages.clear();

        SqlTableDropAll(session);
        EXPECT_EQ(host.messages,
                  QStringList{"No table was dropped: the pending changes could not be committed (FOREIGN KEY constraint "
                              "failed). They are still pending: end the transaction with COMMIT or ROLLBACK in the query "
                              "editor, then close the project again."});
        EXPECT_TRUE(session.MyDataBase->inTransaction());
        EXPECT_EQ(session.MyDataBase->tableNames(), c.tablesAfter);
        EXPECT_EQ(rows("SELECT id FROM sales ORDER BY id"), (QStringList{"1", "2", "3", "4"}));

        ASSERT_TRUE(run("ROLLBACK"));
        EXPECT_EQ(session.MyDataBase->tableNames(), c.tablesAfter);
        EXPECT_EQ(rows("SELECT id FROM sales ORDER BY id"), (QStringList{"1", "2", "3"}));
        ASSERT_TRUE(run("DROP TABLE " + (c.schema.isEmpty() ? QString() : c.schema + ".") + "c"));
        ASSERT_TRUE(run("DROP TABLE " + (c.schema.isEmpty() ? QString() : c.schema + ".") + "p"));
    }
}

// Changes pending in the user's transaction that can be committed are committed first; the drops
// then have transactions of their own and none is left open.
TEST_F(CloseProjectTest, PendingChangesThatCanBeCommittedAreCommittedBeforeTheDrops) {
    ASSERT_TRUE(run("CREATE TEMP TABLE notes (t varchar)"));
    ASSERT_TRUE(run("BEGIN"));
    ASSERT_TRUE(run("INSERT INTO temp.notes VALUES ('kept')"));
    SqlTableDropAll(session);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_FALSE(session.MyDataBase->inTransaction());
    EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
    // A ROLLBACK now has nothing to undo: the drops and the user's row are kept.
    EXPECT_FALSE(session.MyDataBase->execute("ROLLBACK").ok());
    EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
    EXPECT_EQ(rows("SELECT t FROM temp.notes"), QStringList{"kept"});
}

}  // namespace
