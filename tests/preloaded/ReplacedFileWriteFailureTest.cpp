// The save marks the file it replaced as no database, so that a program still holding it open
// cannot go on writing into it, and gives an empty file its first page before it replaces it. Where
// those writes fail (a failing or full disk, preloaded: CTest runs this with tests/preload
// preloaded), the saved file is in place and whole all the same, or the file is left as it was:
// the save says what was done and what could not be, in plain words.
#include "engine/DatabaseFiles.h"
#include "engine/FileIdentity.h"

#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/SaveTargetTest.h"
#include "support/SqlitePeer.h"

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

namespace {

const std::vector<QStringList> kSaved{{"1", "9.50"}, {"2", "12"}};

// What a program that opened a new, empty file (SQLite made it) and holds no lock writes after a
// save replaced that file: a change, then each of the journal modes that write a journal or log.
struct LateWrite {
    const char* what;
    const char* sql;
};
const LateWrite kLateWrites[] = {
    {"a change (journal mode DELETE)", "CREATE TABLE mine (v); INSERT INTO mine VALUES ('theirs')"},
    {"journal mode TRUNCATE", "PRAGMA journal_mode=TRUNCATE; CREATE TABLE mine (v)"},
    {"journal mode PERSIST", "PRAGMA journal_mode=PERSIST; CREATE TABLE mine (v)"},
    {"a turn to write-ahead-log mode", "PRAGMA journal_mode=WAL; CREATE TABLE mine (v)"},
};

// An empty file the save replaces is first given its first page, so that SQLite refuses a later
// write of a program that has it open whatever becomes of the marking after the rename. Here that
// marking fails: the save completes and says so, and the program's later write still fails in that
// program in every journal mode that writes a journal or log. Nothing of it lies beside the saved
// file, which holds what was saved.
TEST_F(ReplacedFileWriteFailureTest, AProgramWithAReplacedEmptyFileOpenCannotWriteBesideTheSavedFileWhenItCannotBeMarked) {
    for (const LateWrite& late : kLateWrites) {
        SCOPED_TRACE(late.what);
        for (const char* end : {"", "-journal", "-wal", "-shm"}) QFile::remove(target + end);
        host.messages.clear();
        SqlitePeer other(SqlitePeer::Kind::Plain, target);  // started before the fault: its writes are its own
        ASSERT_EQ(QFileInfo(target).size(), 0);
        {
            const PreloadedFault failing("OSTREL_FAIL_UNNAMED_WRITE_UNDER", project);
            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        }
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_TRUE(host.messages[0].startsWith("Save completed. The file it replaced could not be marked"))
            << host.messages[0].toStdString();
        EXPECT_TRUE(other.run(late.sql).startsWith("error"));
        for (const char* beside : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(QFileInfo::exists(target + beside)) << beside;
        other.quit();
        for (const char* beside : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(QFileInfo::exists(target + beside)) << beside;
        EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
        EXPECT_EQ(rowsInFile(target, "sales"), kSaved);
    }
}

// Where the empty file cannot be given its first page (a full disk: the file needs a block), the
// save is refused before anything changes, with the reason: the file is still empty and still the
// file of that name, and a program that has it open writes into it as it would have.
TEST_F(ReplacedFileWriteFailureTest, AnEmptyFileThatCannotBeGivenItsFirstPageIsNotReplaced) {
    SqlitePeer other(SqlitePeer::Kind::Plain, target);
    ASSERT_EQ(QFileInfo(target).size(), 0);
    const FileIdentity before = FileIdentity::of(target);
    {
        const PreloadedFault failing("OSTREL_FAIL_WRITE_INTO", target);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
    }
    EXPECT_EQ(host.messages,
              QStringList{"Database was not saved: " + at +
                          " is empty, and could not be written into before it was replaced (database or disk is "
                          "full), which keeps a program that has it open from writing beside the saved file: it was "
                          "left as it is."});
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(QFileInfo(target).size(), 0);
    EXPECT_EQ(FileIdentity::of(target), before);
    EXPECT_EQ(QDir(project).entryList(QDir::Files), QStringList{"T.sqlite"});
    EXPECT_TRUE(other.ok("CREATE TABLE mine (v); INSERT INTO mine VALUES ('theirs')"));
    other.quit();
    EXPECT_EQ(rowsInFile(target, "mine"), std::vector<QStringList>{{"theirs"}});
}

}  // namespace
