// What a save leaves when it cannot finish as it meant to: a refused save leaves every file as it
// was, and the clean-up of what killed saves left removes only the program's own files, never
// another program's file that came out where the save's copy was. Run with tests/preload preloaded
// (CTest does that): a rename may be refused as in a folder made immutable, an exchange of two
// files may fail as it is changed back, another program may rename its file onto the name just
// before the exchange, and a process may be killed right after it (tests/preload/RenameFaults.h,
// tests/preload/BeforeRename.h).
#include "engine/DatabaseFiles.h"
#include "engine/FileIdentity.h"

#include "support/BeforeRenameCall.h"
#include "support/HeldSQLiteWrite.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/SaveTargetTest.h"
#include "support/SqlitePeer.h"

#include <optional>

using namespace testsupport;

namespace {

class PutBackTest : public SaveTargetTest {
protected:
    QStringList filesInProject() const { return QDir(project).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // Another program's database of 1,000 rows (table "theirs") at `path`, closed.
    static void makeTheirs(const QString& path) {
        OtherConnection maker(path);
        ASSERT_TRUE(maker.run("CREATE TABLE theirs AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 1000) SELECT i AS v FROM n"));
    }
    // A file of the user's, chosen as the target, whose copy changes places with it.
    QString saverFile() const { return QDir(tmp.path()).filePath("Saver.sqlite"); }
    void makeSaverFile() const {
        OtherConnection maker(saverFile());
        ASSERT_TRUE(maker.run("CREATE TABLE saved (v); INSERT INTO saved VALUES ('saved')"));
    }
};

// The save took the file chosen; just before its copy changes places with it, another program
// renames a database of its own onto the name. What came out is not the file taken, and the two
// are changed back; here that fails (the disk says EIO). The other program's file is then given a
// name of its own, which the words name, and the saved database stays in its place. A later save
// into the folder cleans up what saves left: that file stays, whole.
TEST_F(PutBackTest, AFileThatCouldNotBePutBackGetsANameOfItsOwnAndIsNeverRemoved) {
    makeOldFile(target);
    const QString theirs = QDir(project).filePath("Theirs.sqlite");
    makeTheirs(theirs);
    {
        const PreloadedFault failing("OSTREL_EXCHANGE_BACK_FAILS_UNDER", project);
        const RenamedOntoBeforeTheRename putter(theirs, target);
        ASSERT_TRUE(putter.active()) << "run with tests/preload preloaded";
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        ASSERT_TRUE(putter.put());
    }
    const QStringList kept = QDir(project).entryList({"T.sqlite.kept-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << filesInProject().join(", ").toStdString();
    const QString keptPath = QDir(project).filePath(kept[0]);
    EXPECT_EQ(host.messages,
              QStringList{"Database was not saved: " + at +
                          " was replaced by another file after it was chosen, and that file could not be put back "
                          "(Input/output error): it is now named " +
                          QDir::toNativeSeparators(keptPath) + ", and the saved database is in its place."});
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(filesInProject(), (QStringList{"T.sqlite", kept[0]}));
    EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
    EXPECT_EQ(rowsInFile(keptPath, "theirs").size(), 1000u);

    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, QDir(project).filePath("Next.sqlite")), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(filesInProject(), (QStringList{"Next.sqlite", "T.sqlite", kept[0]}));
    EXPECT_EQ(rowsInFile(keptPath, "theirs").size(), 1000u);
}

// Another copy of the program is killed right after its copy changed places with the file there,
// before it could look at what came out. What came out is under the copy's name: the file its user
// chose (the save replaced it, and the next save's clean-up removes it), or a database another
// program renamed onto the name just before (never removed: it stays, whole, under that name).
TEST_F(PutBackTest, WhatAKilledSaveLeftUnderItsCopysNameGoesOnlyWhenItIsTheFileItReplaced) {
    makeSaverFile();
    const QString theirs = QDir(project).filePath("Theirs.sqlite");
    const QString next = QDir(project).filePath("Next.sqlite");
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "another program's database came out" : "the file chosen came out");
        for (const QString& name : filesInProject()) QFile::remove(QDir(project).filePath(name));
        makeOldFile(target);
        if (otherProgram) makeTheirs(theirs);
        std::optional<SqlitePeer> saver;
        {
            // The saver's, from its start.
            const PreloadedFault killed("OSTREL_KILL_AFTER_RENAME_UNDER", project);
            if (otherProgram) qputenv("OSTREL_RENAME_ONTO_BEFORE_EXCHANGE", QFile::encodeName(theirs));
            saver.emplace(SqlitePeer::Kind::AnotherCopy, saverFile());
            qunsetenv("OSTREL_RENAME_ONTO_BEFORE_EXCHANGE");
        }
        saver->send("save " + target);
        EXPECT_TRUE(saver->answer().startsWith("error")) << "the saver was not killed";
        saver->kill();
        ASSERT_EQ(tablesInFile(target), QStringList{"saved"}) << "the copy did not change places with the file";
        const QStringList left = QDir(project).entryList({"T.sqlite.saving-*"}, QDir::Files);
        ASSERT_EQ(left.size(), 1) << filesInProject().join(", ").toStdString();
        EXPECT_EQ(tablesInFile(QDir(project).filePath(left[0])), QStringList{otherProgram ? "theirs" : "old"});

        host.messages.clear();
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, next), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        if (otherProgram) {
            EXPECT_EQ(filesInProject(), (QStringList{"Next.sqlite", "T.sqlite", left[0]}));
            EXPECT_EQ(rowsInFile(QDir(project).filePath(left[0]), "theirs").size(), 1000u);
        } else {
            EXPECT_EQ(filesInProject(), (QStringList{"Next.sqlite", "T.sqlite"}));
        }
    }
}

// The file chosen is empty; the save gives it the first page of an empty database under its lock
// before the rename, which the folder then refuses (made immutable while the copy was written: the
// system says EPERM). The save is refused, and the file is empty again, still the file of that name.
// Where the disk will not make it empty again (EIO), the words say what it was left holding.
TEST_F(PutBackTest, AnEmptyFileTheSaveGaveAFirstPageIsEmptyAgainWhenTheRenameIsRefused) {
    const QString refused = "Database was not saved: " + at +
                            " could not be replaced: the system refused to put the saved copy in its place "
                            "(Operation not permitted): save under another name.";
    for (const bool truncateFails : {false, true}) {
        SCOPED_TRACE(truncateFails ? "the file cannot be made empty again" : "the file made empty again");
        host.messages.clear();
        ASSERT_FALSE(writeFile("Ostrel Projects/Sales/T.sqlite", QByteArray()).isEmpty());
        const FileIdentity before = FileIdentity::of(target);
        std::optional<PreloadedFault> immutable;
        std::optional<PreloadedFault> noTruncate;
        if (truncateFails) noTruncate.emplace("OSTREL_FAIL_TRUNCATE_OF", target);
        HeldSQLiteWrite copy(isScratchCopy);  // the copy goes on only once the window has yielded
        ASSERT_TRUE(copy.set());
        session.yield.setStep([&] {
            if (!immutable) immutable.emplace("OSTREL_RENAME_REFUSED_UNDER", project);
            copy.letGo();
        });

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        session.yield.setStep({});
        immutable.reset();
        noTruncate.reset();
        EXPECT_EQ(host.messages,
                  QStringList{truncateFails ? refused + " " + at +
                                                  " was empty, and could not be made empty again after the save gave "
                                                  "it the first page of an empty database (Input/output error): it "
                                                  "now holds an empty database."
                                            : refused})
            << "run with tests/preload preloaded";
        EXPECT_TRUE(host.activity.empty());
        EXPECT_EQ(QFileInfo(target).size() == 0, !truncateFails);
        EXPECT_EQ(FileIdentity::of(target), before);
        EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
        if (truncateFails) {
            EXPECT_EQ(tablesInFile(target), QStringList());  // an empty database, whole
        }
        QFile::remove(target);
    }
}

}  // namespace
