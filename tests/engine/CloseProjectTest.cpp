// Close Project's drops: every table of the working database goes, each drop in a transaction of
// its own; what is pending is the user's and is committed first or nothing is dropped. A drop that
// fails is said and the others go on; the dropped tables' memory goes back.

#include "engine/LoadQueue.h"
#include "engine/TableStatements.h"
#include "support/DeferredForeignKey.h"
#include "support/EngineTest.h"

#include <QDeadlineTimer>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <string_view>

namespace {

using namespace ModuleFileProcess;

class CloseProjectTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        startedWithProjectsRoot();
        ASSERT_TRUE(session.MyDataBase->connect());
    }

    // The table "sales" with three rows of the user's, committed.
    void makeSales() {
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

    qint64 number(const QString& sql) { return rows(sql).value(0).toLongLong(); }

    // A working database file in place of the one in memory, empty and connected.
    void workingDatabaseFile(const QString& name) {
        auto file = std::make_shared<SQLiteDatabase>();
        file->setDatabaseFile(tmp.filePath(name));
        ASSERT_TRUE(file->createDatabaseFile());
        session.MyDataBase = file;
    }

    // A file of `count` rows named sales.csv, in its own folder.
    QString bigSales(int count) {
        QByteArray bytes("id,name\n");
        for (int i = 0; i < count; ++i) bytes += QByteArray::number(i) + ",name" + QByteArray::number(i) + "\n";
        return writeFile("new/sales.csv", bytes);
    }
};

// The user's open transaction holds a change that cannot be committed (a deferred foreign key not
// yet met), in TEMP tables the drops never touch or in a main table a drop would remove. Close
// Project drops nothing, says so and why, and leaves the transaction to the user: after a ROLLBACK
// every table is there with its committed rows, and no drop was waiting in the transaction.
TEST_F(CloseProjectTest, PendingChangesThatCannotBeCommittedKeepEveryTable) {
    ASSERT_NO_FATAL_FAILURE(makeSales());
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

// Changes pending in the user's transaction that can be committed are committed first, in a
// commit of their own that holds no drop; the drops then have transactions of their own and none
// is left open. (Without that first commit the first drop would join the user's transaction and
// commit the row with it: only the order of commits and drops tells the two apart.)
TEST_F(CloseProjectTest, PendingChangesThatCanBeCommittedAreCommittedBeforeTheDrops) {
    ASSERT_NO_FATAL_FAILURE(makeSales());
    ASSERT_TRUE(run("CREATE TABLE other (a varchar)"));
    ASSERT_TRUE(run("CREATE TEMP TABLE notes (t varchar)"));
    ASSERT_TRUE(run("BEGIN"));
    ASSERT_TRUE(run("INSERT INTO temp.notes VALUES ('kept')"));
    // Every commit and every drop of a table, in the order SQLite sees them.
    QStringList events;
    sqlite3* handle = session.MyDataBase->handle();
    sqlite3_commit_hook(
        handle, [](void* seen) { return static_cast<QStringList*>(seen)->append("commit"), 0; }, &events);
    sqlite3_set_authorizer(
        handle,
        [](void* seen, int action, const char* table, const char*, const char*, const char*) {
            if (action == SQLITE_DROP_TABLE) static_cast<QStringList*>(seen)->append(QStringLiteral("drop ") + table);
            return SQLITE_OK;
        },
        &events);
    SqlTableDropAll(session);
    sqlite3_commit_hook(handle, nullptr, nullptr);
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    EXPECT_EQ(events.mid(0, 5), (QStringList{"commit", "drop sales", "commit", "drop other", "commit"}))
        << events.join(" | ").toStdString();
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_FALSE(session.MyDataBase->inTransaction());
    EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
    // A ROLLBACK now has nothing to undo: the drops and the user's row are kept.
    EXPECT_FALSE(session.MyDataBase->execute("ROLLBACK").ok());
    EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
    EXPECT_EQ(rows("SELECT t FROM temp.notes"), QStringList{"kept"});
}

TEST_F(CloseProjectTest, DropAllDropsEveryTableWhateverItsName) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("CREATE TABLE t (a varchar)").ok());
    for (const char* name : {"my table", "order", "x\"y", "it's"})
        ASSERT_TRUE(db.execute("CREATE TABLE " + SQLiteDatabase::quoteName(name) + " (a varchar)").ok());
    host.calls.clear();
    SqlTableDropAll(session);
    EXPECT_TRUE(db.tableNames().isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_FALSE(db.inTransaction());

    // Nothing to drop, or no working database at all: nothing happens.
    SqlTableDropAll(session);
    session.MyDataBase.reset();
    SqlTableDropAll(session);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(CloseProjectTest, DropAllReportsARefusedDropAndGoesOn) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("CREATE TABLE t (a varchar)").ok());
    ASSERT_TRUE(db.execute("CREATE TABLE other (a varchar)").ok());
    sqlite3* handle = db.handle();
    // A drop refused by an authorizer stands for any drop SQLite refuses.
    sqlite3_set_authorizer(
        handle,
        [](void*, int action, const char* table, const char*, const char*, const char*) {
            return action == SQLITE_DROP_TABLE && table && QByteArray(table) == "t" ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    SqlTableDropAll(session);
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    EXPECT_EQ(db.tableNames(), QStringList{"t"});  // "other" after it was dropped all the same
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains("not authorized")) << host.messages[0].toStdString();
    EXPECT_FALSE(db.inTransaction());
}

// A drop whose commit fails (a deferred foreign key still points at the dropped table) is undone
// and said; the drops go on, and no transaction is left open with a drop pending in it. The rows
// are committed and no transaction is open before the drops begin.
TEST_F(CloseProjectTest, CloseProjectUndoesADropWhoseCommitFailsAndSaysWhy) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("PRAGMA foreign_keys=ON").ok());
    ASSERT_TRUE(db.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)").ok());
    ASSERT_TRUE(db.execute("CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)").ok());
    ASSERT_TRUE(db.execute("CREATE TABLE other (a varchar)").ok());
    ASSERT_TRUE(db.execute("INSERT INTO parent VALUES (1)").ok());
    ASSERT_TRUE(db.execute("INSERT INTO child VALUES (1)").ok());
    // The child's own drop is refused, so nothing after the parent's drop resolves its foreign key.
    sqlite3_set_authorizer(
        db.handle(),
        [](void*, int action, const char* table, const char*, const char*, const char*) {
            return action == SQLITE_DROP_TABLE && table && std::string_view(table) == "child" ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    SqlTableDropAll(session);
    sqlite3_set_authorizer(db.handle(), nullptr, nullptr);
    EXPECT_EQ(host.messages,
              (QStringList{"Table parent was kept: FOREIGN KEY constraint failed. The table child refers to parent by a "
                           "foreign key and foreign keys are on: drop or change the reference, or turn foreign keys "
                           "off with PRAGMA foreign_keys=OFF in the query editor, then close the project again.",
                           "Table child was kept: not authorized"}));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.tableNames(), (QStringList{"parent", "child"}));
    EXPECT_EQ(rows("SELECT id FROM parent"), QStringList{"1"});
}

// While foreign keys are on, a table other tables still refer to cannot be dropped, at any try:
// the message names the tables that refer to it and says the way on, and that way on works.
TEST_F(CloseProjectTest, ATableOthersReferToWhileForeignKeysAreOnIsKeptWithTheWayOn) {
    const QString wayOn = QStringLiteral(
        " by a foreign key and foreign keys are on: drop or change the reference, or turn foreign keys off with PRAGMA "
        "foreign_keys=OFF in the query editor, then close the project again.");
    const struct {
        const char* what;
        QStringList tables;  // made in this order
        QStringList rows;
        QStringList messages;
        QStringList kept;
        QString then;  // the way on the messages say, taken before Close Project again
    } cases[] = {
        {"two tables that refer to each other",
         {"a (id INTEGER PRIMARY KEY, b_id INTEGER REFERENCES b(id))",
          "b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a(id))"},
         {"INSERT INTO a VALUES (1, NULL)", "INSERT INTO b VALUES (1, 1)", "UPDATE a SET b_id = 1"},
         {"Table a was kept: FOREIGN KEY constraint failed. The table b refers to a" + wayOn,
          "Table b was kept: FOREIGN KEY constraint failed. The table a refers to b" + wayOn},
         {"a", "b"},
         "PRAGMA foreign_keys=OFF"},
        {"two tables that refer to a third",
         {"orders (id INTEGER PRIMARY KEY)", "lines (order_id INTEGER REFERENCES ORDERS(id))",
          "notes (order_id INTEGER REFERENCES orders(id))"},
         {"INSERT INTO orders VALUES (1)", "INSERT INTO lines VALUES (1)", "INSERT INTO notes VALUES (1)"},
         {"Table orders was kept: FOREIGN KEY constraint failed. The tables lines and notes refer to orders by a "
          "foreign key and foreign keys are on: drop or change the references, or turn foreign keys off with PRAGMA "
          "foreign_keys=OFF in the query editor, then close the project again."},
         {"orders"},
         QString()},  // the tables that referred to it are gone now
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session.MyDataBase = std::make_shared<SQLiteDatabase>();
        ASSERT_TRUE(session.MyDataBase->connect());
        ASSERT_TRUE(run("PRAGMA foreign_keys=ON"));
        for (const QString& table : c.tables) ASSERT_TRUE(run("CREATE TABLE " + table));
        for (const QString& row : c.rows) ASSERT_TRUE(run(row));
        host.messages.clear();

        SqlTableDropAll(session);
        EXPECT_EQ(host.messages, c.messages) << host.messages.join(" | ").toStdString();
        EXPECT_EQ(session.MyDataBase->tableNames(), c.kept);
        EXPECT_FALSE(session.MyDataBase->inTransaction());

        if (!c.then.isEmpty()) {
            ASSERT_TRUE(run(c.then));
        }
        host.messages.clear();
        SqlTableDropAll(session);
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").toStdString();
        EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty())
            << session.MyDataBase->tableNames().join(" | ").toStdString();
    }
}

// Another program reads the working database file, so its lock keeps the user's pending change
// from being committed (a COMMIT in the query editor fails the same way): nothing is dropped, the
// message names the lock and says to wait for the other program, and once it has let go Close
// Project commits the change and drops the tables.
TEST_F(CloseProjectTest, PendingChangesAnotherProgramsLockKeepsFromBeingCommittedSayWhatToWaitFor) {
    ASSERT_NO_FATAL_FAILURE(workingDatabaseFile("locked.sqlite"));
    ASSERT_NO_FATAL_FAILURE(makeSales());
    ASSERT_TRUE(run("BEGIN"));
    ASSERT_TRUE(run("INSERT INTO sales VALUES ('4', 'Dee')"));
    SQLiteDatabase other;
    other.setDatabaseFile(tmp.filePath("locked.sqlite"));
    ASSERT_TRUE(other.connect());
    ASSERT_TRUE(other.execute("BEGIN").ok());
    ASSERT_EQ(other.select("SELECT count(*) FROM sales")->value(0, 0), "3");  // its read lock is held from here
    host.messages.clear();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        SqlTableDropAll(session);
        EXPECT_EQ(host.messages,
                  QStringList{"No table was dropped: the pending changes could not be committed (database is locked). "
                              "They are still pending: another program holds the database file locked; wait until it "
                              "is done with it or close it, then close the project again."});
        EXPECT_TRUE(session.MyDataBase->inTransaction());
        EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{"sales"});
        EXPECT_EQ(rows("SELECT id FROM sales ORDER BY id"), (QStringList{"1", "2", "3", "4"}));
        host.messages.clear();
    }

    ASSERT_TRUE(other.execute("COMMIT").ok());
    SqlTableDropAll(session);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").toStdString();
    EXPECT_FALSE(session.MyDataBase->inTransaction());
    EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
    EXPECT_TRUE(other.tableNames().isEmpty());
}

// Close Project keeps the session busy while it drops the tables: a file dropped meanwhile is
// refused as during a load, so nothing is loaded beside the drops or survives them.
TEST_F(CloseProjectTest, AFileDroppedWhileCloseProjectDropsTheTablesIsRefused) {
    ASSERT_NO_FATAL_FAILURE(makeSales());
    ASSERT_TRUE(run("CREATE TABLE other (a varchar)"));
    // A drop waits, as SQLite makes its statement (beside the window's thread), until the user
    // interface has been brought up to date, which is when the file is dropped.
    std::atomic<int> drops{0};
    sqlite3_set_authorizer(
        session.MyDataBase->handle(),
        [](void* drops, int action, const char*, const char*, const char*, const char*) {
            const QDeadlineTimer limit(120000);  // only ends a hung test
            while (action == SQLITE_DROP_TABLE && static_cast<std::atomic<int>*>(drops)->load() == 0 &&
                   !limit.hasExpired())
                QThread::msleep(1);
            return SQLITE_OK;
        },
        &drops);
    host.onYield = [&] {
        if (drops++ == 0) DataFilesFromDrop(session, {writeFile("late/arrival.csv", "id,name\n1,Ann\n")});
    };
    SqlTableDropAll(session);
    sqlite3_set_authorizer(session.MyDataBase->handle(), nullptr, nullptr);
    ASSERT_GT(drops, 0) << "the drops never yielded";
    EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_FALSE(session.busyLoading());
    EXPECT_FALSE(session.MyDataBase->inTransaction());
}

// A dropped table larger than one step of the page release (16 MiB) gives back all its pages.
TEST_F(CloseProjectTest, CloseProjectGivesBackTheMemoryOfATableLargerThanOneStep) {
    SQLiteDatabase& db = *session.MyDataBase;
    const qint64 empty = number("PRAGMA page_count");
    ASSERT_TRUE(db.execute("CREATE TABLE big (v varchar)").ok());
    ASSERT_TRUE(db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000) "
                           "INSERT INTO big SELECT hex(randomblob(500)) FROM n")
                    .ok());
    ASSERT_GT(number("PRAGMA page_count") * number("PRAGMA page_size"), 20ll << 20);
    SqlTableDropAll(session);
    EXPECT_EQ(number("PRAGMA freelist_count"), 0);
    EXPECT_LE(number("PRAGMA page_count"), empty + 1);
}

// A table a load made, as it stands after it replaced a smaller one, gives back all its pages.
TEST_F(CloseProjectTest, CloseProjectGivesBackTheMemoryOfALoadedTable) {
    const qint64 empty = number("PRAGMA page_count");
    DataFilesFromDrop(session, {writeFile("small/sales.csv", "id,name\n1,Ann\n")});
    ASSERT_EQ(rows("SELECT count(*) FROM sales"), QStringList{"1"});
    DataFilesFromDrop(session, {bigSales(50000)});
    ASSERT_GT(number("PRAGMA page_count"), empty + 50);
    SqlTableDropAll(session);
    EXPECT_EQ(rows("PRAGMA freelist_count"), QStringList{"0"});
    EXPECT_LE(number("PRAGMA page_count"), empty + 1);
}

// A TEMP table of the name of a table of the main database is the user's: Close Project drops the
// main database's tables and leaves it, with its rows.
TEST_F(CloseProjectTest, CloseProjectLeavesATempTableOfAMainTablesName) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("CREATE TEMP TABLE fresh (mine varchar)").ok());
    ASSERT_TRUE(db.execute("INSERT INTO temp.fresh VALUES ('my row')").ok());
    DataFilesFromDrop(session, {writeFile("new/fresh.csv", "id,name\n7,Dee\n8,Eve\n")});
    ASSERT_EQ(rows("SELECT count(*) FROM main.fresh"), QStringList{"2"});

    host.messages.clear();
    SqlTableDropAll(session);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM main.sqlite_master"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT * FROM temp.fresh"), QStringList{"my row"});
}

TEST_F(CloseProjectTest, ShadowTablesOfAFullTextTableAreNotListedAndCloseProjectDropsAllQuietly) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("CREATE VIRTUAL TABLE ft USING fts5(body)").ok());
    ASSERT_TRUE(db.execute("INSERT INTO ft (body) VALUES ('a quick fox')").ok());
    ASSERT_TRUE(db.execute("CREATE TABLE plain (a varchar)").ok());
    EXPECT_EQ(db.tableNames(), (QStringList{"ft", "plain"}));
    SqlTableDropAll(session);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master"), QStringList{"0"});
}

}  // namespace
