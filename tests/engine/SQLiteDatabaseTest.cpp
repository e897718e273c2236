#include "engine/SQLiteDatabase.h"
#include "engine/FileHold.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "support/StatementRunning.h"

#include <QFile>
#include <sqlite3.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

class SQLiteDatabaseTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ModuleLoadData::CreateDbObject(session);
        db = session.MyDataBase.get();
    }
    SQLiteDatabase* db = nullptr;
};

TEST_F(SQLiteDatabaseTest, CreateDbObjectMakesAnUnconnectedNamedDatabase) {
    EXPECT_EQ(db->DatabaseName, "Database");
    EXPECT_FALSE(db->isConnected());
    auto rs = db->tableList();
    ASSERT_TRUE(rs);
    EXPECT_TRUE(RecordCursor(rs).eof());
}

TEST_F(SQLiteDatabaseTest, SecondConnectKeepsTablesAndRows) {
    ASSERT_TRUE(db->connect());
    db->execute("CREATE TABLE t (a varchar)");
    db->execute("INSERT INTO t VALUES ('x')");
    ASSERT_FALSE(db->error());
    ASSERT_TRUE(db->connect());
    auto rs = db->select("SELECT a FROM t");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 1);
    const RecordCursor cursor(rs);
    EXPECT_EQ(cursor.field("A"), "x");  // field by name ignores letter case
    EXPECT_EQ(cursor.fieldAt(1), "x");  // positions start at 1
    EXPECT_EQ(cursor.fieldName(1), "a");
}

TEST_F(SQLiteDatabaseTest, ErrorStateDescribesOnlyTheLastStatement) {
    ASSERT_TRUE(db->connect());
    db->execute("INSERT INTO missing VALUES (1)");
    EXPECT_TRUE(db->error());
    EXPECT_EQ(db->errorCode(), SQLITE_ERROR);
    EXPECT_TRUE(db->errorMessage().contains("no such table"));
    EXPECT_EQ(db->errorStatement(), "INSERT INTO missing VALUES (1)");
    db->execute("CREATE TABLE t (a varchar)");
    EXPECT_FALSE(db->error());
    EXPECT_TRUE(db->errorMessage().isEmpty());
}

TEST_F(SQLiteDatabaseTest, ASecondStatementIsNeverRun) {
    ASSERT_TRUE(db->connect());
    db->execute("CREATE TABLE sales (a varchar)");
    const char* chained[] = {
        "CREATE TABLE x (a varchar); DROP TABLE sales",
        "SELECT 1; DROP TABLE sales",
        "CREATE TABLE t (a varchar); DROP TABLE sales; --",
    };
    for (const char* sql : chained) {
        db->execute(sql);
        EXPECT_TRUE(db->error()) << sql;
        EXPECT_FALSE(db->select(sql)) << sql;
    }
    auto rs = db->tableList();
    QStringList names;
    for (RecordCursor cursor(rs); !cursor.eof(); cursor.moveNext()) names << cursor.field("tableName");
    EXPECT_EQ(names, QStringList{"sales"});
}

TEST_F(SQLiteDatabaseTest, TrailingBlanksCommentsAndSemicolonAreAccepted) {
    ASSERT_TRUE(db->connect());
    auto rs = db->select("SELECT 1 AS one; -- done\n /* note */ ");
    ASSERT_TRUE(rs);
    EXPECT_FALSE(db->error());
    EXPECT_EQ(rs->value(0, 0), "1");
    // A text with no statement at all gives an empty set, not a crash.
    rs = db->select("/* Query Name */ \n/*\nComments\n*/\n\n");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->fieldCount(), 0);
    EXPECT_EQ(rs->recordCount(), 0);
}

TEST_F(SQLiteDatabaseTest, SelectReadsNullsDuplicateNamesAndUtf8) {
    ASSERT_TRUE(db->connect());
    auto out = db->selectOutcome("SELECT NULL AS a, 'Größe' AS a, 3.5 AS b UNION ALL SELECT 'x', '', NULL");
    ASSERT_TRUE(out.records);
    EXPECT_FALSE(out.error);
    auto& rs = *out.records;
    EXPECT_EQ(rs.columnNames(), (QStringList{"a", "a", "b"}));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_TRUE(rs.isNull(0, 0));
    EXPECT_EQ(rs.value(0, 0), "");
    EXPECT_EQ(rs.value(0, 1), QString::fromUtf8("Größe"));
    EXPECT_EQ(rs.value(0, 2), "3.5");
    EXPECT_FALSE(rs.isNull(1, 1));
    EXPECT_TRUE(rs.isNull(1, 2));
    EXPECT_THROW(rs.value(2, 0), std::out_of_range);
}

TEST_F(SQLiteDatabaseTest, SelectReadsEveryRowInOrderAndTellsAnEmptyBlobFromNull) {
    ASSERT_TRUE(db->connect());
    // More rows than the select reads under one hold of the connection's lock.
    auto rs = db->select("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                         "SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'v' || i END, x'' FROM n");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 1000);
    for (qint64 r = 0; r < 1000; ++r) {
        ASSERT_EQ(rs->value(r, 0), QString::number(r + 1));
        ASSERT_EQ(rs->isNull(r, 1), (r + 1) % 3 == 0);
        if ((r + 1) % 3) {
            ASSERT_EQ(rs->value(r, 1), "v" + QString::number(r + 1));
        }
        ASSERT_FALSE(rs->isNull(r, 2));  // an empty blob is a value, not NULL
        ASSERT_EQ(rs->value(r, 2), "");
    }
}

TEST_F(SQLiteDatabaseTest, FailedSelectReturnsNothingWithTheError) {
    ASSERT_TRUE(db->connect());
    auto out = db->selectOutcome("SELECT * FROM nowhere");
    EXPECT_FALSE(out.records);
    EXPECT_TRUE(out.error);
    EXPECT_EQ(out.errorCode, SQLITE_ERROR);
    EXPECT_EQ(out.errorMessage, "no such table: nowhere");
    EXPECT_TRUE(db->error());
}

TEST_F(SQLiteDatabaseTest, TableAndFieldListsHandleAwkwardNames) {
    ASSERT_TRUE(db->connect());
    db->execute(R"(CREATE TABLE "a b" ("x y" varchar, "q""r" varchar))");
    db->execute(R"(CREATE TABLE "order" (id varchar))");
    auto tables = db->tableList();
    QStringList names;
    for (RecordCursor cursor(tables); !cursor.eof(); cursor.moveNext()) names << cursor.field("tableName");
    EXPECT_EQ(names, (QStringList{"a b", "order"}));
    auto fields = db->fieldList("a b");
    QStringList cols;
    for (RecordCursor cursor(fields); !cursor.eof(); cursor.moveNext()) cols << cursor.field("ColumnName");
    EXPECT_EQ(cols, (QStringList{"x y", "q\"r"}));
    db->execute("DROP TABLE " + SQLiteDatabase::quoteName("a b"));
    EXPECT_FALSE(db->error());
}

TEST_F(SQLiteDatabaseTest, CommitEndsTheOpenTransactionAndBeginInsideOneFails) {
    ASSERT_TRUE(db->connect());
    db->execute("BEGIN TRANSACTION");
    EXPECT_TRUE(db->inTransaction());
    db->execute("BEGIN TRANSACTION");
    EXPECT_TRUE(db->error());
    db->execute("CREATE TABLE t (a varchar)");
    db->commit();
    EXPECT_FALSE(db->inTransaction());
    db->commit();  // nothing open: harmless
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(SQLiteDatabaseTest, BackupCopiesEverythingIntoAFile) {
    ASSERT_TRUE(db->connect());
    db->execute("CREATE TABLE t (a varchar)");
    db->execute("INSERT INTO t VALUES ('1')");
    SQLiteDatabase file;
    file.setDatabaseFile(tmp.filePath("copy.sqlite"));
    ASSERT_TRUE(file.createDatabaseFile());
    ASSERT_TRUE(db->backupInto(file));
    SQLiteDatabase reopened;
    reopened.setDatabaseFile(tmp.filePath("copy.sqlite"));
    ASSERT_TRUE(reopened.connect());
    auto rs = reopened.select("SELECT a FROM t");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0, 0), "1");
}

TEST_F(SQLiteDatabaseTest, ConnectRefusesAFileThatIsNotADatabase) {
    const QString path = writeFile("not.sqlite", QByteArray("this is plain text, not a database file at all......"));
    SQLiteDatabase other;
    other.setDatabaseFile(path);
    EXPECT_FALSE(other.connect());
    EXPECT_FALSE(other.isConnected());
    SQLiteDatabase missing;
    missing.setDatabaseFile(tmp.filePath("nowhere.sqlite"));
    EXPECT_FALSE(missing.connect());
}

// A connection to a file knows that file by its identity, not by its name: other names of it
// (links) are it, and a file another program renamed onto its name is not.
TEST_F(SQLiteDatabaseTest, HoldsFileTellsTheOpenFileFromAnotherFileOfItsName) {
    const QString path = tmp.filePath("work.sqlite");
    {
        SQLiteDatabase maker;
        maker.setDatabaseFile(path);
        ASSERT_TRUE(maker.createDatabaseFile());
        EXPECT_TRUE(maker.holdsFile(path));
        maker.execute("CREATE TABLE t (a varchar)");
    }
    SQLiteDatabase file;
    file.setDatabaseFile(path);
    EXPECT_FALSE(file.holdsFile(path));  // not connected yet
    EXPECT_TRUE(file.fileIdentity().isEmpty());
    ASSERT_TRUE(file.connect());
    EXPECT_FALSE(file.fileIdentity().isEmpty());

    const QString hardLink = tmp.filePath("hard.sqlite");
    const QString symLink = tmp.filePath("soft.sqlite");
    const QString copy = tmp.filePath("copy.sqlite");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    ASSERT_TRUE(QFile::link(path, symLink));
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_TRUE(file.holdsFile(path));
    EXPECT_TRUE(file.holdsFile(hardLink));
    EXPECT_TRUE(file.holdsFile(symLink));
    EXPECT_FALSE(file.holdsFile(copy));
    EXPECT_FALSE(file.holdsFile(tmp.filePath("missing.sqlite")));
    EXPECT_FALSE(file.holdsFile(QString()));

    // Another program saves over the name: its new file is renamed onto it, the open file moved
    // away first.
    const QString moved = tmp.filePath("moved.sqlite");
    ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_FALSE(file.holdsFile(path));
    EXPECT_FALSE(file.holdsFile(symLink));  // the link names the new file now
    EXPECT_TRUE(file.holdsFile(moved));
    EXPECT_TRUE(file.holdsFile(hardLink));

    // A database in memory holds no file.
    ASSERT_TRUE(db->connect());
    EXPECT_TRUE(db->fileIdentity().isEmpty());
    EXPECT_FALSE(db->holdsFile(path));
}

// Another program moves, replaces or deletes the file a connection has open: SQLite then refuses
// every write ("attempt to write a readonly database"), and the message says what happened and
// how to go on. What the connection holds can still be read.
TEST_F(SQLiteDatabaseTest, AWriteIntoAFileAnotherProgramMovedAwaySaysWhatHappenedAndHowToGoOn) {
    const QString path = tmp.filePath("work.sqlite");
    const QString elsewhere = tmp.filePath("elsewhere.sqlite");
    const QString theirs = tmp.filePath("theirs.sqlite");
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"moved", [&] { return std::rename(QFile::encodeName(path).constData(), QFile::encodeName(elsewhere).constData()); }},
        {"replaced",
         [&] {
             QFile::copy(path, theirs);
             return std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData());
         }},
        {"deleted", [&] { return ::unlink(QFile::encodeName(path).constData()); }},
    };
    for (const auto& [what, moveAway] : cases) {
        SCOPED_TRACE(what);
        for (const QString& file : {path, elsewhere}) QFile::remove(file);
        {
            SQLiteDatabase maker;
            maker.setDatabaseFile(path);
            ASSERT_TRUE(maker.createDatabaseFile());
            ASSERT_TRUE(maker.execute("CREATE TABLE t (a varchar)").ok());
            ASSERT_TRUE(maker.execute("INSERT INTO t VALUES ('kept')").ok());
        }
        SQLiteDatabase file;
        file.setDatabaseFile(path);
        ASSERT_TRUE(file.connect());
        ASSERT_EQ(moveAway(), 0);

        const DbStatus written = file.execute("INSERT INTO t VALUES ('new')");
        EXPECT_FALSE(written.ok());
        const QString says =
            "the working database's file was moved, replaced or deleted by another program, so nothing more can be "
            "written into it (attempt to write a readonly database): Save Database keeps what it holds, and Load "
            "Database of the saved file goes on from there";
        EXPECT_EQ(written.errorMessage, says);
        EXPECT_EQ(file.errorMessage(), says);
        const SelectOutcome read = file.selectOutcome("SELECT a FROM t");
        ASSERT_TRUE(read.records) << read.errorMessage.toStdString();
        EXPECT_EQ(read.records->value(0, 0), "kept");
    }
}

// Every database file the program has open carries its shared hold for as long as it is open, so
// that the clean-up of interrupted saves' copies, which holds a copy exclusively before it removes
// it, leaves it alone; when the connection closes the hold goes with it. The hold is no lock of
// SQLite's: another connection, of this program or another, reads and writes the file as before.
TEST_F(SQLiteDatabaseTest, AnOpenDatabaseFileCarriesASharedHoldUntilItCloses) {
    const QString path = tmp.filePath("work.sqlite");
    const auto exclusiveLockTaken = [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        const bool taken = FileHold::holdExclusive(fd) == 0;
        ::close(fd);
        return taken;
    };
    {
        SQLiteDatabase maker;
        maker.setDatabaseFile(path);
        ASSERT_TRUE(maker.createDatabaseFile());
        ASSERT_TRUE(maker.execute("CREATE TABLE t (a varchar)").ok());
        EXPECT_FALSE(exclusiveLockTaken());
    }
    EXPECT_TRUE(exclusiveLockTaken());
    // Whether a write lock on the bytes from `start` on (to the end of the file when `length` is
    // 0) would meet another's lock, as another process's fcntl() locks would.
    const auto bytesLocked = [&](off_t start, off_t length) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        if (fd >= 0) ::close(fd);
        return locked;
    };
    {
        SQLiteDatabase file;
        file.setDatabaseFile(path);
        ASSERT_TRUE(file.connect());
        EXPECT_FALSE(exclusiveLockTaken());
        ASSERT_TRUE(file.execute("INSERT INTO t VALUES ('x')").ok());
        EXPECT_FALSE(exclusiveLockTaken());
        // The hold is a lock of one byte of the file, apart from the bytes SQLite locks (512 from
        // 1 GiB on): not a whole-file lock, which a network file system would turn into one that
        // keeps SQLite from locking those bytes.
        EXPECT_TRUE(bytesLocked(0, 0));
        EXPECT_FALSE(bytesLocked(0x40000000, 512));
        // Another connection writes beside it as ever.
        SQLiteDatabase other;
        other.setDatabaseFile(path);
        ASSERT_TRUE(other.connect());
        EXPECT_TRUE(other.execute("INSERT INTO t VALUES ('y')").ok()) << other.errorMessage().toStdString();
    }
    EXPECT_TRUE(exclusiveLockTaken());
}

TEST_F(SQLiteDatabaseTest, PreparedInsertBindsTextExactly) {
    ASSERT_TRUE(db->connect());
    db->execute("CREATE TABLE t (a varchar, b varchar)");
    auto st = db->prepare("INSERT INTO t (a,b) VALUES (?,?)");
    ASSERT_TRUE(st);
    st->bindText(1, "O'Brien");
    st->bindText(2, "  7 ");
    ASSERT_TRUE(st->stepAndReset().ok());
    auto rs = db->select("SELECT a, b, typeof(b) FROM t");
    EXPECT_EQ(rs->value(0, 0), "O'Brien");
    EXPECT_EQ(rs->value(0, 1), "  7 ");
    EXPECT_EQ(rs->value(0, 2), "text");
    EXPECT_FALSE(db->prepare("INSERT INTO t VALUES (?,?); DROP TABLE t"));
    EXPECT_TRUE(db->error());
}

TEST_F(SQLiteDatabaseTest, WorkerSelectAndUiStatementsRunTogether) {
    ASSERT_TRUE(db->connect());
    db->execute("CREATE TABLE n (v varchar)");
    db->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 20000) "
                "INSERT INTO n SELECT x FROM c");
    SelectOutcome worker;
    std::thread t([&] { worker = db->selectOutcome("SELECT v FROM n ORDER BY v"); });
    for (int i = 0; i < 200; ++i) {
        auto rs = db->tableList();
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->recordCount(), 1);
    }
    t.join();
    ASSERT_TRUE(worker.records);
    EXPECT_FALSE(worker.error);
    EXPECT_EQ(worker.records->recordCount(), 20000);
}

TEST_F(SQLiteDatabaseTest, InterruptStopsALongSelect) {
    ASSERT_TRUE(db->connect());
    // An interrupt reaches only a statement that is already running: it comes once the endless
    // select is seen under way.
    StatementRunning running(db->handle());
    SelectOutcome worker;
    std::thread t([&] {
        worker = db->selectOutcome("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");
    });
    EXPECT_TRUE(running.waitUntilSeen()) << "the select never ran";
    db->interrupt();
    t.join();
    EXPECT_TRUE(worker.error);
    EXPECT_EQ(worker.errorCode, SQLITE_INTERRUPT);
}

}  // namespace
