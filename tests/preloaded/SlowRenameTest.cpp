// What a save holds while it renames its copy onto the file it replaces, seen from another program.
// Run with tests/preload/SlowRename.c preloaded (CTest does that): while a test's SlowRename lives,
// a rename into its folder waits a second first, as on a busy disk or a network file system.
#include "engine/DatabaseFiles.h"

#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"
#include "support/WorkingDatabase.h"

#include "engine/FileHold.h"

#include <QElapsedTimer>
#include <QThread>

using namespace testsupport;

namespace {

// While it lives, renames into the folder wait a second (see tests/preload/SlowRename.c).
class SlowRename : public PreloadedFault {
public:
    explicit SlowRename(const QString& folder) : PreloadedFault("OSTREL_SLOW_RENAME_UNDER", folder) {}
};

class SlowRenameTest : public EngineTest {};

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
    other.send("write-when-locked INSERT INTO old VALUES ('late')");
    {
        SlowRename slow(project);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    }
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    const QString said = other.answer();
    EXPECT_NE(said, "error never locked") << "the save did not hold the file locked while it renamed its copy";
    EXPECT_TRUE(said.startsWith("error")) << "the other program's write went into the replaced file: "
                                          << said.toStdString();
    other.quit();
    EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
}

// Two copies of the program save onto one file while a third program reads it. Copy A has
// checked the file and is writing its copy when the third program begins a read; A then takes the
// file, holds it, and waits for that read to end (about 1.5 s) before its slow rename. Copy B saves
// onto the file meanwhile: it waits for A's save to let go, however long A's own wait and rename
// take together, and both complete.
TEST_F(SlowRenameTest, ACopyWaitsForAnotherCopysSaveThatWaitsForAThirdProgram) {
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
    SlowRename slow(project);  // before the copies start: they take it from their environment
    SqlitePeer first(SqlitePeer::Kind::AnotherCopy, firstFile);
    SqlitePeer second(SqlitePeer::Kind::AnotherCopy, secondFile);
    SqlitePeer reader(SqlitePeer::Kind::Plain, target);
    const auto waitFor = [](auto done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30000) QThread::usleep(500);
        return done();
    };

    first.send("save " + target);
    // A's copy is made once its check has found the file free.
    ASSERT_TRUE(waitFor([&] { return !QDir(project).entryList({"T.sqlite.saving-*"}, QDir::Files).isEmpty(); }));
    ASSERT_TRUE(reader.ok("BEGIN"));
    ASSERT_TRUE(reader.ok("SELECT count(*) FROM old"));
    // A has taken the file (its hold) and waits for the read to end.
    ASSERT_TRUE(waitFor([&] { return FileHold::usersOf(QFile::encodeName(target).constData()).anotherHold; }));
    second.send("save " + target);
    QThread::msleep(1500);
    ASSERT_TRUE(reader.ok("COMMIT"));

    EXPECT_EQ(first.answer(), "ok Save completed");
    EXPECT_EQ(second.answer(), "ok Save completed");
    reader.quit();
    EXPECT_EQ(tablesInFile(target), QStringList{"second"});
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
    const QString held = QDir(tmp.path()).filePath("rename-held");
    ASSERT_FALSE(writeFile("rename-held", "held").isEmpty());
    qputenv("OSTREL_RENAME_WAITS_WHILE", QFile::encodeName(held));
    SqlitePeer saver(SqlitePeer::Kind::AnotherCopy, saverFile);
    qunsetenv("OSTREL_RENAME_WAITS_WHILE");
    saver.send("save " + target);
    QElapsedTimer clock;
    clock.start();
    while (!FileHold::usersOf(QFile::encodeName(target).constData()).anotherSave && clock.elapsed() < 30000)
        QThread::msleep(1);
    ASSERT_TRUE(FileHold::usersOf(QFile::encodeName(target).constData()).anotherSave) << "the other copy never took the file";

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
    EXPECT_EQ(host.messages,
              QStringList{"Database was not saved: " + QDir::toNativeSeparators(target) +
                          " is still being saved by another copy of this program: wait until that save is done, then "
                          "save again."});
    QFile::remove(held);
    EXPECT_EQ(saver.answer(), "ok Save completed");
    EXPECT_EQ(tablesInFile(target), QStringList{"saved"});
}

}  // namespace
