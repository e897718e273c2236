// Save Database and Load Database beside other programs, and other copies of this program, that
// have the file open: each in a process of its own (support/SqlitePeer.h), so that their locks and
// holds are another process's, as they are for a user.
#include "engine/DatabaseFiles.h"
#include "engine/ScratchCopy.h"

#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "support/HeldSQLiteWrite.h"
#include "support/UnixSocket.h"
#include "support/QtPrinters.h"
#include "support/SaveTargetTest.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"
#include "support/WorkingDatabase.h"

#include <QElapsedTimer>
#include <QThread>
#include <sqlite3.h>
#include <grp.h>
#include <optional>
#include <random>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

class DatabaseInUseTest : public SaveTargetTest {
protected:
    QStringList filesInProject() const { return QDir(project).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // A case of a table begins with an empty project folder, another program's database as the
    // target where the case has one, and no message.
    void startCase(bool existing) {
        for (const QString& name : filesInProject()) QFile::remove(QDir(project).filePath(name));
        if (existing) makeOldFile(target);
        host.messages.clear();
    }

    static QStringList oldRows(const QString& path) {
        QStringList values;
        for (const QStringList& row : rowsInFile(path, "old")) values << row.value(0);
        return values;
    }
    static QString integrityOf(const QString& path) {
        sqlite3* db = nullptr;
        QString result = "cannot open";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
            result = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                                    : QString::fromUtf8(sqlite3_errmsg(db));
        else if (db)
            result = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return result;
    }

};

struct InUseCase {
    const char* what;
    SqlitePeer::Kind kind;
    std::vector<const char*> opens;   // what the other program has run when the save comes
    std::vector<const char*> writes;  // what it runs after the refused save: its rows must land
    const char* says;                 // the reason, after the file's name
};

const char* const kOtherProgram = SaveRefusals::kLocked;
using SaveRefusals::kOtherCopy;

// A file another program or another copy of this one has in use is not replaced: its later
// writes would go into a file no name leads to any more. The save is refused before anything
// changes, the file stays byte for byte, and what the other program commits afterwards is in
// the file. Once it has quit, the save goes through.
TEST_F(DatabaseInUseTest, ASaveOntoAFileInUseIsRefusedAndTheOtherProgramsRowsLand) {
    const InUseCase cases[] = {
        {"another program writing (rollback mode)", SqlitePeer::Kind::Plain,
         {"BEGIN", "INSERT INTO old VALUES ('theirs')"}, {"COMMIT"}, kOtherProgram},
        {"another program reading", SqlitePeer::Kind::Plain,
         {"BEGIN", "SELECT count(*) FROM old"}, {"INSERT INTO old VALUES ('theirs')", "COMMIT"}, kOtherProgram},
        {"another copy idle in journal mode MEMORY", SqlitePeer::Kind::AnotherCopy,
         {"PRAGMA journal_mode=MEMORY", "SELECT count(*) FROM old"}, {"INSERT INTO old VALUES ('theirs')"}, kOtherCopy},
        {"another copy with a transaction open", SqlitePeer::Kind::AnotherCopy,
         {"BEGIN", "INSERT INTO old VALUES ('theirs')"}, {"COMMIT"}, kOtherCopy},
    };
    for (const InUseCase& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(target);
        makeOldFile(target);
        host.messages.clear();
        host.activity.clear();
        {
            SqlitePeer other(c.kind, target);
            for (const char* sql : c.opens) ASSERT_TRUE(other.ok(sql));
            const QByteArray before = readBytes(target);

            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
            EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + at + c.says});
            EXPECT_TRUE(host.activity.empty());
            EXPECT_EQ(readBytes(target), before);
            EXPECT_EQ(filesInProject().filter(".saving-"), QStringList());

            for (const char* sql : c.writes) EXPECT_TRUE(other.ok(sql));
        }
        EXPECT_EQ(oldRows(target), (QStringList{"before", "theirs"}));
        host.messages.clear();
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_EQ(rowsInFile(target, "sales").size(), 2u);
    }
}

// A transaction another program begins while the copy is being written is seen when the file is
// taken, just before the rename: the save is refused then, and that program's rows land. A reading
// transaction counts as much as a writing one: the file replaced under it, that program's next
// write would fail.
TEST_F(DatabaseInUseTest, ATransactionBegunWhileTheCopyIsWrittenStopsTheSave) {
    // A working database of several megabytes, copied a step at a time with a yield between steps.
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n WHERE i < 20000) SELECT i, randomblob(1000) AS b FROM n")
                    .ok());
    const struct {
        const char* what;
        std::vector<const char*> begins;  // while the copy is written
        std::vector<const char*> ends;    // after the refused save
    } cases[] = {
        {"writing", {"BEGIN", "INSERT INTO old VALUES ('theirs')"}, {"COMMIT"}},
        {"reading", {"BEGIN", "SELECT count(*) FROM old"}, {"INSERT INTO old VALUES ('theirs')", "COMMIT"}},
        // Its journal beside the file looks as one left over would: it belongs to the running
        // transaction all the same, and is never named as one to move away.
        {"writing a change that spills into its journal",
         {"PRAGMA cache_size=10", "BEGIN", "CREATE TABLE filler (b)",
          "INSERT INTO filler SELECT randomblob(1000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
          "FROM n WHERE i < 5000) SELECT i FROM n)",
          "INSERT INTO old VALUES ('theirs')"},
         {"COMMIT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(target);
        makeOldFile(target);
        host.messages.clear();
        SqlitePeer other(SqlitePeer::Kind::Plain, target);
        OnceTheCopyIsUnderWay during(session.yield, [&] {
            for (const char* sql : c.begins) EXPECT_TRUE(other.ok(sql));
        });
        ASSERT_TRUE(during.set());

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        const bool begun = during.end();
        ASSERT_TRUE(begun) << "the copy did not yield";
        EXPECT_EQ(host.messages,
                  QStringList{"Database was not saved: " + at +
                              " is in use by another program, which holds it locked (database is locked): end its "
                              "transaction or close the file there, then save again."});
        EXPECT_EQ(filesInProject().filter(".saving-"), QStringList());
        for (const char* sql : c.ends) EXPECT_TRUE(other.ok(sql));
        other.quit();
        EXPECT_EQ(oldRows(target), (QStringList{"before", "theirs"}));
    }
}

// The locks are asked whatever the file holds. A program making a new database holds its lock
// while the file is still empty, or while its first page is still zeros (its cache spilled into
// the file, its journal live); a program whose large change spilled into its journal holds it too.
// Each is a program at work: the save is refused as the file being in use (never as something
// left over to move away), the file and its journal stay as they are, and that program's commit
// lands in the file.
TEST_F(DatabaseInUseTest, ASaveAsksTheLocksWhateverTheFileHolds) {
    const char* const spill = "INSERT INTO filler SELECT randomblob(1000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                              "UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT i FROM n)";
    enum class Looks { Empty, NoDatabaseYet, DatabaseWithLiveJournal };
    const struct {
        const char* what;
        bool existing;  // a database with table "old" is there before the other program opens it
        std::vector<const char*> opens;
        Looks looks;  // what the file is when the save comes
    } cases[] = {
        {"a new database filled in a write transaction", false,
         {"BEGIN IMMEDIATE", "CREATE TABLE old (v)", "INSERT INTO old VALUES ('before')",
          "INSERT INTO old VALUES ('theirs')"},
         Looks::Empty},
        {"a new database filled in one large transaction", false,
         {"PRAGMA cache_size=10", "BEGIN", "CREATE TABLE old (v)", "INSERT INTO old VALUES ('before')",
          "CREATE TABLE filler (b)", spill, "INSERT INTO old VALUES ('theirs')"},
         Looks::NoDatabaseYet},
        {"a large change spilled into its journal", true,
         {"PRAGMA cache_size=10", "BEGIN", "CREATE TABLE filler (b)", spill, "INSERT INTO old VALUES ('theirs')"},
         Looks::DatabaseWithLiveJournal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startCase(c.existing);
        {
            SqlitePeer other(SqlitePeer::Kind::Plain, target);
            for (const char* sql : c.opens) ASSERT_TRUE(other.ok(sql));
            const QByteArray before = readBytes(target);
            const QByteArray journal = readBytes(target + "-journal");
            switch (c.looks) {
            case Looks::Empty:
                ASSERT_EQ(before.size(), 0);
                break;
            case Looks::NoDatabaseYet:
                ASSERT_GT(before.size(), 1000000);
                ASSERT_FALSE(before.startsWith("SQLite format 3"));
                ASSERT_FALSE(journal.isEmpty());
                ASSERT_NE(journal.at(0), '\0');
                break;
            case Looks::DatabaseWithLiveJournal:
                ASSERT_TRUE(before.startsWith("SQLite format 3"));
                ASSERT_FALSE(journal.isEmpty());
                ASSERT_NE(journal.at(0), '\0');
                break;
            }

            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
            EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + at + kOtherProgram});
            EXPECT_EQ(readBytes(target), before);
            EXPECT_EQ(readBytes(target + "-journal"), journal);
            EXPECT_EQ(filesInProject().filter(".saving-"), QStringList());

            EXPECT_TRUE(other.ok("COMMIT"));
        }
        EXPECT_EQ(oldRows(target), (QStringList{"before", "theirs"}));
        EXPECT_EQ(integrityOf(target), "ok");
    }
}

// A new database whose filling program was killed in the middle of its one large transaction: its
// first page is still zeros, and the journal beside it undoes the transaction. No lock is held: the
// journal is that file's own, left over, and it is settled as SQLite settles it (rolled back as
// the file is opened), and the file replaced.
TEST_F(DatabaseInUseTest, ANewDatabaseWhoseFillingProgramWasKilledIsSettledAndReplaced) {
    {
        SqlitePeer filler(SqlitePeer::Kind::Plain, target);
        for (const char* sql : {"PRAGMA cache_size=10", "BEGIN", "CREATE TABLE old (v)", "CREATE TABLE filler (b)",
                                "INSERT INTO filler SELECT randomblob(1000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                                "UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT i FROM n)"})
            ASSERT_TRUE(filler.ok(sql));
        filler.kill();
    }
    const QByteArray file = readBytes(target);
    ASSERT_GT(file.size(), 1000000);
    ASSERT_EQ(file.left(100), QByteArray(100, '\0'));
    const QByteArray journal = readBytes(target + "-journal");
    ASSERT_FALSE(journal.isEmpty());
    ASSERT_NE(journal.at(0), '\0');

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
    EXPECT_EQ(integrityOf(target), "ok");
    EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
}

// A large write-ahead log left beside the file (its writer ended without a checkpoint) is settled
// beside the window's thread: the window keeps painting while SQLite copies the log into the old
// file (it has the log's shared memory open meanwhile), and every yield runs on the window's thread.
TEST_F(DatabaseInUseTest, TheWindowPaintsWhileALargeLeftLogIsSettled) {
    const QString writerFile = QDir(project).filePath("writer.sqlite");
    {
        OtherConnection writer(writerFile);
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0",
                                "CREATE TABLE old AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 40000) SELECT i, randomblob(1000) AS b FROM n"})
            ASSERT_TRUE(writer.run(sql));
        for (const QString& end : {QString(), QStringLiteral("-wal")})
            ASSERT_TRUE(QFile::copy(writerFile + end, target + end));
    }
    for (const char* end : {"", "-wal", "-shm"}) QFile::remove(writerFile + end);
    ASSERT_GT(QFileInfo(target + "-wal").size(), 30000000);
    ASSERT_FALSE(QFileInfo::exists(target + "-shm"));

    QThread* const window = QThread::currentThread();
    int yieldsWhileSettling = 0;
    int yieldsElsewhere = 0;
    // The settle's first write into the file (the log copied into it) goes on only once the window
    // has yielded while the log's shared memory is open.
    const QString file = QFileInfo(target).canonicalFilePath();
    HeldSQLiteWrite settling([&](const QString& path) { return path == file; });
    ASSERT_TRUE(settling.set());
    session.yield.setStep([&] {
        if (QThread::currentThread() != window) ++yieldsElsewhere;
        else if (QFileInfo::exists(target + "-shm")) {
            ++yieldsWhileSettling;
            settling.letGo();
        }
    });
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    session.yield.setStep({});
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_GE(yieldsWhileSettling, 1);
    EXPECT_EQ(yieldsElsewhere, 0);
    EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
    EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
}

// Two copies of the program save onto one file at the same moment, both users having chosen it as
// it was: a file whose header says write-ahead-log mode (another tool wrote it and closed it;
// nothing lies beside it). Taking it out of that mode makes a log and its shared memory beside it
// for a moment: that is the other copy's settle, not another program, and the later save waits for
// it. The earlier save then has replaced the file the later one's user chose: the later save is
// refused, saying so, and each copy keeps its database. Round after round, the file is the earlier
// one's database, whole, with nothing left beside it.
TEST_F(DatabaseInUseTest, OfTwoCopiesSavingOntoAFileInWalModeAtOnceTheLaterIsRefusedAndBothKeepTheirDatabases) {
    const QString firstFile = QDir(project).filePath("First.sqlite");
    const QString secondFile = QDir(project).filePath("Second.sqlite");
    for (const auto& [file, table] : {std::pair{firstFile, "first"}, std::pair{secondFile, "second"}}) {
        OtherConnection maker(file);
        ASSERT_TRUE(maker.run((QByteArray("CREATE TABLE ") + table + " AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                                                     "SELECT i + 1 FROM n WHERE i < 2000) SELECT i, "
                                                                     "randomblob(100) AS b FROM n")
                                  .constData()));
    }
    SqlitePeer first(SqlitePeer::Kind::AnotherCopy, firstFile);
    SqlitePeer second(SqlitePeer::Kind::AnotherCopy, secondFile);
    const QString refused = "error Database was not saved: " + at +
                            " was replaced by another file after it was chosen: that file was left as it is. Save "
                            "again to replace it, or save under another name.";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const char* end : {"", "-wal", "-shm", "-journal"}) QFile::remove(target + end);
        makeOldFile(target, "WAL");
        ASSERT_EQ(filesInProject(), (QStringList{"First.sqlite", "Second.sqlite", "T.sqlite"}));
        ASSERT_TRUE(first.ok("choose " + target));
        ASSERT_TRUE(second.ok("choose " + target));

        first.send("save-chosen");
        second.send("save-chosen");
        const QString firstSaid = first.answer();
        const QString secondSaid = second.answer();

        const bool firstEarlier = firstSaid == "ok Save completed";
        EXPECT_EQ(firstEarlier ? secondSaid : firstSaid, refused);
        EXPECT_EQ(firstEarlier ? firstSaid : secondSaid, "ok Save completed");
        EXPECT_EQ(filesInProject(), (QStringList{"First.sqlite", "Second.sqlite", "T.sqlite"}));
        EXPECT_EQ(tablesInFile(target), QStringList{firstEarlier ? "first" : "second"});
        EXPECT_EQ(integrityOf(target), "ok");
        for (SqlitePeer* copy : {&first, &second})
            EXPECT_EQ(copy->run(copy == &first ? "SELECT count(*) FROM first" : "SELECT count(*) FROM second"), "ok 2000");
    }
}

// A file the user may not write (mode 0444, their own) is not replaced behind its protection: the
// save is refused before anything is copied, naming the file and why, as Save Query refuses one.
TEST_F(DatabaseInUseTest, ASaveOntoAReadOnlyFileIsRefusedBeforeAnythingChanges) {
    makeOldFile(target);
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));
    if (::access(QFile::encodeName(target).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user may write read-only files";
    const QByteArray before = readBytes(target);

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
    EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + at +
                                         " is read-only: make it writable, or save under another name."});
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(readBytes(target), before);
    EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// A running transaction that ends within a moment is waited for, the window painting meanwhile.
TEST_F(DatabaseInUseTest, ATransactionThatEndsWithinAMomentIsWaitedFor) {
    makeOldFile(target);
    SqlitePeer other(SqlitePeer::Kind::Plain, target);
    ASSERT_TRUE(other.ok("BEGIN"));
    ASSERT_TRUE(other.ok("INSERT INTO old VALUES ('theirs')"));
    int yields = 0;
    session.yield.setStep([&] {
        if (++yields == 2) {
            EXPECT_TRUE(other.ok("COMMIT"));
        }
    });
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_GE(yields, 2);
    other.quit();
    EXPECT_EQ(rowsInFile(target, "sales").size(), 2u);
}

// A program that opened a file in write-ahead-log mode but has not read it yet holds no lock. The
// save takes the old file out of that mode, so that program then finds it in rollback mode and
// SQLite refuses its writes into the replaced file, instead of letting it write a log beside the
// saved file, which would leave that malformed for good.
TEST_F(DatabaseInUseTest, AProgramThatOpenedAWalFileButHasNotReadItCannotSpoilTheSavedFile) {
    makeOldFile(target, "WAL");
    ASSERT_EQ(filesInProject(), QStringList{"T.sqlite"});
    SqlitePeer other(SqlitePeer::Kind::Plain, target);

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_TRUE(other.run("INSERT INTO old VALUES ('late')").startsWith("error"));
    other.quit();

    EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
    EXPECT_EQ(integrityOf(target), "ok");
    EXPECT_EQ(rowsInFile(target, "sales"), (std::vector<QStringList>{{"1", "9.50"}, {"2", "12"}}));
}

// A program that has the replaced file open but holds no lock: one that opened a new file (SQLite
// made it, empty) and has not begun its first transaction, or one idle in journal mode MEMORY or
// OFF. After the save, its next write fails in that program with SQLite's error, whatever it
// writes (a small change, a large one that would spill into a journal, a change of journal mode to
// write-ahead log): nothing of it goes into a file no name leads to, and no journal or log of it
// lies beside the saved file, which a reader sees as saved meanwhile and afterwards.
TEST_F(DatabaseInUseTest, AProgramWithTheReplacedFileOpenAndNoLockCannotWriteIntoItNorBesideTheSavedFile) {
    const char* const spill = "INSERT INTO filler SELECT randomblob(1000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                              "UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT i FROM n)";
    const QByteArray spilled = QByteArray("PRAGMA cache_size=10; BEGIN; CREATE TABLE filler (b); ") + spill + "; COMMIT";
    const struct {
        const char* what;
        bool existing;                  // a database with table "old" is there before the program opens it
        std::vector<const char*> opens;  // what the program runs before the save
        QByteArray writes;               // what it runs after the save, in one go
    } cases[] = {
        {"a new empty file, then a change", false, {}, "CREATE TABLE mine (v); INSERT INTO mine VALUES ('theirs')"},
        {"a new empty file, then a transaction", false, {},
         "BEGIN; CREATE TABLE mine (v); INSERT INTO mine VALUES ('theirs'); COMMIT"},
        {"a new empty file, then a large transaction", false, {}, spilled},
        {"a new empty file, then write-ahead-log mode", false, {},
         "PRAGMA journal_mode=WAL; CREATE TABLE mine (v); INSERT INTO mine VALUES ('theirs')"},
        {"idle in journal mode MEMORY", true, {"PRAGMA journal_mode=MEMORY", "SELECT count(*) FROM old"},
         "INSERT INTO old VALUES ('theirs')"},
        {"idle in journal mode MEMORY, then write-ahead-log mode", true,
         {"PRAGMA journal_mode=MEMORY", "SELECT count(*) FROM old"},
         "PRAGMA journal_mode=WAL; INSERT INTO old VALUES ('theirs')"},
        {"idle in journal mode MEMORY, then a large transaction", true,
         {"PRAGMA journal_mode=MEMORY", "SELECT count(*) FROM old"}, spilled},
        {"idle in journal mode OFF", true, {"PRAGMA journal_mode=OFF", "SELECT count(*) FROM old"},
         "INSERT INTO old VALUES ('theirs')"},
    };
    const std::vector<QStringList> saved{{"1", "9.50"}, {"2", "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startCase(c.existing);
        SqlitePeer other(SqlitePeer::Kind::Plain, target);
        for (const char* sql : c.opens) ASSERT_TRUE(other.ok(sql));
        if (!c.existing) {
            ASSERT_EQ(QFileInfo(target).size(), 0);
        }

        ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_TRUE(other.run(QString::fromUtf8(c.writes)).startsWith("error file is not a database"));
        // Meanwhile, with that program still running:
        EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
        EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
        EXPECT_EQ(rowsInFile(target, "sales"), saved);
        other.quit();
        EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
        EXPECT_EQ(integrityOf(target), "ok");
        EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
        EXPECT_EQ(rowsInFile(target, "sales"), saved);
    }
}

// A file that has another name too (a hard link) is not replaced: a program that has it open under
// either name would reach the saved file (its journal or log is named after the replaced name, so
// it lies beside the saved file), and the old file's header cannot be cleared without clearing the
// other name's too. The save is refused before anything changes, saying how to go on, whether the
// other name was there when the save began or was made while the copy was written; both names
// read the old database byte for byte. The working database's own file, saved onto through
// another name of it, is the very file: its commit is the save, and nothing is lost.
TEST_F(DatabaseInUseTest, AFileWithAnotherNameIsRefusedBeforeAnythingChanges) {
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n WHERE i < 20000) SELECT i, randomblob(1000) AS b FROM n")
                    .ok());
    const QString otherName = QDir(project).filePath("Other.sqlite");
    const auto linkTarget = [&] {
        return ::link(QFile::encodeName(target).constData(), QFile::encodeName(otherName).constData()) == 0;
    };
    for (const bool duringCopy : {false, true}) {
        SCOPED_TRACE(duringCopy ? "the other name made while the copy is written" : "the other name there before");
        startCase(true);
        host.activity.clear();
        QFile::remove(otherName);
        if (!duringCopy) {
            ASSERT_TRUE(linkTarget());
        }
        const QByteArray before = readBytes(target);
        OnceTheCopyIsUnderWay during(session.yield, [&] {
            if (duringCopy) {
                EXPECT_TRUE(linkTarget());
            }
        });
        ASSERT_TRUE(during.set());

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        const bool copying = during.end();
        // Refused before the copy when the other name was there.
        EXPECT_EQ(copying, duringCopy);
        EXPECT_EQ(host.messages,
                  QStringList{"Database was not saved: " + at +
                              " has another name too (a hard link): a program that has it open under either name "
                              "could write into the saved file. Save under another name, or remove the other name "
                              "first."});
        EXPECT_TRUE(host.activity.empty());
        EXPECT_EQ(readBytes(target), before);
        EXPECT_EQ(readBytes(otherName), before);
        EXPECT_EQ(oldRows(otherName), QStringList{"before"});
        EXPECT_EQ(filesInProject(), (QStringList{"Other.sqlite", "T.sqlite"}));
    }

    // Another name of the working database's own file.
    startCase(false);
    QFile::remove(otherName);
    const QString work = QDir(project).filePath("Work.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, work), CommandOutcome::Done);
    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, work), CommandOutcome::Done);
    ASSERT_EQ(::link(QFile::encodeName(work).constData(), QFile::encodeName(otherName).constData()), 0);
    ASSERT_TRUE(session.MyDataBase->execute("BEGIN").ok());
    ASSERT_TRUE(session.MyDataBase->execute("INSERT INTO sales VALUES ('3', '1')").ok());
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, otherName), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    for (const QString& name : {work, otherName})
        EXPECT_EQ(rowsInFile(name, "sales"), (std::vector<QStringList>{{"1", "9.50"}, {"2", "12"}, {"3", "1"}}));
}

// A copy of the program killed at any moment of its save (here another copy, killed at random
// moments from its start to its end, half of them in the last fifth, where the file is taken, an
// empty one given its first page, the copy put in place and the replaced file's header cleared)
// leaves every file whole, whatever was at the target: a database (the old one or the saved one,
// never a mix), one with another name too (a hard link, which is not replaced: both names read the
// old database byte for byte), an empty file (empty, or an empty database of one page, or the saved
// one), nothing (nothing, or the saved one), or another program's database renamed onto the name
// after the user chose it (never replaced: it stays byte for byte). Every few rounds a save of this
// copy into the folder cleans up: what the killed saves left under a scratch copy's name (a copy, a
// file a save replaced) goes, and nothing else does.
TEST_F(DatabaseInUseTest, ASaveKilledAtAnyMomentLeavesEveryFileWhole) {
    const QString saverFile = QDir(project).filePath("Saver.sqlite");
    {
        OtherConnection maker(saverFile);
        ASSERT_TRUE(maker.run("CREATE TABLE saved AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 20000) SELECT i, randomblob(100) AS b FROM n"));
    }
    const QString otherName = QDir(project).filePath("Other.sqlite");
    const QString theirs = QDir(project).filePath("Theirs.sqlite");
    const QString next = QDir(project).filePath("Next.sqlite");
    enum class Target { Database, Linked, Empty, None, ReplacedAfterChoice };
    const auto freshTarget = [&](Target kind) {
        for (const QString& name : {target, otherName, theirs}) QFile::remove(name);
        if (kind == Target::Database || kind == Target::Linked || kind == Target::ReplacedAfterChoice)
            makeOldFile(target);
        if (kind == Target::Empty) {
            ASSERT_FALSE(writeFile("Ostrel Projects/Sales/T.sqlite", QByteArray()).isEmpty());
        }
        if (kind == Target::Linked) {
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(otherName).constData()), 0);
        }
        if (kind == Target::ReplacedAfterChoice) {
            OtherConnection maker(theirs);
            ASSERT_TRUE(maker.run("CREATE TABLE theirs (v); INSERT INTO theirs VALUES ('theirs')"));
        }
    };
    // How long a whole save takes here, so that the kills fall across all of it.
    freshTarget(Target::Database);
    QElapsedTimer clock;
    {
        SqlitePeer saver(SqlitePeer::Kind::AnotherCopy, saverFile);
        clock.start();
        saver.send("save " + target);
        ASSERT_EQ(saver.answer(), "ok Save completed");
    }
    const qint64 saveMicroseconds = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);
    std::mt19937 random(51);
    const Target kinds[] = {Target::Database, Target::Linked, Target::Empty, Target::None, Target::ReplacedAfterChoice};
    for (int round = 0; round < 60; ++round) {
        const Target kind = kinds[round % 5];
        const bool late = (round / 5) % 2 == 1;
        const qint64 killAfter =
            std::uniform_int_distribution<qint64>(late ? saveMicroseconds * 4 / 5 : 0, saveMicroseconds)(random);
        SCOPED_TRACE(QString("round %1, target %2, killed after %3 us")
                         .arg(round)
                         .arg(int(kind))
                         .arg(killAfter)
                         .toStdString());
        freshTarget(kind);
        SqlitePeer saver(SqlitePeer::Kind::AnotherCopy, saverFile);
        ASSERT_TRUE(saver.ok("choose " + target));
        // Another program renames its database onto the name once the user has chosen it.
        if (kind == Target::ReplacedAfterChoice) {
            ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(target).constData()), 0);
        }
        const QByteArray old = readBytes(target);
        saver.send("save-chosen");
        std::this_thread::sleep_for(std::chrono::microseconds(killAfter));
        saver.kill();

        // Nothing is there where nothing was, unless it is the saved file.
        const QStringList tables =
            kind == Target::None && !QFileInfo::exists(target) ? QStringList{"none"} : tablesInFile(target);
        if (tables == QStringList{"saved"}) {
            EXPECT_NE(kind, Target::Linked);
            EXPECT_NE(kind, Target::ReplacedAfterChoice);
            EXPECT_EQ(integrityOf(target), "ok");
        } else if (kind == Target::None) {
            EXPECT_EQ(tables, QStringList{"none"});
        } else if (kind == Target::Empty) {
            EXPECT_EQ(tables, QStringList());
            EXPECT_EQ(integrityOf(target), "ok");
        } else {
            EXPECT_EQ(readBytes(target), old);
            EXPECT_EQ(integrityOf(target), "ok");
        }
        if (kind == Target::Linked) {
            EXPECT_EQ(readBytes(otherName), old);
            EXPECT_EQ(integrityOf(otherName), "ok");
        }
        for (const char* end : {"-journal", "-wal"}) EXPECT_FALSE(QFileInfo::exists(target + end)) << end;
        // What the killed saves left under a scratch copy's name, and nothing else, goes with the
        // next save's clean-up.
        if (round % 3 == 2) {
            host.messages.clear();
            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, next), CommandOutcome::Done);
            QStringList expected{"Next.sqlite", "Saver.sqlite"};
            if (QFileInfo::exists(target)) expected << "T.sqlite";
            if (kind == Target::Linked) expected << "Other.sqlite";
            expected.sort();
            EXPECT_EQ(filesInProject(), expected);
            if (QFileInfo::exists(target)) {
                EXPECT_EQ(integrityOf(target), "ok");
            }
        }
    }
}

// What appears where the save found no file, while the copy is written, was never offered to the
// user: whatever it is (another program's database, committed or still being filled, a FIFO, a
// socket, a device), the save is refused, saying so, and it is left as it is: the database keeps the
// other program's table, and the other names keep their kinds.
TEST_F(DatabaseInUseTest, WhatIsMadeWhereThereWasNoFileWhileTheCopyIsWrittenIsNeverReplaced) {
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n WHERE i < 20000) SELECT i, randomblob(1000) AS b FROM n")
                    .ok());
    enum class Made { Committed, InTransaction, Fifo, Socket, Device };
    const struct {
        const char* what;
        Made made;
    } cases[] = {
        {"another program's database, committed", Made::Committed},
        {"another program's database, still in its transaction", Made::InTransaction},
        {"a FIFO", Made::Fifo},
        {"a socket", Made::Socket},
        {"a character device", Made::Device},
    };
    const QByteArray name = QFile::encodeName(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.made == Made::Device && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] a character device needs an administrator to make it\n";
            continue;
        }
        startCase(false);
        std::optional<SqlitePeer> other;
        std::optional<UnixSocket> socket;
        OnceTheCopyIsUnderWay during(session.yield, [&] {
            switch (c.made) {
            case Made::Committed:
            case Made::InTransaction:
                other.emplace(SqlitePeer::Kind::Plain, target);
                ASSERT_TRUE(other->ok("BEGIN IMMEDIATE"));
                ASSERT_TRUE(other->ok("CREATE TABLE theirs (v)"));
                ASSERT_TRUE(other->ok("INSERT INTO theirs VALUES ('theirs')"));
                if (c.made == Made::Committed) {
                    ASSERT_TRUE(other->ok("COMMIT"));
                    other->quit();
                }
                break;
            case Made::Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); break;
            case Made::Socket: ASSERT_TRUE(socket.emplace(target).made()); break;
            case Made::Device: ASSERT_EQ(::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)), 0); break;
            }
        });
        ASSERT_TRUE(during.set());

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        const bool made = during.end();
        ASSERT_TRUE(made) << "the copy did not yield";
        EXPECT_EQ(host.messages,
                  QStringList{"Database was not saved: " + at +
                              " was made after it was chosen, where there was no file of that name then: it was left "
                              "as it is. Save again to replace it, or save under another name."});
        EXPECT_EQ(filesInProject().filter(".saving-"), QStringList());
        struct stat status {};
        ASSERT_EQ(::lstat(name.constData(), &status), 0);
        switch (c.made) {
        case Made::Committed:
        case Made::InTransaction:
            if (c.made == Made::InTransaction) {
                EXPECT_TRUE(other->ok("COMMIT"));
                other->quit();
            }
            EXPECT_EQ(tablesInFile(target), QStringList{"theirs"});
            EXPECT_EQ(rowsInFile(target, "theirs"), std::vector<QStringList>{{"theirs"}});
            break;
        case Made::Fifo: EXPECT_TRUE(S_ISFIFO(status.st_mode)); break;
        case Made::Socket: EXPECT_TRUE(S_ISSOCK(status.st_mode)); break;
        case Made::Device: EXPECT_TRUE(S_ISCHR(status.st_mode)); break;
        }
        socket.reset();
        QFile::remove(target);
    }
}

// Only a regular file is ever replaced or written: what the save opens to take the file is looked
// at again on its descriptor. A database that was there when the save began and is replaced, while
// the copy is written, by a FIFO or a device is refused, saying what it is, and left as it is:
// nothing is written into it and it keeps its name.
TEST_F(DatabaseInUseTest, WhatIsNoRegularFileWhenTheFileIsTakenIsNeitherReplacedNorWritten) {
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n WHERE i < 20000) SELECT i, randomblob(1000) AS b FROM n")
                    .ok());
    const struct {
        const char* what;
        mode_t kind;
        const char* says;
    } cases[] = {
        {"a FIFO", S_IFIFO, " is not a regular file (a FIFO): only a regular file is replaced. Save under another name."},
        {"a character device", S_IFCHR,
         " is not a regular file (a character device): only a regular file is replaced. Save under another name."},
    };
    const QByteArray name = QFile::encodeName(target);
    const QByteArray made = QFile::encodeName(QDir(project).filePath("made"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind == S_IFCHR && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] a character device needs an administrator to make it\n";
            continue;
        }
        startCase(true);
        OnceTheCopyIsUnderWay during(session.yield, [&] {
            ASSERT_EQ(::mknod(made.constData(), c.kind | 0600, c.kind == S_IFCHR ? makedev(1, 3) : 0), 0);
            ASSERT_EQ(::rename(made.constData(), name.constData()), 0);
        });
        ASSERT_TRUE(during.set());

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        const bool replaced = during.end();
        ASSERT_TRUE(replaced) << "the copy did not yield";
        EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + at + c.says});
        struct stat status {};
        ASSERT_EQ(::lstat(name.constData(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(filesInProject().filter(".saving-"), QStringList());
        QFile::remove(target);
    }
}

// A file attached to the working database in the query editor is the working database's too: a
// save onto it is refused with the way on, and nothing calls it another program.
TEST_F(DatabaseInUseTest, ASaveOntoAFileTheWorkingDatabaseHasAttachedIsRefused) {
    makeOldFile(target);
    SQLiteDatabase& working = *session.MyDataBase;
    ASSERT_TRUE(working.execute("ATTACH '" + QString(target).replace("'", "''") + "' AS o").ok());
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
    EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + at +
                                         " is attached to the working database as \"o\": DETACH it in the query "
                                         "editor, then save again."});
    EXPECT_EQ(oldRows(target), QStringList{"before"});
    ASSERT_TRUE(working.execute("DETACH o").ok());
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
}

// The database in memory is opened by SQLite's name for one, not with the flag that would keep
// every attached database in memory too: a file attached in the query editor is that file, and
// VACUUM INTO writes the file it names. The files are read afterwards with the plain SQLite API.
TEST_F(DatabaseInUseTest, AttachAndVacuumIntoFromTheDatabaseInMemoryReachTheirFiles) {
    const QString attached = QDir(project).filePath("O.sqlite");
    {
        OtherConnection other(attached);
        ASSERT_TRUE(other.run("CREATE TABLE keep (v); INSERT INTO keep VALUES ('kept')"));
    }
    const QString vacuumed = QDir(project).filePath("V.sqlite");
    const auto quoted = [](QString path) { return "'" + path.replace("'", "''") + "'"; };
    SQLiteDatabase& working = *session.MyDataBase;
    ASSERT_TRUE(working.execute("ATTACH " + quoted(attached) + " AS o").ok());
    const auto kept = working.select("SELECT v FROM o.keep");
    ASSERT_TRUE(kept) << working.errorMessage().toStdString();
    EXPECT_EQ(kept->value(0, 0), "kept");
    ASSERT_TRUE(working.execute("CREATE TABLE o.copied AS SELECT * FROM sales").ok());
    ASSERT_TRUE(working.execute("DETACH o").ok());
    ASSERT_TRUE(working.execute("VACUUM INTO " + quoted(vacuumed)).ok()) << working.errorMessage().toStdString();

    EXPECT_EQ(rowsInFile(attached, "copied"), (std::vector<QStringList>{{"1", "9.50"}, {"2", "12"}}));
    EXPECT_EQ(rowsInFile(attached, "keep"), std::vector<QStringList>{{"kept"}});
    EXPECT_EQ(rowsInFile(vacuumed, "sales"), (std::vector<QStringList>{{"1", "9.50"}, {"2", "12"}}));
}

// What lies beside a database is looked at beside the file SQLite opens, the file a link names, on
// both roads; a journal, log or shared memory that is a symbolic link (SQLite does not follow one),
// or a log or shared memory with a second name (SQLite would write into that file), is refused
// with that reason, and nothing new is left beside the file.
TEST_F(DatabaseInUseTest, WhatLiesBesideTheFileALinkNamesIsLookedAtAndLinksThereAreRefused) {
    const QString realFolder = QDir(project).filePath("real");
    ASSERT_TRUE(QDir().mkpath(realFolder));
    const QString real = QDir(realFolder).filePath("T.sqlite");
    makeOldFile(real);
    const QString link = QDir(project).filePath("L.sqlite");
    ASSERT_TRUE(QFile::link("real/T.sqlite", link));
    const QString mine = writeFile("mine.txt", "the user's own file");
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;

    enum class Beside { Fifo, SymbolicLink, HardLink };
    const struct {
        const char* suffix;
        Beside kind;
        const char* says;
    } cases[] = {
        {"-journal", Beside::Fifo, " is not a regular file (a FIFO)"},
        {"-wal", Beside::Fifo, " is not a regular file (a FIFO)"},
        {"-journal", Beside::SymbolicLink, " is a symbolic link, which SQLite does not follow: move it away"},
        {"-wal", Beside::SymbolicLink, " is a symbolic link, which SQLite does not follow: move it away"},
        {"-shm", Beside::SymbolicLink, " is a symbolic link, which SQLite does not follow: move it away"},
        {"-wal", Beside::HardLink,
         " has another name too (a hard link), and SQLite would write into that file: move it away"},
        {"-shm", Beside::HardLink,
         " has another name too (a hard link), and SQLite would write into that file: move it away"},
    };
    for (const auto& c : cases) {
        const QString beside = real + c.suffix;
        SCOPED_TRACE(beside.toStdString() + (c.kind == Beside::Fifo ? " FIFO" : c.kind == Beside::HardLink ? " hard link" : " link"));
        std::optional<Fifo> pipe;
        if (c.kind == Beside::Fifo) {
            pipe.emplace(beside);
            ASSERT_TRUE(pipe->made());
        } else if (c.kind == Beside::SymbolicLink) {
            ASSERT_TRUE(QFile::link(mine, beside));
        } else {
            ASSERT_EQ(::link(QFile::encodeName(mine).constData(), QFile::encodeName(beside).constData()), 0);
        }
        const QStringList filesBefore = QDir(realFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, link), CommandOutcome::Failed);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, link), CommandOutcome::Failed);
        const QString says = QDir::toNativeSeparators(beside) + c.says;
        EXPECT_EQ(host.messages, (QStringList{"Not conencted: " + says, "Database was not saved: " + says}));
        EXPECT_EQ(session.MyDataBase, working);
        EXPECT_EQ(QDir(realFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), filesBefore);
        EXPECT_EQ(readBytes(mine), "the user's own file");
        pipe.reset();
        QFile::remove(beside);
        EXPECT_EQ(oldRows(real), QStringList{"before"});
        EXPECT_EQ(QDir(realFolder).entryList(QDir::Files | QDir::System), QStringList{"T.sqlite"});
    }
}

// A saved file keeps the group, and the owner, of the file it replaces where the system lets them
// be set: members of the group keep their access to a file shared with them. (An administrator
// may set both; a user may set a group of their own.)
TEST_F(DatabaseInUseTest, ASavedFileKeepsTheGroupAndOwnerOfTheFileItReplaces) {
    makeOldFile(target);
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        owner = 65534;  // nobody
        group = 65534;  // nogroup
    } else {
        std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        ::getgroups(static_cast<int>(groups.size()), groups.data());
        const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end()) GTEST_SKIP() << "the user belongs to no second group";
        group = *other;
    }
    const QByteArray name = QFile::encodeName(target);
    ASSERT_EQ(::chown(name.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(name.constData(), 0660), 0);

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    struct stat saved {};
    ASSERT_EQ(::stat(name.constData(), &saved), 0);
    EXPECT_EQ(saved.st_gid, group);
    EXPECT_EQ(saved.st_uid, owner);
    EXPECT_EQ(saved.st_mode & 0777, 0660u);
    EXPECT_EQ(rowsInFile(target, "sales").size(), 2u);
}

// Load Database of a file that the working connection's own change, not yet committed, holds
// locked (a large change in a file attached in the query editor) says so and how to go on: no
// other program is in it. The change stays the user's; once it is committed, the file loads.
TEST_F(DatabaseInUseTest, LoadDatabaseOfAFileTheProgramsOwnPendingChangeHoldsSaysSo) {
    const QString attached = QDir(project).filePath("O.sqlite");
    makeOldFile(attached);
    SQLiteDatabase& working = *session.MyDataBase;
    ASSERT_TRUE(working.execute("ATTACH '" + QString(attached).replace("'", "''") + "' AS o").ok());
    // A change larger than the cache: SQLite writes it into the file before the commit, and holds
    // the file exclusively meanwhile.
    ASSERT_TRUE(working.execute("PRAGMA o.cache_size=10").ok());
    ASSERT_TRUE(working.execute("BEGIN").ok());
    ASSERT_TRUE(working.execute("INSERT INTO o.old SELECT randomblob(1000) FROM sales, sales, sales, sales, sales, "
                                "sales, sales, sales, sales, sales").ok());
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;

    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, attached), CommandOutcome::Failed);
    EXPECT_EQ(host.messages, QStringList{"Not conencted: " + QDir::toNativeSeparators(attached) +
                                         " is held by a change of this program's own that is not yet committed (it is "
                                         "attached to the working database as \"o\"): commit or roll back in the query "
                                         "editor, then load it again."});
    EXPECT_EQ(session.MyDataBase, before);
    EXPECT_TRUE(working.inTransaction());
    ASSERT_TRUE(working.execute("COMMIT").ok());
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, attached), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Connected"});
}

// A file named as a left scratch copy's journal, whose copy is gone, that another copy of the
// program works in (the name must carry the check: unlikely, but a user may name a file anything)
// is held, and the clean-up of a save into its folder leaves it.
TEST_F(DatabaseInUseTest, AFileNamedAsALeftCopysJournalThatAnotherCopyWorksInStays) {
    const QString journalNamed = QDir(project).filePath(DatabaseFiles::ScratchCopyName("T.sqlite") + "-journal");
    makeOldFile(journalNamed);
    SqlitePeer otherCopy(SqlitePeer::Kind::AnotherCopy, journalNamed);
    ASSERT_TRUE(otherCopy.ok("SELECT count(*) FROM old"));

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_TRUE(QFileInfo::exists(journalNamed));
    EXPECT_TRUE(otherCopy.ok("INSERT INTO old VALUES ('theirs')"));
    otherCopy.quit();
    EXPECT_EQ(oldRows(journalNamed), (QStringList{"before", "theirs"}));

    // Once no copy holds it, it is a left file like any other, and goes.
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(journalNamed));
}

// A left scratch copy that another copy of the program has opened (to get its rows back) and is
// changing keeps its journal: a kill of that copy mid-change leaves the journal that rolls the
// change back, and the copy's rows are whole. So does one another copy of the program holds open
// while a plain SQLite program changes it: that program's journal carries no hold of its own, but
// it belongs to the held copy and stays with it.
TEST_F(DatabaseInUseTest, ALeftCopyAnotherCopyIsChangingKeepsItsJournal) {
    const QString left = QDir(project).filePath(DatabaseFiles::ScratchCopyName("T.sqlite"));
    for (const bool plainWriter : {false, true}) {
        SCOPED_TRACE(plainWriter ? "a plain program changes it, another copy holds it" : "another copy changes it");
        QFile::remove(left);
        QFile::remove(left + "-journal");
        makeOldFile(left);
        std::optional<SqlitePeer> holder;
        if (plainWriter) {
            holder.emplace(SqlitePeer::Kind::AnotherCopy, left);
            ASSERT_TRUE(holder->ok("SELECT count(*) FROM old"));
        }
        SqlitePeer writer(plainWriter ? SqlitePeer::Kind::Plain : SqlitePeer::Kind::AnotherCopy, left);
        ASSERT_TRUE(writer.ok("PRAGMA cache_size=10"));
        ASSERT_TRUE(writer.ok("BEGIN"));
        ASSERT_TRUE(writer.ok("UPDATE old SET v = 'changed'"));
        ASSERT_TRUE(writer.ok("INSERT INTO old SELECT randomblob(1000) FROM old, old, old, old, old, old, old, old"));
        ASSERT_TRUE(writer.ok("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                              "INSERT INTO old SELECT randomblob(1000) FROM n"));
        ASSERT_TRUE(QFileInfo::exists(left + "-journal"));

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_TRUE(QFileInfo::exists(left));
        EXPECT_TRUE(QFileInfo::exists(left + "-journal"));
        writer.kill();
        holder.reset();
        // The next connection that may write plays the journal back.
        EXPECT_TRUE(OtherConnection(left).run("SELECT count(*) FROM old"));
        EXPECT_EQ(oldRows(left), QStringList{"before"});
        EXPECT_EQ(integrityOf(left), "ok");
    }
}

// The name of a scratch copy is cut short, where the target's is long, on a character's edge,
// 4-byte characters (two UTF-16 units) included, wherever the cut falls.
TEST_F(DatabaseInUseTest, AScratchCopysNameIsCutOnACharactersEdge) {
    for (int ascii = 0; ascii < 4; ++ascii) {
        const QString target = QString(ascii, 'a') + QString("😀").repeated(62) + ".db";
        SCOPED_TRACE(ascii);
        ASSERT_LE(QFile::encodeName(target).size(), 255);
        const QString name = DatabaseFiles::ScratchCopyName(target);
        EXPECT_TRUE(name.isValidUtf16()) << name.toStdString();
        EXPECT_LE(QFile::encodeName(name + "-journal").size(), 255);
        EXPECT_EQ(QString::fromUtf8(QFile::encodeName(name)), name);
    }
}

}  // namespace
