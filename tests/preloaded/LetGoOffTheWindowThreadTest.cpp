// Which thread lets go of the files a save leaves without a name: the file it replaced, a copy it
// did not put in place, and a copy a killed save left, which the clean-up removes. The last close
// of a file frees its blocks, which for a file of gigabytes takes a while: that is never done on
// the window's thread (here the test's main thread, which runs the save as the window's thread
// does). Nor is a sync, which takes as long as the disk does: the empty file a save gives its first
// page is synced beside the window's thread too. Run with tests/preload preloaded (CTest does
// that): the closes of such files in the folder named by OSTREL_WATCH_UNNAMED_CLOSE_UNDER are
// counted (tests/preload/WatchClose.c), and so are the syncs of files in the folder named by
// OSTREL_WATCH_SYNC_UNDER (tests/preload/FailSync.c).
#include "engine/DatabaseFiles.h"
#include "engine/ScratchCopy.h"

#include "support/HeldSQLiteWrite.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/SaveTargetTest.h"

#include <QThread>
#include <dlfcn.h>

using namespace testsupport;

namespace {

class LetGoOffTheWindowThreadTest : public SaveTargetTest {
protected:
    // The closes of files without a name since the last call, and how many of them were on the
    // main thread; nothing when the library is not preloaded.
    static std::optional<std::pair<int, int>> unnamedCloses() {
        const auto count = reinterpret_cast<int (*)(int*)>(dlsym(RTLD_DEFAULT, "ostrelUnnamedCloses"));
        if (!count) return std::nullopt;
        int onMainThread = 0;
        const int all = count(&onMainThread);
        return std::pair{all, onMainThread};
    }
    // The syncs of files since the last call, and how many of them were on the main thread;
    // nothing when the library is not preloaded.
    static std::optional<std::pair<int, int>> fileSyncs() {
        const auto count = reinterpret_cast<int (*)(int*)>(dlsym(RTLD_DEFAULT, "ostrelFileSyncs"));
        if (!count) return std::nullopt;
        int onMainThread = 0;
        const int all = count(&onMainThread);
        return std::pair{all, onMainThread};
    }
};

TEST_F(LetGoOffTheWindowThreadTest, TheReplacedFileAndADiscardedCopyAreLetGoOfBesideTheWindowsThread) {
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n WHERE i < 20000) SELECT i, randomblob(1000) AS b FROM n")
                    .ok());
    ASSERT_TRUE(unnamedCloses()) << "run with tests/preload preloaded";
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "a save refused after its copy was written" : "a save that replaces a file");
        for (const QString& name : QDir(project).entryList(QDir::Files)) QFile::remove(QDir(project).filePath(name));
        host.messages.clear();
        if (!refused) makeOldFile(target);
        // Where there was no file, one made while the copy is written refuses the save.
        OnceTheCopyIsUnderWay during(session.yield, [&] {
            if (!refused) return;
            QFile file(target);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        });
        ASSERT_TRUE(during.set());
        unnamedCloses();
        {
            const PreloadedFault watched("OSTREL_WATCH_UNNAMED_CLOSE_UNDER", project);
            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target),
                      refused ? CommandOutcome::Failed : CommandOutcome::Done);
        }
        const bool made = during.end();
        EXPECT_TRUE(made);
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_EQ(host.messages[0].startsWith("Save completed"), !refused) << host.messages[0].toStdString();
        const auto [all, onMainThread] = *unnamedCloses();
        EXPECT_GT(all, 0) << "no file without a name was let go of";
        EXPECT_EQ(onMainThread, 0);
    }
}

// A copy a killed save left in the folder (a large one would take a while to free) is removed by
// the next save's clean-up, whose last close of it is made beside the window's thread.
TEST_F(LetGoOffTheWindowThreadTest, ACopyAKilledSaveLeftIsLetGoOfBesideTheWindowsThread) {
    ASSERT_TRUE(unnamedCloses()) << "run with tests/preload preloaded";
    const QString left = QDir(project).filePath(DatabaseFiles::ScratchCopyName("T.sqlite"));
    ASSERT_FALSE(writeFile(QDir(tmp.path()).relativeFilePath(left), QByteArray(1 << 20, 'x')).isEmpty());
    unnamedCloses();
    {
        const PreloadedFault watched("OSTREL_WATCH_UNNAMED_CLOSE_UNDER", project);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    }
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_FALSE(QFileInfo::exists(left));
    const auto [all, onMainThread] = *unnamedCloses();
    EXPECT_GT(all, 0) << "the left copy was not let go of";
    EXPECT_EQ(onMainThread, 0);
}

// An empty file the save replaces is first given the first page of an empty database, a commit
// that syncs the file: beside the window's thread, as the copy's own sync is. Nothing in the
// folder is synced on the window's thread.
TEST_F(LetGoOffTheWindowThreadTest, TheFirstPageOfAnEmptyFileIsSyncedBesideTheWindowsThread) {
    ASSERT_TRUE(fileSyncs()) << "run with tests/preload preloaded";
    ASSERT_FALSE(writeFile("Ostrel Projects/Sales/T.sqlite", QByteArray()).isEmpty());
    fileSyncs();
    {
        const PreloadedFault watched("OSTREL_WATCH_SYNC_UNDER", project);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    }
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    const auto [all, onMainThread] = *fileSyncs();
    // The copy's sync and the first page's.
    EXPECT_GE(all, 2) << "the files were not synced";
    EXPECT_EQ(onMainThread, 0);
}

}  // namespace
