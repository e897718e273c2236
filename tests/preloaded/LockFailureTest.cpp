// A file system that keeps no file locks (a network mount without a lock service). Run with
// tests/preload/FailLock.c preloaded (CTest does that): while a test's FailingLocks lives, every
// lock of a file in its folder fails with ENOLCK.
#include "engine/DatabaseFiles.h"

#include "support/WorkingDatabase.h"
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/UnfinishedWriter.h"

#include "engine/FileHold.h"

#include <cerrno>

using namespace testsupport;

namespace {

// While it lives, locks of files in the folder fail (see tests/preload/FailLock.c).
class FailingLocks : public PreloadedFault {
public:
    explicit FailingLocks(const QString& folder) : PreloadedFault("OSTREL_FAIL_LOCKS_UNDER", folder) {}
};

class LockFailureTest : public EngineTest {};

// The preload is in place: a hold of a file in the folder fails, one elsewhere is taken.
TEST_F(LockFailureTest, LocksFailInTheNamedFolderOnly) {
    const QString inside = writeFile("nolocks/x", "x");
    const QString outside = writeFile("x", "x");
    const FailingLocks failing(tmp.filePath("nolocks"));
    for (const auto& [path, fails] : {std::pair{inside, true}, std::pair{outside, false}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_EQ(FileHold::holdExclusive(file.handle()), fails ? ENOLCK : 0) << path.toStdString();
    }
}

// Where no lock can be taken, a save cannot keep its scratch copy from another save's clean-up: it
// is refused with the system's reason at the first such copy, and leaves nothing behind, the old
// file as it was. Where locks work again, the save goes through.
TEST_F(LockFailureTest, ASaveWhereFilesCannotBeLockedIsRefusedAndLeavesNothingBehind) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"orders", {"id"}, {{"1"}, {"2"}}}});
    const QString target = QDir(project).filePath("MyDatabase.sqlite");
    ASSERT_FALSE(writeFile("Ostrel Projects/Sales/MyDatabase.sqlite", "the old file").isEmpty());
    {
        const FailingLocks failing(project);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        EXPECT_EQ(host.messages, QStringList{"Database was not saved: the copy beside " +
                                             QDir::toNativeSeparators(target) +
                                             " could not be locked (No locks available)"});
        EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden), QStringList{"MyDatabase.sqlite"});
        EXPECT_EQ(readBytes(target), "the old file");
        EXPECT_TRUE(host.activity.empty());
    }
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden), QStringList{"MyDatabase.sqlite"});
}

// Where the file system keeps no locks, SQLite cannot read a database there (it takes a lock to
// read), and waiting never helps: Load Database names that as the reason, not another program; a
// save onto a database there is refused the same way, before anything is copied.
TEST_F(LockFailureTest, LoadAndSaveOfADatabaseWhereFilesCannotBeLockedSayWhy) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"orders", {"id"}, {{"1"}, {"2"}}}});
    const QString folder = QDir(project).filePath("mount");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath("T.sqlite");
    ASSERT_TRUE(OtherConnection(target).run("CREATE TABLE old (v); INSERT INTO old VALUES ('before')"));
    const QByteArray before = readBytes(target);
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    const QString at = QDir::toNativeSeparators(target);
    {
        const FailingLocks failing(folder);
        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, target), CommandOutcome::Failed);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
    }
    EXPECT_EQ(host.messages,
              (QStringList{"Not conencted: " + at +
                               " could not be locked (No locks available): the file system it is on keeps no file "
                               "locks, which SQLite needs to read it.",
                           "Database was not saved: " + at + " could not be locked (No locks available)"}));
    EXPECT_EQ(session.MyDataBase, working);
    EXPECT_EQ(readBytes(target), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"T.sqlite"});
}

// Another save's clean-up may hold a new scratch copy for a moment, or remove it, just as this save
// takes its hold: the save then makes another copy and completes, the system's word for a held
// file (EAGAIN on Linux) taken as such and not as a file system without locks.
TEST_F(LockFailureTest, AScratchCopyAnotherSavesCleanUpTakesIsReplacedByAnother) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"orders", {"id"}, {{"1"}, {"2"}}}});
    for (const char* fault : {"OSTREL_SCRATCH_HOLD_HELD_UNDER", "OSTREL_SCRATCH_HOLD_REMOVED_UNDER"}) {
        SCOPED_TRACE(fault);
        const QString folder = QDir(project).filePath(fault);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath("MyDatabase.sqlite");
        host.messages.clear();
        {
            const PreloadedFault cleanUp(fault, folder);
            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        }
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_EQ(rowsInFile(target, "orders"), (std::vector<QStringList>{{"1"}, {"2"}}));
        // A copy the other clean-up held is left to it; the next save's clean-up takes it.
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"MyDatabase.sqlite"});
    }
}

}  // namespace
