// What a save holds while it renames its copy onto the file it replaces, seen from another program.
// Run with tests/preload preloaded (CTest does that): a rename waits while the file that
// OSTREL_RENAME_WAITS_WHILE names is there (tests/preload/RenameFaults.h), as on a busy disk or a
// hung network file system, so that a save can be held in its rename for as long as the other
// program needs to see what the save holds.
#include "engine/DatabaseFiles.h"

#include "support/EngineTest.h"
#include "support/QtPrinters.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"
#include "support/WorkingDatabase.h"

#include "engine/FileHold.h"

#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

using namespace testsupport;

namespace {

class SlowRenameTest : public EngineTest {
protected:
    void expectTheWriteRefused(SqlitePeer& other, const QString& target, const QString& waitCommand,
                               const QString& write);
};

// The file that holds back the renames of a process whose OSTREL_RENAME_WAITS_WHILE names it, for
// as long as it is there. It goes when the test lets go, and at the latest when this goes (made
// after the other programs, it goes before they are ended), so that none is left waiting.
class RenameHold {
public:
    explicit RenameHold(const QString& path) : path_(path) {
        QFile file(path_);
        made_ = file.open(QIODevice::WriteOnly) && file.write("held") == 4;
    }
    ~RenameHold() { letGo(); }
    RenameHold(const RenameHold&) = delete;
    RenameHold& operator=(const RenameHold&) = delete;

    bool made() const { return made_; }
    void letGo() const { QFile::remove(path_); }

private:
    QString path_;
    bool made_ = false;
};

// Asks `done` again in short pauses until it says yes: false only after two minutes, a bound that
// only ends a hung test.
template <class Done>
bool waitFor(Done done) {
    const QDeadlineTimer limit(120000);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QThread::usleep(500);
    }
    return true;
}

// Whether another process holds SQLite's pending lock on the file (a write lock on its pending
// byte, at 1 GiB): a connection holds it while it waits for the file's readers to end before it
// writes.
bool pendingLockHeld(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
    ::close(fd);
    return held;
}

// Saves onto `target` while `other`, which has it open, writes `write` the moment it sees the file
// taken. The save's rename waits while a file is there that the other program removes once its
// write has to wait for the lock (`waitCommand` says when). The save completes, and the other
// program's write is refused: it waited for the lock throughout, and nothing of it is in the file.
void SlowRenameTest::expectTheWriteRefused(SqlitePeer& other, const QString& target, const QString& waitCommand,
                                           const QString& write) {
    const QString held = tmp.filePath("rename-held");
    const RenameHold hold(held);
    ASSERT_TRUE(hold.made());
    ASSERT_TRUE(other.ok(waitCommand + " " + held));
    other.send("write-when-locked " + write);
    qputenv("OSTREL_RENAME_WAITS_WHILE", QFile::encodeName(held));
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    qunsetenv("OSTREL_RENAME_WAITS_WHILE");
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    const QString said = other.answer();
    EXPECT_NE(said, "error never locked") << "the save did not hold the file locked while it renamed its copy";
    EXPECT_TRUE(said.startsWith("error")) << "the other program's write went into the replaced file: "
                                          << said.toStdString();
    other.quit();
    EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
}

// From the moment a save takes the file it replaces until its copy has been renamed onto it, the
// save holds SQLite's exclusive lock on the old file. Another program that writes the moment it
// sees the file taken must wait for the rename, after which SQLite refuses its write into the
// replaced file: were the lock let go earlier, its write would be committed into a file no name
// leads to any more, and lost although that program was told it was committed.
TEST_F(SlowRenameTest, AWriteTheMomentTheFileIsTakenWaitsForTheRenameAndIsRefused) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"sales", {"id", "amount"}, {{"1", "9.50"}, {"2", "12"}}}});
    const QString target = QDir(project).filePath("T.sqlite");
    {
        OtherConnection maker(target);
        ASSERT_TRUE(maker.run("CREATE TABLE old (v); INSERT INTO old VALUES ('before')"));
    }
    SqlitePeer other(SqlitePeer::Kind::Plain, target);
    ASSERT_TRUE(other.ok("SELECT count(*) FROM old"));
    expectTheWriteRefused(other, target, "remove-when-waiting", "INSERT INTO old VALUES ('late')");
}

// The same for an empty file, which the save gives the first page of an empty database under its
// exclusive lock before the rename: that page's commit keeps the lock (the take's connection holds
// the file in exclusive locking mode). Another program that has the empty file open and writes the
// moment it sees the file taken tries again after that commit, and still waits for the rename,
// after which SQLite refuses its write: were the lock let go with the commit, its write would be
// committed into the file just before the rename, and lost although that program was told it was
// committed.
TEST_F(SlowRenameTest, AWriteIntoAnEmptyFileTheMomentItIsTakenWaitsForTheRenameAndIsRefused) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"sales", {"id", "amount"}, {{"1", "9.50"}, {"2", "12"}}}});
    const QString target = QDir(project).filePath("T.sqlite");
    SqlitePeer other(SqlitePeer::Kind::Plain, target);  // SQLite makes the file, empty
    ASSERT_EQ(QFileInfo(target).size(), 0);
    // The other program's write waits with the first page there.
    expectTheWriteRefused(other, target, "remove-when-waiting-on-a-page",
                          "CREATE TABLE mine (v); INSERT INTO mine VALUES ('late')");
}

// Two copies of the program save onto one file while a third program reads it. Copy A has
// checked the file and is writing its copy when the third program begins a read; A then takes the
// file, holds it, and waits for that read to end before its rename, which hangs a while. Copy B
// saves onto the file meanwhile (its user chose it as it was): it waits for A's save to let go,
// however long A's own wait and rename take together (longer than a wait for a transaction). A
// completes; the file is then not the one B's user chose, and B is refused, saying so.
TEST_F(SlowRenameTest, ACopyWaitsForAnotherCopysSaveThatWaitsForAThirdProgramAndIsThenRefused) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"sales", {"id", "amount"}, {{"1", "9.50"}, {"2", "12"}}}});
    const QString target = QDir(project).filePath("T.sqlite");
    const QString firstFile = QDir(project).filePath("First.sqlite");
    const QString secondFile = QDir(project).filePath("Second.sqlite");
    {
        OtherConnection maker(target);
        ASSERT_TRUE(maker.run("CREATE TABLE old (v); INSERT INTO old VALUES ('before')"));
    }
    for (const auto& [file, table] : {std::pair{firstFile, "first"}, std::pair{secondFile, "second"}}) {
        OtherConnection maker(file);
        ASSERT_TRUE(maker.run((QByteArray("CREATE TABLE ") + table +
                               " AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                               "SELECT i, randomblob(1000) AS b FROM n")
                                  .constData()));
    }
    // A's renames wait while this file is there (it takes that from its environment).
    const QString held = tmp.filePath("rename-held");
    qputenv("OSTREL_RENAME_WAITS_WHILE", QFile::encodeName(held));
    SqlitePeer first(SqlitePeer::Kind::AnotherCopy, firstFile);
    qunsetenv("OSTREL_RENAME_WAITS_WHILE");
    SqlitePeer second(SqlitePeer::Kind::AnotherCopy, secondFile);
    SqlitePeer reader(SqlitePeer::Kind::Plain, target);
    const RenameHold hold(held);
    ASSERT_TRUE(hold.made());

    // A's check has found the file free, and A writes its copy (stopped there until the read has
    // begun).
    first.send("save-pausing-in-copy " + target);
    ASSERT_EQ(first.answer(), "copying");
    ASSERT_TRUE(reader.ok("BEGIN"));
    ASSERT_TRUE(reader.ok("SELECT count(*) FROM old"));
    first.send("go on");
    // A has taken the file and waits for the read to end (SQLite's pending lock says so).
    ASSERT_TRUE(waitFor([&] { return pendingLockHeld(target); })) << "A never waited for the read";
    second.send("save-saying-when-waiting " + target);
    // The read ends at once, well within the time A waits for a transaction (2 s); A goes on to its
    // rename, where it waits.
    ASSERT_TRUE(reader.ok("COMMIT"));
    EXPECT_EQ(second.answer(), "waiting") << "B did not wait for A's save";
    // A's save holds the file on, longer than a wait for a transaction or for a copy that only has
    // the file open (2 s) would last: B waits on.
    QThread::msleep(3000);
    hold.letGo();

    EXPECT_EQ(first.answer(), "ok Save completed");
    EXPECT_EQ(second.answer(), "error Database was not saved: " + QDir::toNativeSeparators(target) +
                                   " was replaced by another file after it was chosen: that file was left as it is. "
                                   "Save again to replace it, or save under another name.");
    reader.quit();
    EXPECT_EQ(tablesInFile(target), QStringList{"first"});
    EXPECT_TRUE(second.ok("SELECT count(*) FROM second"));
}

// Another copy of the program is stuck in its save (its rename waits, as on a hung network file
// system): after the wait for it, the save is refused with words that say that copy is still
// saving the file, not that it merely has it open. Once that copy's rename goes on, its save
// completes.
TEST_F(SlowRenameTest, AFileAnotherCopyIsStillSavingIsSaidToBeBeingSaved) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"sales", {"id", "amount"}, {{"1", "9.50"}, {"2", "12"}}}});
    const QString target = QDir(project).filePath("T.sqlite");
    {
        OtherConnection maker(target);
        ASSERT_TRUE(maker.run("CREATE TABLE old (v); INSERT INTO old VALUES ('before')"));
    }
    const QString saverFile = QDir(tmp.path()).filePath("Saver.sqlite");
    {
        OtherConnection maker(saverFile);
        ASSERT_TRUE(maker.run("CREATE TABLE saved (v); INSERT INTO saved VALUES ('saved')"));
    }
    // The other copy's renames wait while this file is there.
    const QString held = tmp.filePath("rename-held");
    qputenv("OSTREL_RENAME_WAITS_WHILE", QFile::encodeName(held));
    SqlitePeer saver(SqlitePeer::Kind::AnotherCopy, saverFile);
    qunsetenv("OSTREL_RENAME_WAITS_WHILE");
    const RenameHold hold(held);
    ASSERT_TRUE(hold.made());
    saver.send("save " + target);
    ASSERT_TRUE(waitFor([&] { return FileHold::usersOf(QFile::encodeName(target).constData()).anotherSave; }))
        << "the other copy never took the file";

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
    EXPECT_EQ(host.messages,
              QStringList{"Database was not saved: " + QDir::toNativeSeparators(target) +
                          " is still being saved by another copy of this program: wait until that save is done, then "
                          "save again."});
    hold.letGo();
    EXPECT_EQ(saver.answer(), "ok Save completed");
    EXPECT_EQ(tablesInFile(target), QStringList{"saved"});
}

}  // namespace
