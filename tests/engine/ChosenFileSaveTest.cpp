// Save Database replaces only the file its user chose, as it was at the moment of the choice, in
// the folder it lay in: whatever another program puts at that name or in place of that folder
// afterwards (a database of its own, made or renamed there, a link, a folder) is never replaced nor
// written, and the save says so. Another program that locks the whole file itself is told of at
// once. The other programs are processes of their own (support/SqlitePeer.h).
#include "engine/ChosenFile.h"
#include "engine/DatabaseFiles.h"

#include "support/EngineTest.h"
#include "support/HeldSQLiteWrite.h"
#include "support/QtPrinters.h"
#include "support/SaveTargetTest.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace testsupport;

namespace {

class ChosenFileSaveTest : public SaveTargetTest {
protected:
    QStringList filesInProject() const { return QDir(project).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // A case begins with an empty project folder and no message.
    void startCase() {
        for (const QString& name : filesInProject()) QFile::remove(QDir(project).filePath(name));
        host.messages.clear();
        host.activity.clear();
    }
    // A working database of several megabytes, copied a step at a time with a yield between steps.
    void bigWorkingDatabase() {
        ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                                "i + 1 FROM n WHERE i < 20000) SELECT i, randomblob(1000) AS b FROM n")
                        .ok());
    }
    // Another program's database of 1,000 committed rows (table "theirs"), made through `peer`.
    static ::testing::AssertionResult fillTheirs(SqlitePeer& peer) {
        return peer.ok("CREATE TABLE theirs AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < 1000) SELECT i AS v FROM n");
    }
    QString replacedWords() const {
        return "Database was not saved: " + at +
               " was replaced by another file after it was chosen: that file was left as it is. Save again to replace "
               "it, or save under another name.";
    }
    QString madeWords() const {
        return "Database was not saved: " + at +
               " was made after it was chosen, where there was no file of that name then: it was left as it is. Save "
               "again to replace it, or save under another name.";
    }
};

// Whether a connection holds SQLite's pending lock on the file open as `fd` (a write lock on its
// pending byte, at 1 GiB), this process's own included: a connection holds it while it waits for
// the file's readers to end before it writes. The look is an open file description's, which sees
// the process's own locks; the descriptor must stay open until the connections of this process on
// the file are closed (closing it would drop their locks).
bool pendingLockHeld(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
}

// Save Database, the file chosen in its dialog: after the user has answered, another program renames
// its database of 1,000 committed rows onto the file chosen, or makes one where the user typed a
// new name. That file was never offered to the user: the save is refused, saying so, nothing is
// copied, the other program's rows are there, and what it commits afterwards lands in the file.
TEST_F(ChosenFileSaveTest, AFileThatTookTheNameAfterTheUserAnsweredIsNeverReplaced) {
    const QString theirs = QDir(project).filePath("Theirs.sqlite");
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "another program renamed its database onto the file chosen"
                              : "another program made a database where a new name was chosen");
        startCase();
        if (existing) makeOldFile(target);
        std::optional<SqlitePeer> other;
        host.saveFileAnswer = target;
        host.afterSaveFileChosen = [&] {
            other.emplace(SqlitePeer::Kind::Plain, existing ? theirs : target);
            ASSERT_TRUE(fillTheirs(*other));
            if (existing) {
                ASSERT_TRUE(other->ok("rename-onto " + target));
            }
        };

        EXPECT_EQ(DatabaseFiles::SaveDatabase(session), CommandOutcome::Failed);
        ASSERT_TRUE(other);
        EXPECT_EQ(host.messages, QStringList{existing ? replacedWords() : madeWords()});
        EXPECT_TRUE(host.activity.empty());
        EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
        EXPECT_EQ(rowsInFile(target, "theirs").size(), 1000u);
        // The program that made the file where the name was chosen goes on writing into it.
        if (!existing) {
            EXPECT_TRUE(other->ok("INSERT INTO theirs VALUES (1001)"));
            EXPECT_EQ(rowsInFile(target, "theirs").size(), 1001u);
        }
        other->quit();
        host.afterSaveFileChosen = {};
    }
}

// The file chosen is there when the save begins; another program renames its database onto the
// name while the copy is written, or while the save, having taken the file, waits for a reader's
// transaction on it to end (the reader ends it just after). Either way the file of that name is
// not the one chosen when the copy would be put in place: the save is refused, saying so, and the
// other program's database keeps the name, whole.
TEST_F(ChosenFileSaveTest, ADatabaseRenamedOntoTheNameDuringTheCopyOrTheTakesWaitIsNeverReplaced) {
    bigWorkingDatabase();
    const QString theirs = QDir(project).filePath("Theirs.sqlite");
    for (const bool whileTaking : {false, true}) {
        SCOPED_TRACE(whileTaking ? "while the save waits in its take for a reader" : "while the copy is written");
        startCase();
        makeOldFile(target);
        SqlitePeer other(SqlitePeer::Kind::Plain, theirs);
        ASSERT_TRUE(fillTheirs(other));
        SqlitePeer reader(SqlitePeer::Kind::Plain, target);
        const int look = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(look, 0);
        HeldSQLiteWrite copy(isScratchCopy);  // the copy goes on only once the window has yielded
        ASSERT_TRUE(copy.set());
        bool reading = false;
        bool renamed = false;
        session.yield.setStep([&] {
            copy.letGo();
            if (renamed) return;
            if (!whileTaking) {
                renamed = true;
                EXPECT_TRUE(other.ok("rename-onto " + target));
                return;
            }
            // A read begun while the copy is written holds the save in its take.
            if (!reading) {
                reading = true;
                EXPECT_TRUE(reader.ok("BEGIN"));
                EXPECT_TRUE(reader.ok("SELECT count(*) FROM old"));
            } else if (pendingLockHeld(look)) {
                renamed = true;
                EXPECT_TRUE(other.ok("rename-onto " + target));
                EXPECT_TRUE(reader.ok("COMMIT"));
            }
        });

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        session.yield.setStep({});
        ::close(look);
        ASSERT_TRUE(renamed) << "the other program never renamed its database";
        EXPECT_EQ(host.messages, QStringList{replacedWords()});
        EXPECT_TRUE(host.activity.empty());
        EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
        EXPECT_EQ(tablesInFile(target), QStringList{"theirs"});
        EXPECT_EQ(rowsInFile(target, "theirs").size(), 1000u);
        EXPECT_EQ(rowsInFile(target, "theirs").back(), QStringList{"1000"});
    }
}

// After the choice no name is followed to another file. While the copy is written, another program
// puts a symbolic link in the place of the file chosen, or a link to another folder in the place of
// the folder it lies in (that folder holding an empty file of the name, one in write-ahead-log
// mode, or none). The save is refused, saying what changed, and nothing is written anywhere: the
// files the links lead to, and the file chosen in its folder, are byte for byte as they were, and
// no folder holds anything new.
TEST_F(ChosenFileSaveTest, ALinkOrAFolderPutInPlaceDuringTheCopyReceivesNothing) {
    bigWorkingDatabase();
    const QString sub = QDir(project).filePath("Sub");
    const QString moved = QDir(project).filePath("Moved");
    const QString elsewhere = tmp.filePath("Elsewhere");
    const QString chosen = QDir(sub).filePath("T.sqlite");
    enum class Put { FileLink, FolderLink };
    enum class There { Empty, Wal, Database, Nothing };
    const struct {
        const char* what;
        Put put;
        There chosenIs;  // the file chosen, in its folder
        There otherIs;   // the file of that name the link leads to
    } cases[] = {
        {"the file replaced by a link to an empty file", Put::FileLink, There::Empty, There::Empty},
        {"the file replaced by a link to a database in write-ahead-log mode", Put::FileLink, There::Database, There::Wal},
        {"the folder replaced by a link to one with an empty file of the name", Put::FolderLink, There::Empty, There::Empty},
        {"the folder replaced by a link to one with that file in write-ahead-log mode", Put::FolderLink, There::Empty,
         There::Wal},
        {"the folder replaced by a link to one without that file", Put::FolderLink, There::Database, There::Nothing},
        {"no file chosen, the folder replaced by a link to one without that file", Put::FolderLink, There::Nothing,
         There::Nothing},
    };
    const auto make = [&](const QString& path, There what) {
        if (what == There::Empty) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else if (what == There::Wal || what == There::Database) {
            makeOldFile(path, what == There::Wal ? "WAL" : "DELETE");
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& folder : {sub, moved, elsewhere}) {
            std::filesystem::remove_all(folder.toStdString());
        }
        ASSERT_TRUE(QDir().mkpath(sub));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        make(chosen, c.chosenIs);
        const QString other = QDir(elsewhere).filePath("T.sqlite");
        make(other, c.otherIs);
        const QByteArray chosenBytes = readBytes(chosen);
        const std::map<QString, QByteArray> elsewhereBefore = filesWithBytes(elsewhere);
        host.messages.clear();
        OnceTheCopyIsUnderWay during(session.yield, [&] {
            if (c.put == Put::FileLink) {
                const QString link = QDir(sub).filePath("link");
                EXPECT_TRUE(QFile::link(other, link));
                EXPECT_TRUE(QFile::rename(link, chosen) || ::rename(QFile::encodeName(link).constData(),
                                                                    QFile::encodeName(chosen).constData()) == 0);
            } else {
                EXPECT_EQ(::rename(QFile::encodeName(sub).constData(), QFile::encodeName(moved).constData()), 0);
                EXPECT_TRUE(QFile::link(elsewhere, sub));
            }
        });
        ASSERT_TRUE(during.set());

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, chosen), CommandOutcome::Failed);
        const bool put = during.end();
        ASSERT_TRUE(put) << "the copy did not yield";
        const QString at = QDir::toNativeSeparators(chosen);
        EXPECT_EQ(host.messages,
                  QStringList{c.put == Put::FileLink
                                  ? "Database was not saved: " + at +
                                        " was replaced by another file after it was chosen: that file was left as it "
                                        "is. Save again to replace it, or save under another name."
                                  : "Database was not saved: the folder of " + at +
                                        " was moved or replaced after the file was chosen: nothing was saved there, and "
                                        "every file was left as it is. Save again to save into the folder there now, "
                                        "or save under another name."});
        EXPECT_TRUE(host.activity.empty());
        // What the links lead to, as it was, and nothing new beside it.
        EXPECT_TRUE(filesWithBytes(elsewhere) == elsewhereBefore) << "the other folder changed";
        // The file chosen, in the folder it lay in, as it was, and nothing new beside it.
        const QString chosenFolder = c.put == Put::FileLink ? sub : moved;
        if (c.put == Put::FolderLink) {
            if (c.chosenIs == There::Nothing) {
                EXPECT_TRUE(QDir(moved).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
            } else {
                EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"T.sqlite"});
                EXPECT_EQ(readBytes(QDir(moved).filePath("T.sqlite")), chosenBytes);
            }
        } else {
            EXPECT_EQ(QDir(chosenFolder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"T.sqlite"});
            EXPECT_TRUE(QFileInfo(chosen).isSymLink());
        }
        if (c.otherIs == There::Wal) {
            EXPECT_EQ(rowsInFile(other, "old"), std::vector<QStringList>{{"before"}});
        }
    }
}

// Another program that is neither SQLite nor a copy of this one locks the whole file itself (a
// POSIX lock, for writing or for reading). That is another program's lock: the save is refused at
// once, saying the file is in use by another program, without a wait (no yield of a wait comes),
// and the file stays as it was. Once that program lets go, the save goes through.
TEST_F(ChosenFileSaveTest, AWholeFileLockOfAnotherProgramRefusesTheSaveAtOnce) {
    for (const char* kind : {"write", "read"}) {
        SCOPED_TRACE(kind);
        startCase();
        makeOldFile(target);
        const QByteArray before = readBytes(target);
        SqlitePeer locker(SqlitePeer::Kind::Locker, target);
        ASSERT_TRUE(locker.ok(QString("lock ") + kind));
        int yields = 0;
        session.yield.setStep([&] { ++yields; });

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        session.yield.setStep({});
        EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + at +
                                             " is in use by another program, which holds it locked: close the file "
                                             "there, then save again."});
        EXPECT_EQ(yields, 0) << "the save waited on another program's lock";
        EXPECT_EQ(readBytes(target), before);
        EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});

        ASSERT_TRUE(locker.ok("unlock"));
        host.messages.clear();
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
    }
}

}  // namespace
