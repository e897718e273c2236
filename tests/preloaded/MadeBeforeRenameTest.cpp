// A file another program makes while a save is about to put its copy in place where there was none.
// Run with tests/preload preloaded (CTest does that): a test's function runs just before each
// rename (tests/preload/BeforeRename.h), as that other program, and a folder may be made to lie on
// a file system whose rename cannot refuse to replace (tests/preload/RenameFaults.h).
#include "engine/DatabaseFiles.h"

#include "support/BeforeRenameCall.h"
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/SaveRefusals.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"
#include "support/WorkingDatabase.h"

#include <optional>

using namespace testsupport;

namespace {

class MadeBeforeRenameTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        project = openSalesProject();
        makeWorkingDatabase(session, {{"sales", {"id", "amount"}, {{"1", "9.50"}, {"2", "12"}}}});
        target = QDir(project).filePath("T.sqlite");
    }
    void emptyProject() const {
        for (const QString& name : QDir(project).entryList(QDir::Files)) QFile::remove(QDir(project).filePath(name));
    }
    QString project;
    QString target;
};

// The save found no file of that name; another program makes one just before the copy is put in
// place (a SQLite program opening a new database makes the file at once), and fills it. That file
// was never offered to the user: whether that program still holds it or has let go, and on a file
// system whose rename cannot refuse to replace as on one whose rename can, the save is refused,
// saying so, and the other program's table is kept. Nothing of the save is left behind.
TEST_F(MadeBeforeRenameTest, AFileMadeWhereThereWasNoneIsNeverReplaced) {
    const QString at = QDir::toNativeSeparators(target);
    for (const bool cannotRefuse : {false, true}) {
        for (const bool holds : {true, false}) {
            SCOPED_TRACE(std::string(cannotRefuse ? "a rename that cannot refuse to replace" : "a rename that can") +
                         (holds ? ", the other program holds it locked" : ", the other program has let go"));
            emptyProject();
            host.messages.clear();
            std::optional<SqlitePeer> other;
            bool made = false;
            {
                std::optional<PreloadedFault> noRefusal;
                if (cannotRefuse) noRefusal.emplace("OSTREL_RENAME_CANNOT_REFUSE_UNDER", project);
                BeforeRename maker([&](const QString& to) {
                    if (made || QFileInfo(to).fileName() != "T.sqlite") return;
                    made = true;
                    other.emplace(SqlitePeer::Kind::Plain, target);
                    ASSERT_TRUE(other->ok("BEGIN IMMEDIATE"));
                    ASSERT_TRUE(other->ok("CREATE TABLE theirs (v)"));
                    ASSERT_TRUE(other->ok("INSERT INTO theirs VALUES ('theirs')"));
                    if (!holds) {
                        ASSERT_TRUE(other->ok("COMMIT"));
                        other->quit();
                    }
                });
                ASSERT_TRUE(maker.active()) << "run with tests/preload preloaded";
                EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
                ASSERT_TRUE(made);
            }
            EXPECT_EQ(host.messages,
                      QStringList{"Database was not saved: " + at +
                                  " was made after it was chosen, where there was no file of that name then: it was "
                                  "left as it is. Save again to replace it, or save under another name."});
            EXPECT_TRUE(host.activity.empty());
            if (holds) {
                EXPECT_TRUE(other->ok("COMMIT"));
                other->quit();
            }
            EXPECT_EQ(tablesInFile(target), QStringList{"theirs"});
            EXPECT_EQ(rowsInFile(target, "theirs"), std::vector<QStringList>{{"theirs"}});
            EXPECT_EQ(QDir(project).entryList(QDir::Files), QStringList{"T.sqlite"});
        }
    }
}

// On a file system whose rename cannot refuse to replace, a save onto a new name completes all the
// same (the copy gets the name as a second name, then loses its own), and so does a save onto that
// file afterwards (a plain rename over the file it took): one file, holding what was saved.
TEST_F(MadeBeforeRenameTest, SavesOnAFileSystemWhoseRenameCannotRefuseComplete) {
    const PreloadedFault noRefusal("OSTREL_RENAME_CANNOT_REFUSE_UNDER", project);
    std::vector<QStringList> rows{{"1", "9.50"}, {"2", "12"}};
    for (const char* what : {"onto a new name", "onto that file again"}) {
        SCOPED_TRACE(what);
        host.messages.clear();
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_EQ(rowsInFile(target, "sales"), rows);
        EXPECT_EQ(QDir(project).entryList(QDir::Files), QStringList{"T.sqlite"});
        ASSERT_TRUE(session.MyDataBase->execute("INSERT INTO sales VALUES ('3', '1')").ok());
        rows.push_back({"3", "1"});
    }
}

// The save took the file that was there; just before its copy is put in place, another program
// renames a database of its own onto that name (as a program saves by renaming). That file is not
// the one taken and was never offered to the user: the copy and the file there change places in
// one step, and since what came out is not the file taken, they change back. The save is refused,
// saying so; the other program's database keeps the name, and nothing of the save is left behind.
TEST_F(MadeBeforeRenameTest, AFilePutInThePlaceOfTheOneTakenIsNeverReplaced) {
    {
        OtherConnection maker(target);
        ASSERT_TRUE(maker.run("CREATE TABLE old (v); INSERT INTO old VALUES ('before')"));
    }
    const QString theirs = QDir(project).filePath("Theirs.sqlite");
    {
        OtherConnection maker(theirs);
        ASSERT_TRUE(maker.run("CREATE TABLE theirs (v); INSERT INTO theirs VALUES ('theirs')"));
    }
    {
        const RenamedOntoBeforeTheRename putter(theirs, target);
        ASSERT_TRUE(putter.active()) << "run with tests/preload preloaded";
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        ASSERT_TRUE(putter.put());
    }
    EXPECT_EQ(host.messages,
              QStringList{"Database was not saved: " + QDir::toNativeSeparators(target) +
                          " was replaced by another file after it was chosen: that file was left as it is. Save again "
                          "to replace it, or save under another name."});
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(tablesInFile(target), QStringList{"theirs"});
    EXPECT_EQ(rowsInFile(target, "theirs"), std::vector<QStringList>{{"theirs"}});
    EXPECT_EQ(QDir(project).entryList(QDir::Files), QStringList{"T.sqlite"});
}

}  // namespace
