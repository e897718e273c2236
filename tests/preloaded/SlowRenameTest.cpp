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

}  // namespace
