// What a refused Save Database says: what is there and who stops it. The other program is a process
// of its own (support/SqlitePeer.h), so that its locks, its write-ahead log and that log's shared
// memory are another process's, as a user's other SQLite tool has them.
#include "engine/DatabaseFiles.h"

#include "support/EngineTest.h"
#include "support/QtPrinters.h"
#include "support/SaveTargetTest.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"
#include "support/WorkingDatabase.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

class SaveRefusalWordsTest : public SaveTargetTest {
protected:
    void removeTarget() const {
        for (const char* end : {"", "-wal", "-shm", "-journal"}) QFile::remove(target + end);
    }
    // Saves onto the target, which must be refused with `says` after the file's name, and change
    // nothing in the folder.
    void expectRefused(const QString& says) {
        const std::map<QString, QByteArray> before = filesWithBytes(project);
        host.messages.clear();
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + at + says});
        EXPECT_TRUE(host.activity.empty());
        EXPECT_TRUE(filesWithBytes(project) == before) << "the folder changed";
    }
};

using SaveRefusals::kLocked;
using SaveRefusals::kOpenInWal;
using SaveRefusals::kWalHoldsChanges;

// A shared-memory file beside a database in rollback mode is no sign of write-ahead-log mode (a
// program that once had the file in that mode may have left it). Another program holding the file
// in an ordinary transaction is said to hold it locked, as it would be without that file beside
// it, and its commit lands.
TEST_F(SaveRefusalWordsTest, AStraySharedMemoryFileBesideARollbackFileIsNoWriteAheadLog) {
    const struct {
        const char* what;
        std::vector<const char*> opens;
        std::vector<const char*> ends;
    } cases[] = {
        {"writing", {"BEGIN", "INSERT INTO old VALUES ('theirs')"}, {"COMMIT"}},
        {"reading", {"BEGIN", "SELECT count(*) FROM old"}, {"INSERT INTO old VALUES ('theirs')", "COMMIT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        removeTarget();
        makeOldFile(target);
        ASSERT_FALSE(writeFile("Ostrel Projects/Sales/T.sqlite-shm", QByteArray(32768, '\0')).isEmpty());
        {
            SqlitePeer other(SqlitePeer::Kind::Plain, target);
            for (const char* sql : c.opens) ASSERT_TRUE(other.ok(sql));
            ASSERT_EQ(other.run("PRAGMA journal_mode"), "ok delete");

            expectRefused(kLocked);

            for (const char* sql : c.ends) EXPECT_TRUE(other.ok(sql));
        }
        QStringList values;
        for (const QStringList& row : rowsInFile(target, "old")) values << row.value(0);
        EXPECT_EQ(values, (QStringList{"before", "theirs"}));
    }
}

// Whether a program that has the file open in write-ahead-log mode holds changes not yet written
// into the file is read from its log and the log's shared memory as they are: a log whose every
// frame a checkpoint copied into the file (and which is not cut short yet) holds none; one with
// frames past the last copied, all of them or a part, holds some; and where a program keeps no
// shared memory (exclusive locking mode keeps the log's index in its own memory), a log with
// frames is taken to hold changes.
TEST_F(SaveRefusalWordsTest, WhatAnotherProgramsWriteAheadLogHoldsIsSaidAsItIs) {
    enum Who { Writer, Reader };
    struct Step {
        Who who;
        const char* sql;
    };
    // A checkpoint's answer "busy,frames in the log,frames copied": whether it copied all of them,
    // or only a part.
    enum class Copied { Nothing, All, Part };
    const char* const fiveRows = "INSERT INTO old VALUES ('a'); INSERT INTO old VALUES ('b'); INSERT INTO old VALUES "
                                 "('c'); INSERT INTO old VALUES ('d'); INSERT INTO old VALUES ('e')";
    const char* const checkpoint = "PRAGMA wal_checkpoint(PASSIVE)";
    const struct {
        const char* what;
        std::vector<Step> steps;
        Copied copied;
        bool sharedMemory;  // whether the log's shared memory lies beside the file
        const char* says;
    } cases[] = {
        {"every frame copied into the file, the log not cut short",
         {{Writer, "PRAGMA wal_autocheckpoint=0"}, {Writer, fiveRows}, {Writer, checkpoint}},
         Copied::All, true, kOpenInWal},
        {"no frame copied",
         {{Writer, "PRAGMA wal_autocheckpoint=0"}, {Writer, fiveRows}},
         Copied::Nothing, true, kWalHoldsChanges},
        {"the frames up to a reader's copied, later ones not",
         {{Writer, "PRAGMA wal_autocheckpoint=0"},
          {Writer, fiveRows},
          {Writer, fiveRows},
          {Writer, fiveRows},
          {Writer, fiveRows},
          {Reader, "BEGIN"},
          {Reader, "SELECT count(*) FROM old"},
          {Writer, fiveRows},
          {Writer, checkpoint},
          {Reader, "COMMIT"}},
         Copied::Part, true, kWalHoldsChanges},
        {"a program in exclusive locking mode",
         {{Writer, "PRAGMA locking_mode=EXCLUSIVE"}, {Writer, "PRAGMA wal_autocheckpoint=0"}, {Writer, fiveRows}},
         Copied::Nothing, false, kWalHoldsChanges},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        removeTarget();
        makeOldFile(target, "WAL");
        {
            SqlitePeer writer(SqlitePeer::Kind::Plain, target);
            SqlitePeer reader(SqlitePeer::Kind::Plain, target);
            QString checkpointed;
            for (const Step& step : c.steps) {
                SqlitePeer& peer = step.who == Writer ? writer : reader;
                if (QByteArray(step.sql) == checkpoint) {
                    checkpointed = peer.run(QStringLiteral("columns ") + step.sql);
                    ASSERT_TRUE(checkpointed.startsWith("ok 0,")) << checkpointed.toStdString();
                } else {
                    ASSERT_TRUE(peer.ok(step.sql));
                }
            }
            ASSERT_EQ(writer.run("PRAGMA journal_mode"), "ok wal");
            ASSERT_GT(QFileInfo(target + "-wal").size(), 32 + 4096) << "the log holds no frames";
            ASSERT_EQ(QFileInfo::exists(target + "-shm"), c.sharedMemory);
            const QStringList frames = checkpointed.mid(5).split(',');
            switch (c.copied) {
            case Copied::Nothing:
                ASSERT_TRUE(checkpointed.isEmpty());
                break;
            case Copied::All:
                ASSERT_EQ(frames.size(), 2);
                ASSERT_EQ(frames[1], frames[0]);
                break;
            case Copied::Part:
                ASSERT_EQ(frames.size(), 2);
                ASSERT_GT(frames[1].toInt(), 0);
                ASSERT_LT(frames[1].toInt(), frames[0].toInt());
                break;
            }

            expectRefused(c.says);

            EXPECT_TRUE(writer.ok("INSERT INTO old VALUES ('theirs')"));
        }
        const std::vector<QStringList> rows = rowsInFile(target, "old");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), QStringList{"theirs"});
    }
}

// Another user's file, as an unprivileged user: the save is refused before anything is copied,
// naming the file and what the system refuses. In a folder where only a file's owner may remove
// or rename it (sticky, as /tmp), another user's file cannot be replaced however writable it is;
// in the user's own folder, another user's file the user may not write is said to be that user's,
// not merely read-only (the user cannot make it writable). The files are made by an administrator
// beforehand (scripts/test.sh does, and names their folder in OSTREL_OTHER_USERS_FILES): "shared"
// (mode 1777) holding T.sqlite (mode 0666), and "own" (this user's) holding T.sqlite (mode 0644).
TEST_F(SaveRefusalWordsTest, AnotherUsersFileIsRefusedSayingWhatTheSystemRefuses) {
    if (::geteuid() == 0) GTEST_SKIP() << "an administrator may replace and write any file";
    const char* const prepared = std::getenv("OSTREL_OTHER_USERS_FILES");
    if (!prepared) GTEST_SKIP() << "no other user's files were prepared (OSTREL_OTHER_USERS_FILES)";
    const QDir others(QString::fromLocal8Bit(prepared));
    const struct {
        const char* folder;
        const char* says;
    } cases[] = {
        {"shared", " is another user's, in a folder where only its owner may replace it: save under another name."},
        {"own", " belongs to another user, and you may not write it: save under another name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = others.filePath(c.folder);
        const QString file = QDir(folder).filePath("T.sqlite");
        ASSERT_TRUE(QFileInfo::exists(file));
        ASSERT_NE(QFileInfo(file).ownerId(), ::geteuid());
        const std::map<QString, QByteArray> before = filesWithBytes(folder);
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, file), CommandOutcome::Failed);
        EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + QDir::toNativeSeparators(file) + c.says});
        EXPECT_TRUE(host.activity.empty());
        EXPECT_TRUE(filesWithBytes(folder) == before) << "the folder changed";
    }
}

// Another user's file that this user may write, in a folder writable by all that is not sticky
// (anyone may remove or rename what is in it): the system lets the rename replace it, and so does
// the save. Only a sticky folder (the case above) keeps another user's file from being replaced.
// The file is an administrator's, made beforehand by scripts/test.sh in "open" under
// OSTREL_OTHER_USERS_FILES (the folder mode 0777, the file mode 0666); this user fills it with a
// database first.
TEST_F(SaveRefusalWordsTest, AnotherUsersWritableFileInAFolderThatIsNotStickyIsReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "an administrator may replace any file";
    const char* const prepared = std::getenv("OSTREL_OTHER_USERS_FILES");
    if (!prepared) GTEST_SKIP() << "no other user's files were prepared (OSTREL_OTHER_USERS_FILES)";
    const QString folder = QDir(QString::fromLocal8Bit(prepared)).filePath("open");
    const QString file = QDir(folder).filePath("T.sqlite");
    struct stat folderStatus {};
    struct stat fileStatus {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &folderStatus), 0);
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &fileStatus), 0);
    ASSERT_EQ(folderStatus.st_mode & S_ISVTX, 0u) << "the folder is sticky";
    ASSERT_NE(folderStatus.st_uid, ::geteuid());
    ASSERT_NE(fileStatus.st_uid, ::geteuid());
    {
        QFile emptied(file);
        ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate)) << "the file is not writable";
    }
    makeOldFile(file);
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, file), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(rowsInFile(file, "sales").size(), 2u);
}

// An administrator may replace any file: another user's file in a sticky folder of another user
// (where that user's own program could not replace it, as above) is saved onto.
TEST_F(SaveRefusalWordsTest, AnAdministratorReplacesAnotherUsersFileInAStickyFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only an administrator may replace another user's file there";
    const struct passwd* other = ::getpwnam("nobody");
    if (!other) GTEST_SKIP() << "no user \"nobody\" to own the file";
    const QString folder = tmp.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray folderName = QFile::encodeName(folder);
    ASSERT_EQ(::chown(folderName.constData(), other->pw_uid, other->pw_gid), 0);
    ASSERT_EQ(::chmod(folderName.constData(), 01777), 0);
    const QString file = QDir(folder).filePath("T.sqlite");
    makeOldFile(file);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), other->pw_uid, other->pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, file), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(rowsInFile(file, "sales").size(), 2u);
}

// Another copy of this program that only has the file open (idle, or in a transaction), and is not
// saving onto it, is waited for as briefly as a transaction is, not as long as another copy's save
// may take (30 seconds): the refusal comes within seconds, and says that copy has the file open.
TEST_F(SaveRefusalWordsTest, AnotherCopyThatOnlyHasTheFileOpenIsToldOfWithinSeconds) {
    const struct {
        const char* what;
        std::vector<const char*> opens;
    } cases[] = {
        {"idle after a read", {"SELECT count(*) FROM old"}},
        {"with a transaction open", {"BEGIN", "INSERT INTO old VALUES ('theirs')"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        removeTarget();
        makeOldFile(target);
        SqlitePeer other(SqlitePeer::Kind::AnotherCopy, target);
        for (const char* sql : c.opens) ASSERT_TRUE(other.ok(sql));

        // The save's wait lets the window paint at most once per 50 ms of it: waiting as briefly as
        // for a transaction (2 seconds), it does so some 40 times at most, however slow the machine;
        // waiting as for another copy's save, some 600 times.
        const int yieldsBefore = host.yieldCount;
        expectRefused(SaveRefusals::kOtherCopy);
        EXPECT_LT(host.yieldCount - yieldsBefore, 150) << "waited as for another copy's save";
    }
}

}  // namespace

namespace {

// A name SQLite pairs with another database (the database's name and "-journal", "-wal" or "-shm")
// is not saved onto, whether or not that database is there, also where a link leads to such a
// name: SQLite would take the saved file for that database's journal, log or shared memory. The
// save is refused with the reason before anything changes, and that database reads as before.
TEST_F(SaveRefusalWordsTest, ANameSQLitePairsWithAnotherDatabaseIsRefused) {
    const QString database = QDir(project).filePath("W.sqlite");
    makeOldFile(database);
    const struct {
        const char* name;     // saved onto, in the project
        const char* linksTo;  // where that name is a link, the name it leads to
        const char* refused;  // the name the refusal is about
        const char* what;
        const char* pairedWith;
    } cases[] = {
        {"W.sqlite-journal", nullptr, "W.sqlite-journal", "journal", "W.sqlite"},
        {"W.sqlite-wal", nullptr, "W.sqlite-wal", "write-ahead log", "W.sqlite"},
        {"W.sqlite-shm", nullptr, "W.sqlite-shm", "write-ahead log's shared memory", "W.sqlite"},
        {"Nothing.sqlite-wal", nullptr, "Nothing.sqlite-wal", "write-ahead log", "Nothing.sqlite"},
        {"Link.sqlite", "W.sqlite-journal", "W.sqlite-journal", "journal", "W.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QDir(project).filePath(c.name);
        if (c.linksTo) {
            ASSERT_TRUE(QFile::link(c.linksTo, name));
        }
        const std::map<QString, QByteArray> before = filesWithBytes(project);
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, name), CommandOutcome::Failed);
        const QString refused = QDir::toNativeSeparators(QDir(project).filePath(c.refused));
        const QString suffix = QString(c.refused).mid(QString(c.refused).lastIndexOf('-'));
        EXPECT_EQ(host.messages,
                  QStringList{"Database was not saved: " + refused + " ends in \"" + suffix + "\", as the " + c.what +
                              " that SQLite keeps beside a database named " +
                              QDir::toNativeSeparators(QDir(project).filePath(c.pairedWith)) +
                              " does: SQLite would take the saved file for that database's " + c.what +
                              ". Save under another name."});
        EXPECT_TRUE(host.activity.empty());
        EXPECT_TRUE(filesWithBytes(project) == before) << "the folder changed";
        EXPECT_EQ(rowsInFile(database, "old"), std::vector<QStringList>{{"before"}});
        if (c.linksTo) QFile::remove(name);
    }
}

// A program that locks the file with SQLite's dot-file locking (its "unix-dotfile" file layer)
// holds no lock the system keeps: while it has the file locked, the folder "<file>.lock" beside it
// says so, and the save is refused as the file being in use, before anything changes. That
// program's commit then lands, and once its lock is gone the save goes through.
TEST_F(SaveRefusalWordsTest, AFileLockedWithADotFileFolderIsInUse) {
    makeOldFile(target);
    sqlite3* other = nullptr;
    {
        const FileHold::OpensUnheld unheld;  // another program carries none of this program's holds
        ASSERT_EQ(sqlite3_open_v2(target.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, "unix-dotfile"),
                  SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(other, "BEGIN; INSERT INTO old VALUES ('theirs')", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(QFileInfo(target + ".lock").isDir());

    expectRefused(" is in use by another program, which holds it locked with the folder " + at +
                  ".lock beside it: end its transaction or close the file there, then save again. (A program that "
                  "ended while it held the file leaves that folder behind: then remove it.)");

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(rowsInFile(target, "old"), (std::vector<QStringList>{{"before"}, {"theirs"}}));
    ASSERT_FALSE(QFileInfo::exists(target + ".lock"));
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
}

}  // namespace
