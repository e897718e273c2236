// A file system that keeps no file locks (a network mount without a lock service). Run with
// tests/preload/FailLock.c preloaded (CTest does that): while a test's FailingLocks lives, every
// lock of a file in its folder fails with ENOLCK.
#include "engine/DatabaseFiles.h"

#include "support/WorkingDatabase.h"
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"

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
    ModuleFileProcess::ReadSQLReservedWords(session);
    session.project.ProjectFolderParent = tmp.filePath("Ostrel Projects");
    const QString project = openProjectFolder(tmp.filePath("Ostrel Projects/Sales"));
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

}  // namespace
