// A copy of the program killed right after it put its copy in place, before it marked the file it
// replaced as no database. Run with tests/preload preloaded (CTest does that): the saving copy is
// started with OSTREL_KILL_AFTER_RENAME_UNDER naming the folder (tests/preload/RenameFaults.h).
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"

#include <optional>

namespace {

class KilledAfterRenameTest : public EngineTest {};

// A program opened a new, empty file (SQLite made it) and holds no lock; another copy of this
// program saves onto that file and is killed the moment its copy is in place. The empty file was
// given its first page before the rename, so SQLite refuses that program's later write in every
// journal mode that writes a journal or log: it fails in that program, nothing of it lies beside
// the saved file, and the saved file holds what was saved.
TEST_F(KilledAfterRenameTest, AProgramWithTheEmptyFileOpenCannotWriteBesideTheSavedFile) {
    const QString project = openSalesProject();
    const QString target = QDir(project).filePath("T.sqlite");
    const QString saverFile = QDir(tmp.path()).filePath("Saver.sqlite");
    {
        OtherConnection maker(saverFile);
        ASSERT_TRUE(maker.run("CREATE TABLE saved (v); INSERT INTO saved VALUES ('saved')"));
    }
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"a change (journal mode DELETE)", "CREATE TABLE mine (v); INSERT INTO mine VALUES ('theirs')"},
        {"journal mode TRUNCATE", "PRAGMA journal_mode=TRUNCATE; CREATE TABLE mine (v)"},
        {"journal mode PERSIST", "PRAGMA journal_mode=PERSIST; CREATE TABLE mine (v)"},
        {"a turn to write-ahead-log mode", "PRAGMA journal_mode=WAL; CREATE TABLE mine (v)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(project).entryList(QDir::Files)) QFile::remove(QDir(project).filePath(name));
        SqlitePeer other(SqlitePeer::Kind::Plain, target);
        ASSERT_EQ(QFileInfo(target).size(), 0);
        std::optional<SqlitePeer> saver;
        {
            const PreloadedFault killed("OSTREL_KILL_AFTER_RENAME_UNDER", project);  // the saver's, from its start
            saver.emplace(SqlitePeer::Kind::AnotherCopy, saverFile);
        }
        saver->send("save " + target);
        EXPECT_TRUE(saver->answer().startsWith("error")) << "the saver was not killed";
        saver->kill();
        ASSERT_EQ(tablesInFile(target), QStringList{"saved"}) << "the copy was not put in place";

        EXPECT_TRUE(other.run(c.sql).startsWith("error"));
        other.quit();
        for (const char* end : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(QFileInfo::exists(target + end)) << end;
        EXPECT_EQ(tablesInFile(target), QStringList{"saved"});
        EXPECT_EQ(rowsInFile(target, "saved"), std::vector<QStringList>{{"saved"}});
    }
}

}  // namespace
