// The save marks the file it replaced as no database, so that a program still holding it open
// cannot go on writing into it. Where that write fails (a failing disk, preloaded: CTest runs this
// with tests/preload preloaded), the saved file is in place and whole all the same: the save says
// it completed, and what could not be done, in plain words.
#include "engine/DatabaseFiles.h"

#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/SaveTargetTest.h"

using namespace testsupport;

namespace {

class ReplacedFileWriteFailureTest : public SaveTargetTest {};

TEST_F(ReplacedFileWriteFailureTest, ASaveWhoseReplacedFileCannotBeMarkedCompletesAndSaysWhatWasNotDone) {
    makeOldFile(target);
    {
        const PreloadedFault failing("OSTREL_FAIL_UNNAMED_WRITE_UNDER", project);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    }
    EXPECT_EQ(host.messages,
              QStringList{"Save completed. The file it replaced could not be marked as no database (Input/output "
                          "error): a program that still has that file open may go on writing into it, and what it "
                          "writes there is lost."})
        << "run with tests/preload preloaded";
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].event, "DB Saved");
    EXPECT_EQ(rowsInFile(target, "sales"), (std::vector<QStringList>{{"1", "9.50"}, {"2", "12"}}));
    for (const char* beside : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(QFileInfo::exists(target + beside)) << beside;
}

}  // namespace
