#include "engine/DatabaseFiles.h"

#include "engine/ChosenFile.h"
#include "engine/FileDialogs.h"
#include "engine/LoadQueue.h"
#include "engine/ScratchCopy.h"
#include "engine/TableStatements.h"

#include "support/EngineTest.h"
#include "support/WorkingDatabase.h"
#include "support/DeferredForeignKey.h"
#include "support/Fifo.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"
#include "support/SaveRefusals.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"

#include <sqlite3.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A full disk under SQLite: while one lives, a write through SQLite's own file layer that would
// make a file longer fails with ENOSPC, as it does on a disk with no free block left, while writes
// inside a file's present length go through. SQLite takes it as it takes a real full disk
// ("database or disk is full"). The file layer's write calls are swapped through its documented
// system-call hooks and put back when it goes.
class FullDiskForSQLite {
public:
    FullDiskForSQLite() {
        vfs_ = sqlite3_vfs_find(nullptr);
        for (Hook& hook : hooks()) {
            hook.real = vfs_->xGetSystemCall(vfs_, hook.name);
            if (hook.real) replaced_ += vfs_->xSetSystemCall(vfs_, hook.name, hook.full) == SQLITE_OK;
        }
    }
    ~FullDiskForSQLite() {
        for (Hook& hook : hooks())
            if (hook.real) vfs_->xSetSystemCall(vfs_, hook.name, hook.real);
    }
    FullDiskForSQLite(const FullDiskForSQLite&) = delete;
    FullDiskForSQLite& operator=(const FullDiskForSQLite&) = delete;
    // Whether SQLite's writes go through the hooks at all (else the disk is not full).
    bool active() const { return replaced_ > 0; }

private:
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    struct Hook {
        const char* name;
        sqlite3_syscall_ptr full;
        sqlite3_syscall_ptr real = nullptr;
    };
    static bool grows(int fd, off_t offset, size_t bytes) {
        struct stat st {};
        return fstat(fd, &st) == 0 && offset + static_cast<off_t>(bytes) > st.st_size;
    }
    template <int I>
    static ssize_t fullPwrite(int fd, const void* buf, size_t bytes, off_t offset) {
        if (grows(fd, offset, bytes)) {
            errno = ENOSPC;
            return -1;
        }
        return reinterpret_cast<Pwrite>(hooks()[I].real)(fd, buf, bytes, offset);
    }
    static std::array<Hook, 2>& hooks() {
        static std::array<Hook, 2> all{Hook{"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&fullPwrite<0>)},
                                       Hook{"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&fullPwrite<1>)}};
        return all;
    }
    sqlite3_vfs* vfs_ = nullptr;
    int replaced_ = 0;
};

class DatabaseFilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        project = openSalesProject();
        makeWorkingDatabase(session, tables);
    }
    QStringList filesInProject() const { return QDir(project).entryList(QDir::Files | QDir::Hidden); }
    // How many rows the connection sees in its table customers; empty when it cannot read it.
    static QString customersIn(SQLiteDatabase& db) {
        const auto rs = db.select("SELECT count(*) FROM customers");
        return rs ? rs->value(0, 0) : QString();
    }
    // The amount of order 2 in the working database's "orders"; empty when it cannot be read.
    QString amountOfOrderTwo() const {
        const auto rs = session.MyDataBase->select("SELECT amount FROM orders WHERE id = '2'");
        return rs && rs->recordCount() == 1 ? rs->value(0, 0) : QString();
    }
    // Another copy of the program: a session of its own, with the same project open.
    struct OtherCopy {
        ScriptHost host;
        Session session{&host};
    };
    std::unique_ptr<OtherCopy> anotherCopy() const {
        auto copy = std::make_unique<OtherCopy>();
        ModuleFileProcess::ReadSQLReservedWords(copy->session);
        copy->session.project = session.project;
        return copy;
    }
    // Saves the working database into the file `path` and loads that file: it is then the working
    // database.
    ::testing::AssertionResult workIn(const QString& path) {
        if (DatabaseFiles::SaveDatabaseTo(session, path) != CommandOutcome::Done ||
            DatabaseFiles::OpenDatabaseFrom(session, path) != CommandOutcome::Done)
            return ::testing::AssertionFailure() << "could not save and load " << path.toStdString() << ": "
                                                 << host.messages.join(" | ").toStdString();
        return ::testing::AssertionSuccess();
    }

    const std::vector<TableDef> tables{
        {"orders", {"id", "amount"}, {{"1", "9.50"}, {"2", "O'Brien's"}}},
        {"customers", {"name"}, {{"Ann"}, {"Bob"}, {"Cy"}}},
        {"my \"odd\" table", {"col one"}, {{"x"}}},
    };
    QString project;
};

TEST_F(DatabaseFilesTest, SavedFileHoldsEveryTableAndRow) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Done);
    EXPECT_EQ(host.calls, (QStringList{"fileActivity: DB Saved MyDatabase.sqlite", "messageBox: Save completed"}));

    EXPECT_EQ(tablesInFile(path), (QStringList{"orders", "customers", "my \"odd\" table"}));
    for (const TableDef& t : tables) EXPECT_EQ(rowsInFile(path, t.name), t.rows) << t.name.toStdString();
    EXPECT_EQ(filesInProject(), QStringList{"MyDatabase.sqlite"});  // no scratch file left behind

    // The working database is still the one in memory, with its tables.
    EXPECT_TRUE(session.MyDataBase->databaseFile().isEmpty());
    EXPECT_EQ(customersIn(*session.MyDataBase), "3");
}

TEST_F(DatabaseFilesTest, SaveReplacesAnExistingFile) {
    const QString path = writeFile("Ostrel Projects/Sales/MyDatabase.sqlite", "not a database at all");
    DatabaseFiles::SaveDatabaseTo(session, path);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(rowsInFile(path, "customers").size(), 3u);
}

TEST_F(DatabaseFilesTest, FailedSaveKeepsTheExistingFile) {
    // The working database is a file that another program holds locked, so the copy cannot be read.
    const QString source = QDir(project).filePath("Work.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, source);
    DatabaseFiles::OpenDatabaseFrom(session, source);
    host.calls.clear();
    host.messages.clear();
    host.activity.clear();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(source.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO customers VALUES ('Dee')", nullptr, nullptr, nullptr), SQLITE_OK);

    const QString target = writeFile("Ostrel Projects/Sales/Precious.sqlite", "precious bytes");
    DatabaseFiles::SaveDatabaseTo(session, target);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(readBytes(target), QByteArray("precious bytes"));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith("Database was not saved")) << host.messages[0].toStdString();
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(filesInProject(), (QStringList{"Precious.sqlite", "Work.sqlite"}));
}

TEST_F(DatabaseFilesTest, ASaveTheDiskCannotTakeKeepsTheExistingFile) {
    const QString target = writeFile("Ostrel Projects/Sales/MyDatabase.sqlite", "precious bytes");
    // The disk takes the copy's first page only.
    EXPECT_EQ(withFileSizeLimit(4096, [&] { return DatabaseFiles::SaveDatabaseTo(session, target); }),
              CommandOutcome::Failed);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith("Database was not saved: ")) << host.messages[0].toStdString();
    EXPECT_EQ(readBytes(target), QByteArray("precious bytes"));
    EXPECT_EQ(filesInProject(), QStringList{"MyDatabase.sqlite"});
    EXPECT_TRUE(host.activity.empty());
}

TEST_F(DatabaseFilesTest, SaveOntoTheOpenedFileKeepsItsData) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    DatabaseFiles::OpenDatabaseFrom(session, path);
    session.MyDataBase->execute("INSERT INTO customers VALUES ('Dee')");
    host.messages.clear();

    DatabaseFiles::SaveDatabaseTo(session, path);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(rowsInFile(path, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}, {"Dee"}}));
    session.MyDataBase->execute("INSERT INTO customers VALUES ('Eve')");
    EXPECT_FALSE(session.MyDataBase->error());
    EXPECT_EQ(rowsInFile(path, "customers").size(), 5u);
}

// What is pending in the working database when a save starts and cannot be committed.
enum class Pending {
    // A transaction the user began whose row breaks a deferred foreign key: SQLite refuses the
    // commit and keeps the transaction open.
    ForeignKeyBroken,
    // A transaction of many new rows, the disk full by the time of the save: SQLite cannot write
    // them and rolls the transaction back.
    DiskFull,
};

struct FailedCommitCase {
    const char* what;
    Pending pending;
    bool loadDatabaseFirst;  // the working database is a file, opened by Load Database
    QString target;          // file name in the project; "Work.sqlite" is the loaded file itself
    QByteArray oldTarget;    // what a file already at the target holds (none when empty)
    QStringList says;        // in the message, beside "Database was not saved: "
    bool stillPending;       // the transaction is open after the save
};

void PrintTo(const FailedCommitCase& c, std::ostream* os) { *os << c.what; }

// Instantiated as "DatabaseFilesTest/FailedCommitSaveTest...", so that a filter on
// "DatabaseFilesTest*" runs it with the rest of this file.
class FailedCommitSaveTest : public DatabaseFilesTest, public ::testing::WithParamInterface<FailedCommitCase> {};

TEST_P(FailedCommitSaveTest, SavesNothingAndSaysWhyAndWhatBecameOfThePendingChanges) {
    const FailedCommitCase& c = GetParam();
    const QString work = QDir(project).filePath("Work.sqlite");
    if (c.loadDatabaseFirst) {
        ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, work), CommandOutcome::Done);
        ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, work), CommandOutcome::Done);
    }
    const QString target = QDir(project).filePath(c.target);
    if (!c.oldTarget.isEmpty()) {
        ASSERT_FALSE(writeFile("Ostrel Projects/Sales/" + c.target, c.oldTarget).isEmpty());
    }
    SQLiteDatabase& db = *session.MyDataBase;
    const auto run = [&](const char* sql) { ASSERT_TRUE(db.execute(sql).ok()) << sql << ": " << db.errorMessage().toStdString(); };
    if (c.pending == Pending::ForeignKeyBroken) {
        ASSERT_TRUE(DeferredForeignKey{}.breakIn(db));  // tables p and c, a row in c pending
    } else {
        run("BEGIN");
        run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO customers SELECT printf('pending %05d', i) FROM n");
    }
    ASSERT_TRUE(db.inTransaction());
    host.calls.clear();
    host.messages.clear();
    host.activity.clear();

    CommandOutcome outcome;
    if (c.pending == Pending::DiskFull) {
        FullDiskForSQLite fullDisk;
        ASSERT_TRUE(fullDisk.active());
        outcome = DatabaseFiles::SaveDatabaseTo(session, target);
    } else {
        outcome = DatabaseFiles::SaveDatabaseTo(session, target);
    }

    EXPECT_EQ(outcome, CommandOutcome::Failed);
    ASSERT_EQ(host.messages.size(), 1) << host.messages.join(" | ").toStdString();
    const QString message = host.messages[0];
    EXPECT_TRUE(message.startsWith("Database was not saved: ")) << message.toStdString();
    for (const QString& words : c.says) EXPECT_TRUE(message.contains(words)) << message.toStdString();
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(db.inTransaction(), c.stillPending);
    if (c.target != "Work.sqlite") {
        if (c.oldTarget.isEmpty()) EXPECT_FALSE(QFileInfo::exists(target));
        else EXPECT_EQ(readBytes(target), c.oldTarget);
    }
    for (const QString& name : filesInProject()) EXPECT_FALSE(name.contains(".saving-")) << name.toStdString();
    // The committed rows are all there, in the working database and in its file; the pending
    // rows are not in the file, and are seen by the working database only while still pending.
    const auto count = [&](const char* table) {
        auto rs = db.select(QString("SELECT count(*) FROM ") + table);
        return rs ? rs->value(0, 0) : QString("no answer");
    };
    EXPECT_EQ(count("customers"), "3");
    if (c.pending == Pending::ForeignKeyBroken) {
        EXPECT_EQ(count("c"), c.stillPending ? "1" : "0");
    }
    if (c.loadDatabaseFirst) {
        EXPECT_EQ(rowsInFile(work, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}}));
        if (c.pending == Pending::ForeignKeyBroken) {
            EXPECT_TRUE(rowsInFile(work, "c").empty());
        }
    }
    auto check = db.select("PRAGMA integrity_check");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value(0, 0), "ok");

    // Once the user has ended what was pending (and the disk has room again), the save goes through.
    db.rollback();
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(rowsInFile(target, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}}));
}

const QStringList kStillPending{"FOREIGN KEY constraint failed", "still pending", "COMMIT or ROLLBACK", "query editor"};
const QStringList kRolledBack{"database or disk is full", "rolled them back", "lost"};

INSTANTIATE_TEST_SUITE_P(
    DatabaseFilesTest, FailedCommitSaveTest,
    ::testing::Values(
        FailedCommitCase{"ForeignKeyToAnotherFile", Pending::ForeignKeyBroken, false, "Precious.sqlite",
                         "precious bytes", kStillPending, true},
        FailedCommitCase{"ForeignKeyOntoTheLoadedFile", Pending::ForeignKeyBroken, true, "Work.sqlite", {},
                         kStillPending, true},
        FailedCommitCase{"DiskFullOntoTheLoadedFile", Pending::DiskFull, true, "Work.sqlite", {}, kRolledBack, false},
        FailedCommitCase{"DiskFullToAnotherFile", Pending::DiskFull, true, "Copy.sqlite", {}, kRolledBack, false}),
    [](const ::testing::TestParamInfo<FailedCommitCase>& info) { return std::string(info.param.what); });

// The menu command checks the commit before it asks for a file: a database that cannot be saved
// asks for none.
TEST_F(DatabaseFilesTest, SaveDatabaseAsksForNoFileWhenThePendingChangesCannotBeCommitted) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(DeferredForeignKey{}.breakIn(db));
    host.saveFileAnswer = QDir(project).filePath("Chosen.sqlite");

    EXPECT_EQ(DatabaseFiles::SaveDatabase(session), CommandOutcome::Failed);
    ASSERT_EQ(host.calls.size(), 1) << host.calls.join(" | ").toStdString();
    EXPECT_TRUE(host.calls[0].startsWith("messageBox: Database was not saved: ")) << host.calls[0].toStdString();
    EXPECT_TRUE(host.calls[0].contains("FOREIGN KEY constraint failed")) << host.calls[0].toStdString();
    EXPECT_TRUE(db.inTransaction());
    EXPECT_FALSE(QFileInfo::exists(host.saveFileAnswer));
}

// Only a regular file is replaced by a save: a folder or a FIFO of that name is refused with what it
// is, and stays.
TEST_F(DatabaseFilesTest, ASaveOntoWhatIsNoRegularFileIsRefusedAndLeavesIt) {
    for (const bool fifo : {false, true}) {
        const QString path = QDir(project).filePath(fifo ? "Pipe.sqlite" : "Folder.sqlite");
        SCOPED_TRACE(path.toStdString());
        std::optional<Fifo> pipe;
        if (fifo) {
            pipe.emplace(path);
            ASSERT_TRUE(pipe->made());
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Failed);
        EXPECT_EQ(host.messages, QStringList{"Database was not saved: " + QDir::toNativeSeparators(path) +
                                             (fifo ? " is not a regular file (a FIFO)" : " is a folder")});
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(status.st_mode) : S_ISDIR(status.st_mode));
        EXPECT_TRUE(host.activity.empty());
        for (const QString& name : filesInProject()) EXPECT_FALSE(name.contains(".saving-")) << name.toStdString();
    }
}

TEST_F(DatabaseFilesTest, LoadingAFileThatIsNoDatabaseKeepsTheTables) {
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    const QString path = writeFile("Ostrel Projects/Sales/notes.sqlite", "SQLite format? no, just some notes\n");
    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Failed);
    EXPECT_EQ(host.calls, QStringList{"messageBox: Not conencted"});
    EXPECT_EQ(session.MyDataBase, before);
    EXPECT_EQ(amountOfOrderTwo(), "O'Brien's");
}

TEST_F(DatabaseFilesTest, LoadingASavedFileMakesItTheWorkingDatabase) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    makeWorkingDatabase(session, {});
    session.Greeting = "/* Query Name */ \n/*\nComments\n*/\n\n";
    host.editorText = session.Greeting.toUpper();  // untouched but for letter case
    host.calls.clear();

    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Done);
    EXPECT_EQ(host.calls, (QStringList{"fileActivity: DB Read MyDatabase.sqlite", "messageBox: Connected",
                                       "setQueryEditorText", "updateSQLinfo"}));
    EXPECT_EQ(host.editorText, "");
    EXPECT_EQ(host.sqlRecordNamesCount, 0);
    EXPECT_EQ(session.MyDataBase->databaseFile(), path);
    auto rs = session.MyDataBase->select("SELECT count(*) FROM orders");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0, 0), "2");
}

TEST_F(DatabaseFilesTest, LoadKeepsAnEditedQuery) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    session.Greeting = "/* Query Name */ \n/*\nComments\n*/\n\n";
    host.editorText = session.Greeting + "x";
    DatabaseFiles::OpenDatabaseFrom(session, path);
    EXPECT_EQ(host.editorText, session.Greeting + "x");
    EXPECT_FALSE(host.calls.contains("setQueryEditorText"));
}

// Load Database opens a regular file or a link to one. Anything else is refused before SQLite
// sees it (a FIFO would keep it waiting), with the reason, and the working database stays.
TEST_F(DatabaseFilesTest, LoadingWhatIsNoRegularFileKeepsTheTablesAndSaysWhy) {
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    const QString pipe = QDir(project).filePath("pipe.sqlite");
    const Fifo fifo(pipe);
    ASSERT_TRUE(fifo.made());
    const QString linkToPipe = QDir(project).filePath("pipe-link.sqlite");
    std::filesystem::create_symlink("pipe.sqlite", linkToPipe.toStdString());
    const QString folder = QDir(project).filePath("folder.sqlite");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::pair<QString, QString> cases[] = {
        {pipe, " is not a regular file (a FIFO)"},
        {linkToPipe, " is not a regular file (a FIFO)"},
        {folder, " is a folder"},
        {QDir(project).filePath("gone.sqlite"), " is no longer there (No such file or directory)"},
    };
    for (const auto& [path, says] : cases) {
        SCOPED_TRACE(path.toStdString());
        host.calls.clear();
        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Failed);
        EXPECT_EQ(host.calls, QStringList{"messageBox: Not conencted: " + QDir::toNativeSeparators(path) + says});
        EXPECT_EQ(session.MyDataBase, before);
    }
    EXPECT_EQ(amountOfOrderTwo(), "O'Brien's");
}

TEST_F(DatabaseFilesTest, TablesMadeAfterLoadingGoIntoTheFile) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    DatabaseFiles::OpenDatabaseFrom(session, path);
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.connect());
    db.execute("CREATE TABLE later (v varchar)");
    db.execute("INSERT INTO later VALUES ('kept')");
    EXPECT_EQ(rowsInFile(path, "later"), (std::vector<QStringList>{{"kept"}}));
}

TEST_F(DatabaseFilesTest, DataFileLoadsIntoTheOpenedFile) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    DatabaseFiles::OpenDatabaseFrom(session, path);
    const QString data = writeFile("people.csv", "name,age\nAnn,30\nBob,41\n");
    ModuleFileProcess::ProcessDroppedFile(session, data);
    EXPECT_TRUE(tablesInFile(path).contains("people"));
    EXPECT_EQ(rowsInFile(path, "people").size(), 2u);
}

TEST_F(DatabaseFilesTest, NothingHappensWhileALoadRuns) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    host.calls.clear();
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    session.batch.FileDropInProgress = true;
    DatabaseFiles::OpenDatabaseFrom(session, path);
    DatabaseFiles::SaveDatabaseTo(session, QDir(project).filePath("Other.sqlite"));
    EXPECT_EQ(session.MyDataBase, before);
    EXPECT_FALSE(QFileInfo::exists(QDir(project).filePath("Other.sqlite")));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(DatabaseFilesTest, CommandsNeedAnOpenProject) {
    TestProjects::leaveNoneOpen(session, session.project.ProjectFolderParent);
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    EXPECT_EQ(DatabaseFiles::OpenDatabase(session), CommandOutcome::Refused);
    EXPECT_EQ(DatabaseFiles::SaveDatabase(session), CommandOutcome::Refused);
    EXPECT_EQ(host.calls, (QStringList{"messageBox: Select a Project Folder first",
                                       "messageBox: Select a Project Folder first"}));
    EXPECT_EQ(session.MyDataBase, before);
}

TEST_F(DatabaseFilesTest, ASaveRemovesTheScratchCopiesAnInterruptedSaveLeftAndNothingElse) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    const QString saved = QDir(project).filePath("Saved.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, saved), CommandOutcome::Done);
    const QByteArray database = readBytes(saved);
    QFile::remove(saved);
    // What saves killed half-way leave in the folder, of this target and of others: a copy not yet
    // written, one cut off after its first page, one whose first page was never written (SQLite
    // writes page 1 last when its cache spills), one holding anything at all, and journals.
    const QString empty = DatabaseFiles::ScratchCopyName("MyDatabase.sqlite");
    const QString cut = DatabaseFiles::ScratchCopyName("MyDatabase.sqlite");
    const QString otherTarget = DatabaseFiles::ScratchCopyName("Other.sqlite");
    const QString dottedTarget = DatabaseFiles::ScratchCopyName("Old.saving-2023.sqlite");
    const std::pair<QString, QByteArray> left[] = {
        {empty, ""},
        {cut, database.left(4096)},
        {cut + "-journal", QByteArray(512, '\0')},
        {DatabaseFiles::ScratchCopyName("MyDatabase.sqlite"), QByteArray(4096, '\0') + database.mid(4096)},
        {DatabaseFiles::ScratchCopyName("MyDatabase.sqlite"), "my notes, not a database"},
        {otherTarget, database},
        {otherTarget + "-journal", QByteArray(512, '\0')},
        {dottedTarget, QByteArray(8192, '\0')},
        {DatabaseFiles::ScratchCopyName("Other.sqlite") + "-journal", QByteArray(512, '\0')},  // its copy gone
    };
    // The user's files that only look alike, databases among them: a copy kept under a name of the
    // same shape, names of other shapes, and names of the right shape whose check does not fit.
    QString wrongCheck = DatabaseFiles::ScratchCopyName("MyDatabase.sqlite");
    wrongCheck[wrongCheck.size() - 1] = wrongCheck.endsWith('0') ? '1' : '0';
    QString otherWrongCheck = DatabaseFiles::ScratchCopyName("Other.sqlite");
    otherWrongCheck[otherWrongCheck.size() - 1] = otherWrongCheck.endsWith('0') ? '1' : '0';
    const std::pair<QString, QByteArray> kept[] = {
        {"MyDatabase.sqlite.saving-backup", database},
        {"MyDatabase.sqlite.saving-Ab12Cd", database},
        {"MyDatabase.sqlite.saving-backup-journal", QByteArray(512, '\0')},
        {"MyDatabase.sqlite.backup", database},
        {"MyDatabase.sqlite.saving-notes.txt", "notes"},
        {wrongCheck, database},
        {wrongCheck + "-journal", QByteArray(512, '\0')},
        {otherWrongCheck, QByteArray(4096, '\0')},
        {DatabaseFiles::ScratchCopyName("Other.sqlite") + ".txt", "notes"},
    };
    for (const auto& [name, bytes] : left) ASSERT_FALSE(writeFile("Ostrel Projects/Sales/" + name, bytes).isEmpty());
    for (const auto& [name, bytes] : kept) ASSERT_FALSE(writeFile("Ostrel Projects/Sales/" + name, bytes).isEmpty());

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Done);
    QStringList expected{"MyDatabase.sqlite"};
    for (const auto& [name, bytes] : kept) expected << name;
    expected.sort();
    QStringList files = filesInProject();
    files.sort();
    EXPECT_EQ(files, expected);
    for (const auto& [name, bytes] : kept) EXPECT_EQ(readBytes(QDir(project).filePath(name)), bytes) << name.toStdString();
    EXPECT_EQ(rowsInFile(path, "customers").size(), 3u);
}

// A copy an interrupted save left, opened by the user to get it back, is the working database:
// a later save into its folder leaves it and its journal alone, and it stays writeable.
TEST_F(DatabaseFilesTest, TheWorkingDatabaseOpenedFromALeftCopyIsNeverRemoved) {
    const QString target = QDir(project).filePath("MyDatabase.sqlite");
    for (const QString& name : {QString("MyDatabase.sqlite.saving-Ab12Cd"), DatabaseFiles::ScratchCopyName("MyDatabase.sqlite"),
                                DatabaseFiles::ScratchCopyName("Other.sqlite")}) {
        SCOPED_TRACE(name.toStdString());
        makeWorkingDatabase(session, tables);
        const QString copy = QDir(project).filePath(name);
        ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, copy), CommandOutcome::Done);
        ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, copy), CommandOutcome::Done);
        SQLiteDatabase& db = *session.MyDataBase;
        db.execute("PRAGMA journal_mode=PERSIST");  // the journal stays beside the database
        db.execute("INSERT INTO customers VALUES ('Dee')");
        ASSERT_TRUE(QFileInfo::exists(copy + "-journal"));
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_TRUE(QFileInfo::exists(copy));
        EXPECT_TRUE(QFileInfo::exists(copy + "-journal"));
        db.execute("INSERT INTO customers VALUES ('Eve')");
        EXPECT_FALSE(db.error()) << db.errorMessage().toStdString();
        EXPECT_EQ(rowsInFile(copy, "customers").size(), 5u);
        EXPECT_EQ(rowsInFile(target, "customers").size(), 4u);
        session.MyDataBase.reset();
        for (const QString& file : {copy, copy + "-journal", target}) QFile::remove(file);
    }
}

// The working database's file, renamed after it was opened to a name that carries a scratch
// copy's check (by another program, say), is still the working database: a save leaves it, also
// a save onto the name it was opened under.
TEST_F(DatabaseFilesTest, TheWorkingDatabaseIsNeverRemovedUnderANameItWasGivenAfterItWasOpened) {
    const QString work = QDir(project).filePath("Work.sqlite");
    ASSERT_TRUE(workIn(work));
    const QString moved = QDir(project).filePath(DatabaseFiles::ScratchCopyName("Work.sqlite"));
    ASSERT_EQ(std::rename(QFile::encodeName(work).constData(), QFile::encodeName(moved).constData()), 0);
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, work), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    ASSERT_TRUE(QFileInfo::exists(moved));
    EXPECT_EQ(rowsInFile(moved, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}}));
    EXPECT_EQ(rowsInFile(work, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}}));
    EXPECT_EQ(customersIn(*session.MyDataBase), "3");
}

// Another program saves over the loaded file as sync tools and editors do: it writes a new file
// and renames it onto the name. The working database still holds the file it opened, which no
// longer has a name: a save onto the name is then no mere commit, it writes the working database
// there.
TEST_F(DatabaseFilesTest, ASaveOntoTheLoadedNameAnotherProgramSavedOverWritesTheWorkingDatabaseThere) {
    const QString work = QDir(project).filePath("work.sqlite");
    ASSERT_TRUE(workIn(work));
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                           "INSERT INTO customers SELECT printf('new %03d', i) FROM n")
                    .ok());
    const QString theirs = QDir(project).filePath("work.sqlite.tmp");
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(theirs.toUtf8().constData(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "CREATE TABLE customers (name); INSERT INTO customers VALUES ('Theirs')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    ASSERT_EQ(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(work).constData()), 0);
    host.calls.clear();

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, work), CommandOutcome::Done);
    EXPECT_EQ(host.calls, (QStringList{"fileActivity: DB Saved work.sqlite", "messageBox: Save completed"}));
    const std::vector<QStringList> rows = rowsInFile(work, "customers");
    ASSERT_EQ(rows.size(), 103u);
    EXPECT_EQ(rows[0], QStringList{"Ann"});
    EXPECT_EQ(rows[3], QStringList{"new 001"});
    EXPECT_EQ(rows[102], QStringList{"new 100"});
    EXPECT_EQ(filesInProject(), QStringList{"work.sqlite"});
}

// A target that is a symbolic link stays one: the file it points to (through any links in
// between, or where a dangling link says it would be) gets the database, as the program's other
// files written through a link do. The save works in that file's folder: a copy an interrupted
// save left there goes.
TEST_F(DatabaseFilesTest, ASaveThroughASymbolicLinkWritesTheFileItPointsToAndKeepsTheLink) {
    enum class Shape {
        Absolute,          // the link holds the file's absolute path
        Relative,          // the link holds a path relative to the project
        ThroughSecondLink, // the link names a link in the project, which names the file
        ThroughFolderLink, // "Inner/../real.sqlite", with "Inner" a link to a folder beside the file
    };
    struct Case {
        const char* what;
        Shape shape;
        QByteArray oldTarget;  // what the file pointed to holds; none (a dangling link) when empty
    };
    const Case cases[] = {
        {"absolute link to a file", Shape::Absolute, "precious bytes"},
        {"relative link to a file", Shape::Relative, "precious bytes"},
        {"link to a link to a file", Shape::ThroughSecondLink, "precious bytes"},
        {"link through a link to a folder", Shape::ThroughFolderLink, "precious bytes"},
        {"dangling link", Shape::Absolute, {}},
        {"dangling link to a link", Shape::ThroughSecondLink, {}},
        {"dangling link through a link to a folder", Shape::ThroughFolderLink, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString elsewhere = tmp.filePath(QString("Elsewhere%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(elsewhere + "/Deeper"));
        const QString real = QDir(elsewhere).filePath("real.sqlite");
        if (!c.oldTarget.isEmpty()) {
            ASSERT_FALSE(writeFile(QString("Elsewhere%1/real.sqlite").arg(n), c.oldTarget).isEmpty());
        }
        const QString leftCopy = QString("Elsewhere%1/").arg(n) + DatabaseFiles::ScratchCopyName("real.sqlite");
        ASSERT_FALSE(writeFile(leftCopy, QByteArray(4096, '\0')).isEmpty());
        const QString link = QDir(project).filePath(QString("Linked%1.sqlite").arg(n));
        const QString hop = QDir(project).filePath(QString("Hop%1.sqlite").arg(n));
        const QString inner = QDir(project).filePath(QString("Inner%1").arg(n));
        std::vector<std::pair<QString, std::filesystem::path>> links;
        switch (c.shape) {
            case Shape::Absolute: links = {{link, real.toStdString()}}; break;
            case Shape::Relative: links = {{link, QDir(project).relativeFilePath(real).toStdString()}}; break;
            case Shape::ThroughSecondLink:
                links = {{link, QFileInfo(hop).fileName().toStdString()},
                         {hop, QDir(project).relativeFilePath(real).toStdString()}};
                break;
            case Shape::ThroughFolderLink:
                links = {{inner, (elsewhere + "/Deeper").toStdString()},
                         {link, QString("Inner%1/../real.sqlite").arg(n).toStdString()}};
                break;
        }
        ++n;
        for (const auto& [from, to] : links) std::filesystem::create_symlink(to, from.toStdString());
        host.calls.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, link), CommandOutcome::Done);
        EXPECT_EQ(host.calls, (QStringList{"fileActivity: DB Saved " + QFileInfo(link).fileName(),
                                           "messageBox: Save completed"}));
        for (const auto& [from, to] : links) {
            EXPECT_TRUE(std::filesystem::is_symlink(from.toStdString())) << from.toStdString();
            std::error_code ec;
            EXPECT_EQ(std::filesystem::read_symlink(from.toStdString(), ec), to) << from.toStdString();
        }
        EXPECT_FALSE(std::filesystem::is_symlink(real.toStdString()));
        EXPECT_EQ(rowsInFile(real, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}}));
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"real.sqlite"});
        EXPECT_TRUE(QDir(elsewhere + "/Deeper").isEmpty());
        for (const QString& name : QDir(project).entryList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_FALSE(name.contains(".saving-") || name == "real.sqlite") << name.toStdString();
    }
}

TEST_F(DatabaseFilesTest, ASaveThroughALoopOfLinksFailsAndKeepsTheLinks) {
    const QString a = QDir(project).filePath("A.sqlite");
    const QString b = QDir(project).filePath("B.sqlite");
    std::filesystem::create_symlink("B.sqlite", a.toStdString());
    std::filesystem::create_symlink("A.sqlite", b.toStdString());

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, a), CommandOutcome::Failed);
    EXPECT_EQ(host.calls, QStringList{"messageBox: Database was not saved: " + QDir::toNativeSeparators(a) +
                                      " is a link in a loop of symbolic links"});
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink(a.toStdString(), ec), std::filesystem::path("B.sqlite"));
    EXPECT_EQ(std::filesystem::read_symlink(b.toStdString(), ec), std::filesystem::path("A.sqlite"));
    EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"A.sqlite", "B.sqlite"}));
}

TEST_F(DatabaseFilesTest, AFailedReplaceInADatabaseFileKeepsTheOldTableInTheFile) {
    const QString path = QDir(project).filePath("Work.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Done);
    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Done);
    host.calls.clear();
    // A file for "customers" whose create the database refuses (it takes no table of two columns).
    sqlite3_limit(session.MyDataBase->handle(), SQLITE_LIMIT_COLUMN, 1);
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        return false;
    };
    ModuleFileProcess::DataFilesFromDrop(session, {writeFile("in/customers.csv", "name,city\nDee,Oslo\n")});
    EXPECT_EQ(rowsInFile(path, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}}));
    EXPECT_EQ(tablesInFile(path), (QStringList{"orders", "customers", "my \"odd\" table"}));

    // And a replace that works is in the file at once.
    sqlite3_limit(session.MyDataBase->handle(), SQLITE_LIMIT_COLUMN, 2000);
    ModuleFileProcess::DataFilesFromDrop(session, {writeFile("in/customers.csv", "name,city\nDee,Oslo\n")});
    EXPECT_EQ(rowsInFile(path, "customers"), (std::vector<QStringList>{{"Dee", "Oslo"}}));
    EXPECT_EQ(tablesInFile(path), (QStringList{"orders", "my \"odd\" table", "customers"}));  // made anew, so last
}

// The whole commands through the engine's file dialogs (scripted by the host).
TEST_F(DatabaseFilesTest, CommandsProposeTheProjectFolderAndCancelChangesNothing) {
    SQLiteDatabase& db = *session.MyDataBase;
    db.execute("BEGIN TRANSACTION");
    ASSERT_TRUE(db.inTransaction());
    EXPECT_EQ(DatabaseFiles::SaveDatabase(session), CommandOutcome::Done);  // cancelled
    EXPECT_FALSE(db.inTransaction());            // committed all the same
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(host.calls[0].startsWith("chooseSaveFile: ")) << host.calls[0].toStdString();
    EXPECT_TRUE(host.calls[0].contains(" | MyDatabase.sqlite | ")) << host.calls[0].toStdString();

    host.calls.clear();
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    EXPECT_EQ(DatabaseFiles::OpenDatabase(session), CommandOutcome::Done);  // cancelled
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(host.calls[0].startsWith("chooseOpenFile: ")) << host.calls[0].toStdString();
    EXPECT_EQ(session.MyDataBase, before);

    host.saveFileAnswer = QDir(project).filePath("Chosen.sqlite");
    DatabaseFiles::SaveDatabase(session);
    EXPECT_EQ(rowsInFile(host.saveFileAnswer, "orders").size(), 2u);
}

struct LeftBesideCase {
    const char* what;
    LeftBeside left;
};

void PrintTo(const LeftBesideCase& c, std::ostream* os) { *os << c.what; }

class SaveBesideALeftWriterTest : public DatabaseFilesTest, public ::testing::WithParamInterface<LeftBesideCase> {};

// A save onto a database file that a killed program left a journal or a write-ahead log beside:
// SQLite would play it into whatever file has that name when it next opens it. The save lets the
// old file settle first, so the saved file opens as it was saved.
TEST_P(SaveBesideALeftWriterTest, TheSavedFileOpensAsSaved) {
    const QString target = QDir(project).filePath("MyDatabase.sqlite");
    ASSERT_TRUE(leaveAnUnfinishedWriter(project, target, GetParam().left));

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
    EXPECT_FALSE(QFileInfo::exists(target + "-wal"));

    host.messages.clear();
    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Connected"});
    SQLiteDatabase& db = *session.MyDataBase;
    EXPECT_EQ(db.tableNames(), (QStringList{"orders", "customers", "my \"odd\" table"}));
    for (const TableDef& t : tables) EXPECT_EQ(rowsInFile(target, t.name), t.rows) << t.name.toStdString();
    auto check = db.select("PRAGMA integrity_check");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value(0, 0), "ok");
}

INSTANTIATE_TEST_SUITE_P(DatabaseFilesTest, SaveBesideALeftWriterTest,
                         ::testing::Values(LeftBesideCase{"HotJournal", LeftBeside::HotJournal},
                                           LeftBesideCase{"WalFrames", LeftBeside::WalFrames}),
                         [](const ::testing::TestParamInfo<LeftBesideCase>& info) { return std::string(info.param.what); });

// The old file's write-ahead log cannot be settled while another program has the file open: the
// save is refused, and the file and its log are left exactly as they were. Once the other program
// has let go, the save goes through.
TEST_F(DatabaseFilesTest, ASaveOntoAFileAnotherProgramHoldsInWalModeIsRefusedAndChangesNothing) {
    const QString target = QDir(project).filePath("MyDatabase.sqlite");
    ASSERT_TRUE(leaveAnUnfinishedWriter(project, target, LeftBeside::WalFrames));
    {
        // Another program, in a process of its own, as a user's other SQLite tool is.
        SqlitePeer holder(SqlitePeer::Kind::Plain, target);
        ASSERT_TRUE(holder.ok("SELECT count(*) FROM old"));  // the log is read: the file is in use
        const QByteArray file = readBytes(target);
        const QByteArray log = readBytes(target + "-wal");

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        EXPECT_EQ(host.messages,
                  QStringList{"Database was not saved: " + QDir::toNativeSeparators(target) +
                              "-wal beside it holds changes another program has not yet written into it: close the "
                              "file in the other program, then save again."});
        EXPECT_TRUE(host.activity.empty());
        EXPECT_EQ(readBytes(target), file);
        EXPECT_EQ(readBytes(target + "-wal"), log);
        for (const QString& name : filesInProject()) EXPECT_FALSE(name.contains(".saving-")) << name.toStdString();
    }
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(tablesInFile(target), (QStringList{"orders", "customers", "my \"odd\" table"}));
}

// A journal or log that belongs to no database SQLite can open (its database gone, or something
// else in its place) would still be played into the saved file: the save is refused and leaves it,
// saying that no database is there and that the way on is to move the file away.
TEST_F(DatabaseFilesTest, ASaveBesideAJournalWithoutItsDatabaseIsRefusedAndChangesNothing) {
    const QString target = QDir(project).filePath("MyDatabase.sqlite");
    for (const LeftBeside left : {LeftBeside::HotJournal, LeftBeside::WalFrames}) {
        const QString suffix = left == LeftBeside::HotJournal ? "-journal" : "-wal";
        ASSERT_TRUE(leaveAnUnfinishedWriter(project, target, left));
        const QByteArray journal = readBytes(target + suffix);
        for (const QByteArray& inPlace : {QByteArray(), QByteArray("my notes, not a database")}) {
            SCOPED_TRACE((suffix + (inPlace.isEmpty() ? " database gone" : " notes in its place")).toStdString());
            QFile::remove(target);
            if (!inPlace.isEmpty()) {
                ASSERT_FALSE(writeFile("Ostrel Projects/Sales/MyDatabase.sqlite", inPlace).isEmpty());
            }
            host.messages.clear();

            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
            EXPECT_EQ(host.messages,
                      QStringList{"Database was not saved: " + QDir::toNativeSeparators(target) + suffix +
                                  " beside it is left from a database that is no longer there (" +
                                  (inPlace.isEmpty() ? "there is no file of that name"
                                                     : "the file of that name is no database") +
                                  "), and SQLite would play it into the saved file: move it away, then save again."});
            EXPECT_EQ(readBytes(target + suffix), journal);
            EXPECT_EQ(QFileInfo::exists(target), !inPlace.isEmpty());
            if (!inPlace.isEmpty()) {
                EXPECT_EQ(readBytes(target), inPlace);
            }
            for (const QString& name : filesInProject()) EXPECT_FALSE(name.contains(".saving-")) << name.toStdString();
        }
        QFile::remove(target + suffix);
    }
}

// Two copies of the program save to one file at the same time (here two sessions, each on a thread
// of its own), both users having chosen the file as it was. The earlier save replaces it; the file
// there is then not the one the other user chose, and the later save is refused, saying so, and
// replaces nothing: the file holds the earlier one's database whole, and each copy keeps its own
// database. Saved again (chosen anew), it goes through. A save's clean-up of scratch copies left by
// killed saves runs while the other save writes its copy: it leaves that copy alone. Round after
// round, whichever comes first.
TEST_F(DatabaseFilesTest, OfTwoCopiesSavingOntoOneFileAtOnceTheLaterIsRefusedAndBothKeepTheirDatabases) {
    const QString target = QDir(project).filePath("MyDatabase.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    host.messages.clear();
    const auto fill = [](SQLiteDatabase& db, const char* table, int rows) {
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE %1 (v)").arg(table)).ok());
        ASSERT_TRUE(db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                                              "< %1) INSERT INTO %2 SELECT printf('row %08d of many', i) FROM n")
                                   .arg(rows)
                                   .arg(table))
                        .ok());
    };
    fill(*session.MyDataBase, "mine", 60000);
    ScriptHost otherHost;
    Session other(&otherHost);
    ModuleLoadData::CreateDbObject(other);
    ASSERT_TRUE(other.MyDataBase->connect());
    fill(*other.MyDataBase, "theirs", 20000);
    const QStringList mineTables{"orders", "customers", "my \"odd\" table", "mine"};
    const auto rowsIn = [](SQLiteDatabase& db, const char* table) {
        const auto rs = db.select(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        return rs ? rs->value(0, 0) : QString();
    };
    const QString refused = "Database was not saved: " + QDir::toNativeSeparators(target) +
                            " was replaced by another file after it was chosen: that file was left as it is. Save "
                            "again to replace it, or save under another name.";

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        host.messages.clear();
        otherHost.messages.clear();
        const ChosenFile mineChosen = ChosenFile::asNow(target);
        const ChosenFile theirsChosen = ChosenFile::asNow(target);
        CommandOutcome theirs = CommandOutcome::Refused;
        std::thread otherCopy([&] { theirs = DatabaseFiles::SaveDatabaseTo(other, theirsChosen); });
        const CommandOutcome mine = DatabaseFiles::SaveDatabaseTo(session, mineChosen);
        otherCopy.join();

        // One completed, the other was refused.
        ASSERT_NE(mine, theirs);
        const bool mineFirst = mine == CommandOutcome::Done;
        EXPECT_EQ(mineFirst ? theirs : mine, CommandOutcome::Failed);
        EXPECT_EQ(mineFirst ? host.messages : otherHost.messages, QStringList{"Save completed"});
        EXPECT_EQ(mineFirst ? otherHost.messages : host.messages, QStringList{refused});
        // The file is the earlier one's database, whole; each copy keeps its own.
        if (mineFirst) {
            EXPECT_EQ(tablesInFile(target), mineTables);
            EXPECT_EQ(rowsInFile(target, "mine").size(), 60000u);
        } else {
            EXPECT_EQ(tablesInFile(target), QStringList{"theirs"});
            EXPECT_EQ(rowsInFile(target, "theirs").size(), 20000u);
        }
        EXPECT_EQ(rowsIn(*session.MyDataBase, "mine"), "60000");
        EXPECT_EQ(rowsIn(*other.MyDataBase, "theirs"), "20000");
        EXPECT_EQ(filesInProject(), QStringList{"MyDatabase.sqlite"});

        // Chosen again, the file there now is replaced.
        Session& later = mineFirst ? other : session;
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(later, ChosenFile::asNow(target)), CommandOutcome::Done);
        EXPECT_EQ(tablesInFile(target), mineFirst ? QStringList{"theirs"} : mineTables);
        EXPECT_EQ(filesInProject(), QStringList{"MyDatabase.sqlite"});
    }
}

// Load Database ends the working connection: what is pending in a working file is committed first,
// and when that fails nothing is loaded and the changes stay pending.
TEST_F(DatabaseFilesTest, LoadDatabaseCommitsWhatIsPendingInTheWorkingFileFirst) {
    const QString work = QDir(project).filePath("Work.sqlite");
    const QString other = QDir(project).filePath("Other.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, work), CommandOutcome::Done);
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, other), CommandOutcome::Done);
    for (const QString& next : {work, other}) {
        SCOPED_TRACE(next.toStdString());
        ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, work), CommandOutcome::Done);
        const std::shared_ptr<SQLiteDatabase> db = session.MyDataBase;
        ASSERT_TRUE(db->execute("BEGIN").ok());
        ASSERT_TRUE(db->execute("SAVEPOINT mine").ok());
        ASSERT_TRUE(db->execute("INSERT INTO customers VALUES ('Dee')").ok());
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, next), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Connected"});
        EXPECT_EQ(rowsInFile(work, "customers").size(), 4u);
        ASSERT_TRUE(db->execute("DELETE FROM customers WHERE name = 'Dee'").ok());
    }

    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, work), CommandOutcome::Done);
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    ASSERT_TRUE(DeferredForeignKey{}.breakIn(*working));
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, other), CommandOutcome::Failed);
    EXPECT_EQ(host.messages,
              QStringList{"Not conencted: the pending changes could not be committed (FOREIGN KEY constraint failed). "
                          "They are still pending: end the transaction with COMMIT or ROLLBACK in the query editor, "
                          "then load the database again."});
    EXPECT_EQ(session.MyDataBase, working);
    EXPECT_TRUE(working->inTransaction());
}

// Makes `path` a database in write-ahead mode with a table "old" of one row, closed (its log
// copied in and removed).
::testing::AssertionResult makeWalDatabase(const QString& path) {
    OtherConnection maker(path);
    for (const char* sql : {"PRAGMA journal_mode=WAL", "CREATE TABLE old (v)", "INSERT INTO old VALUES ('theirs')"})
        if (auto done = maker.run(sql); !done) return done;
    return ::testing::AssertionSuccess();
}

// Another program has the target open in write-ahead mode and idle: its log is empty (it has only
// read, or has just copied the log into the file) and its shared memory is there. Were the file
// replaced under it, its next change would go into a log SQLite plays into the new file. The save
// is refused and changes nothing; that program's change then lands in its own file, which stays
// whole, and once it has quit the save goes through.
TEST_F(DatabaseFilesTest, ASaveOntoAFileAnotherProgramHasOpenInWalModeIsRefusedWhateverItsLogHolds) {
    const QString target = QDir(project).filePath("T.sqlite");
    for (const char* idle : {"read", "checkpointed"}) {
        SCOPED_TRACE(idle);
        for (const QString& end : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(target + end);
        ASSERT_TRUE(makeWalDatabase(target));
        {
            // Another program, in a process of its own, as a user's other SQLite tool is.
            SqlitePeer holder(SqlitePeer::Kind::Plain, target);
            if (std::string(idle) == "read") {
                ASSERT_TRUE(holder.ok("SELECT count(*) FROM old"));
            } else {
                ASSERT_TRUE(holder.ok("INSERT INTO old VALUES ('more')"));
                ASSERT_TRUE(holder.ok("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
            ASSERT_TRUE(QFileInfo::exists(target + "-shm"));
            ASSERT_EQ(QFileInfo(target + "-wal").size(), 0);
            const QByteArray file = readBytes(target);
            host.messages.clear();

            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
            // The log holds nothing: the other program only has the file open.
            EXPECT_EQ(host.messages,
                      QStringList{"Database was not saved: " + QDir::toNativeSeparators(target) +
                                  SaveRefusals::kOpenInWal});
            EXPECT_EQ(readBytes(target), file);
            EXPECT_EQ(QFileInfo(target + "-wal").size(), 0);
            for (const QString& name : filesInProject()) EXPECT_FALSE(name.contains(".saving-")) << name.toStdString();
            ASSERT_TRUE(holder.ok("INSERT INTO old VALUES ('after')"));
        }  // that program quits
        EXPECT_EQ(rowsInFile(target, "old").back(), QStringList{"after"});
        host.messages.clear();
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_EQ(tablesInFile(target), (QStringList{"orders", "customers", "my \"odd\" table"}));
        EXPECT_EQ(rowsInFile(target, "customers").size(), 3u);
    }
}

// A journal SQLite would not play back (journal_mode=PERSIST leaves one with a header of zeros,
// TRUNCATE an empty one) is nothing to settle: the save goes on, and the file opens as saved.
TEST_F(DatabaseFilesTest, AJournalSQLiteWouldNotPlayBackDoesNotStopASave) {
    const QString target = QDir(project).filePath("T.sqlite");
    for (const char* mode : {"PRAGMA journal_mode=PERSIST", "PRAGMA journal_mode=TRUNCATE"}) {
        SCOPED_TRACE(mode);
        for (const QString& end : {QString(), QStringLiteral("-journal")}) QFile::remove(target + end);
        {
            OtherConnection user(target);
            for (const char* sql : {mode, "CREATE TABLE old (v)", "INSERT INTO old VALUES ('x')"}) ASSERT_TRUE(user.run(sql));
        }
        ASSERT_TRUE(QFileInfo::exists(target + "-journal"));
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_EQ(tablesInFile(target), (QStringList{"orders", "customers", "my \"odd\" table"}));
        for (const TableDef& t : tables) EXPECT_EQ(rowsInFile(target, t.name), t.rows) << t.name.toStdString();
    }
}

// SQLite opens the files beside a database by their names (a journal to look for a hot one, a log
// and its shared memory in write-ahead mode). One that is no regular file is refused before SQLite
// looks at it, by Load Database and Save Database alike: the window never waits on a FIFO there,
// and nothing is saved next to what SQLite could not use.
TEST_F(DatabaseFilesTest, WhatIsNoRegularFileBesideADatabaseIsRefusedBeforeSQLiteOpensIt) {
    const QString target = QDir(project).filePath("T.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    const QByteArray saved = readBytes(target);
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    for (const QString suffix : {"-journal", "-wal", "-shm"}) {
        for (const bool fifo : {true, false}) {
            const QString beside = target + suffix;
            SCOPED_TRACE((beside + (fifo ? " FIFO" : " folder")).toStdString());
            std::optional<Fifo> pipe;
            if (fifo) {
                pipe.emplace(beside);
                ASSERT_TRUE(pipe->made());
            } else {
                ASSERT_TRUE(QDir().mkpath(beside));
            }
            const QString says = QDir::toNativeSeparators(beside) +
                                 (fifo ? QString(" is not a regular file (a FIFO)") : QString(" is a folder"));
            host.messages.clear();

            EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, target), CommandOutcome::Failed);
            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
            EXPECT_EQ(host.messages, (QStringList{"Not conencted: " + says, "Database was not saved: " + says}));
            EXPECT_EQ(session.MyDataBase, working);
            EXPECT_EQ(readBytes(target), saved);
            EXPECT_EQ(filesInProject(), QStringList{"T.sqlite"});
            pipe.reset();
            QFile::remove(beside);
            QDir().rmdir(beside);
        }
    }
}

// A saved file is no more readable than the file it replaces: it keeps that file's permission bits,
// and so does the scratch copy from the moment SQLite opens it to write the database into it. A
// new file gets what the user's umask gives every new file.
TEST_F(DatabaseFilesTest, ASavedFileKeepsThePermissionsOfTheFileItReplaces) {
    // Records the permission bits of each scratch copy SQLite opens, through its file layer's hook.
    static std::vector<mode_t> copyModes;
    static sqlite3_syscall_ptr before = nullptr;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    before = vfs->xGetSystemCall(vfs, "open");
    ASSERT_NE(before, nullptr);
    const auto seeing = [](const char* path, int flags, int mode) -> int {
        const int fd = reinterpret_cast<int (*)(const char*, int, int)>(before)(path, flags, mode);
        struct stat status {};
        if (fd >= 0 && std::strstr(path, ".saving-") && ::fstat(fd, &status) == 0)
            copyModes.push_back(status.st_mode & 0777);
        return fd;
    };
    ASSERT_EQ(vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(+seeing)), SQLITE_OK);
    const mode_t umaskBefore = ::umask(022);

    const QString target = QDir(project).filePath("T.sqlite");
    struct Case {
        int old;  // -1: no file there yet
        mode_t umask;
        mode_t saved;
    };
    for (const Case c : {Case{0600, 022, 0600}, Case{0640, 022, 0640}, Case{0666, 022, 0666}, Case{0604, 077, 0604},
                         Case{-1, 027, 0640}, Case{-1, 022, 0644}}) {
        SCOPED_TRACE(testing::Message() << std::oct << "old " << c.old << " umask " << c.umask);
        QFile::remove(target);
        if (c.old >= 0) {
            ASSERT_FALSE(writeFile("Ostrel Projects/Sales/T.sqlite", "old").isEmpty());
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.old), 0);
        }
        ::umask(c.umask);
        copyModes.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.saved);
        EXPECT_EQ(copyModes, std::vector<mode_t>{c.saved});
    }
    ::umask(umaskBefore);
    vfs->xSetSystemCall(vfs, "open", before);
}

// Any name the file system takes for a database can be saved, however long: the scratch copy's
// name is made to fit, and a copy of that kind an interrupted save left is removed by the next.
TEST_F(DatabaseFilesTest, ANameAsLongAsTheFileSystemTakesCanBeSaved) {
    for (const int characters : {78, 80, 82}) {  // 3 bytes each, and ".sqlite": 241, 247, 253 bytes
        const QString name = QString(characters, QChar(0x6570)) + ".sqlite";
        SCOPED_TRACE(name.toUtf8().size());
        const QString target = QDir(project).filePath(name);
        const QString left = DatabaseFiles::ScratchCopyName(name);
        EXPECT_LE(QFile::encodeName(left + "-journal").size(), 255);
        ASSERT_FALSE(writeFile("Ostrel Projects/Sales/" + left, QByteArray(4096, '\0')).isEmpty());
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.messages, QStringList{"Save completed"});
        EXPECT_EQ(tablesInFile(target), (QStringList{"orders", "customers", "my \"odd\" table"}));
        EXPECT_EQ(filesInProject(), QStringList{name});
        QFile::remove(target);
    }
}

// A Load Database that fails (a file that is no database, one another program holds locked)
// leaves the working file's pending changes pending: the user's transaction is still theirs to
// end, and a ROLLBACK still brings the rows back.
TEST_F(DatabaseFilesTest, ALoadDatabaseThatFailsLeavesThePendingChangesAsTheyWere) {
    const QString work = QDir(project).filePath("Work.sqlite");
    const QString locked = QDir(project).filePath("Locked.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, work), CommandOutcome::Done);
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, locked), CommandOutcome::Done);
    const QString notes = writeFile("Ostrel Projects/Sales/notes.sqlite", "my notes, not a database");
    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, work), CommandOutcome::Done);
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    OtherConnection holder(locked);
    ASSERT_TRUE(holder.run("BEGIN EXCLUSIVE"));
    for (const auto& [chosen, says] :
         {std::pair{notes, QString("Not conencted")},
          std::pair{locked, "Not conencted: " + QDir::toNativeSeparators(locked) +
                                " is locked by another program (database is locked): try again when it is done "
                                "with it."}}) {
        SCOPED_TRACE(chosen.toStdString());
        ASSERT_TRUE(working->execute("BEGIN").ok());
        ASSERT_TRUE(working->execute("DELETE FROM customers").ok());
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, chosen), CommandOutcome::Failed);
        EXPECT_EQ(host.messages, QStringList{says});
        EXPECT_EQ(session.MyDataBase, working);
        EXPECT_TRUE(working->inTransaction());
        EXPECT_EQ(rowsInFile(work, "customers").size(), 3u);
        EXPECT_TRUE(working->execute("ROLLBACK").ok());
        EXPECT_EQ(customersIn(*working), "3");
    }
}

// The working file loaded again while a change so large that part of it is in the file already is
// pending (the working connection holds the file locked for it): the change is committed, and the
// file loads, as for any pending change.
TEST_F(DatabaseFilesTest, LoadDatabaseOfTheWorkingFileWithALargeChangePendingCommitsItAndLoads) {
    const QString work = QDir(project).filePath("Work.sqlite");
    ASSERT_TRUE(workIn(work));
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("PRAGMA cache_size=5").ok());
    ASSERT_TRUE(db.execute("BEGIN").ok());
    ASSERT_TRUE(db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                           "INSERT INTO customers SELECT printf('new customer %05d with a long name', i) FROM n")
                    .ok());
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, work), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Connected"});
    EXPECT_EQ(rowsInFile(work, "customers").size(), 5003u);
}

// Another copy of the program works in a scratch copy an interrupted save left (it loaded it to get
// its rows back). A save of this copy into that folder leaves that file alone: it is open in the
// other copy, which holds a lock on it while it is.
TEST_F(DatabaseFilesTest, AScratchCopyAnotherCopyOfTheProgramWorksInIsNeverRemoved) {
    const QString copy = QDir(project).filePath(DatabaseFiles::ScratchCopyName("T.sqlite"));
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, copy), CommandOutcome::Done);
    const auto otherCopy = anotherCopy();
    Session& other = otherCopy->session;
    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(other, copy), CommandOutcome::Done);
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, QDir(project).filePath("T.sqlite")), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    ASSERT_TRUE(QFileInfo::exists(copy));
    const DbStatus written = other.MyDataBase->execute("INSERT INTO customers VALUES ('Dee')");
    EXPECT_TRUE(written.ok()) << written.errorMessage.toStdString();
    EXPECT_EQ(rowsInFile(copy, "customers").size(), 4u);
}

// A copy that an interrupted save of a read-only file left is read-only too, so it cannot be held
// exclusively: it goes when no copy of the program holds it, and stays while another copy works in
// it. (As root every file may be written, and the usual road is taken.)
TEST_F(DatabaseFilesTest, ALeftCopyOfAReadOnlyFileGoesUnlessAnotherCopyOfTheProgramWorksInIt) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file: run as another user";
    const QString left = QDir(project).filePath(DatabaseFiles::ScratchCopyName("T.sqlite"));
    const QString used = QDir(project).filePath(DatabaseFiles::ScratchCopyName("T.sqlite"));
    for (const QString& copy : {left, used}) {
        ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, copy), CommandOutcome::Done);
        ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0444), 0);
    }
    const auto otherCopy = anotherCopy();
    Session& other = otherCopy->session;
    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(other, used), CommandOutcome::Done);
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, QDir(project).filePath("T.sqlite")), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_FALSE(QFileInfo::exists(left));
    ASSERT_TRUE(QFileInfo::exists(used));
    EXPECT_EQ(customersIn(*other.MyDataBase), "3");
}

// The working file moved away by another program: every command that writes says so, and how to
// go on; here Close Project's drops.
TEST_F(DatabaseFilesTest, DropsIntoAWorkingFileAnotherProgramMovedAwaySayWhatHappened) {
    const QString work = QDir(project).filePath("Work.sqlite");
    ASSERT_TRUE(workIn(work));
    ASSERT_TRUE(QFile::rename(work, QDir(project).filePath("Moved.sqlite")));
    host.messages.clear();

    ModuleFileProcess::SqlTableDropAll(session);
    const QString says = " was kept: the working database's file was moved, replaced or deleted by another program, "
                         "so nothing more can be written into it (attempt to write a readonly database): Save "
                         "Database keeps what it holds, and Load Database of the saved file goes on from there";
    EXPECT_EQ(host.messages, (QStringList{"Table orders" + says, "Table customers" + says, "Table my \"odd\" table" + says}))
        << host.messages.join(" | ").toStdString();
}

// A file another program puts in the place of the chosen one while SQLite opens it: which of the
// two was opened is not known, so nothing is loaded, and the message says why.
TEST_F(DatabaseFilesTest, LoadDatabaseOfAFileReplacedWhileItOpensSaysWhy) {
    const QString path = QDir(project).filePath("Work.sqlite");
    const QString theirs = QDir(project).filePath("Theirs.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Done);
    ASSERT_TRUE(QFile::copy(path, theirs));
    // When SQLite opens the chosen file, another program renames its own file onto the name.
    static QByteArray chosen, replacement;
    static sqlite3_syscall_ptr before = nullptr;
    chosen = QFile::encodeName(path);
    replacement = QFile::encodeName(theirs);
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    before = vfs->xGetSystemCall(vfs, "open");
    const auto replacing = [](const char* file, int flags, int mode) -> int {
        const int fd = reinterpret_cast<int (*)(const char*, int, int)>(before)(file, flags, mode);
        if (fd >= 0 && chosen == file) std::rename(replacement.constData(), chosen.constData());
        return fd;
    };
    ASSERT_EQ(vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(+replacing)), SQLITE_OK);
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Failed);
    vfs->xSetSystemCall(vfs, "open", before);
    EXPECT_EQ(host.messages, QStringList{"Not conencted: " + QDir::toNativeSeparators(path) +
                                         " could not be opened (the file was replaced while it was opened)"});
    EXPECT_EQ(session.MyDataBase, working);
}

// Pending changes that another program's lock keeps from being committed: the advice is to wait
// for that program or close it (a COMMIT in the query editor would fail the same way); nothing is
// loaded, and once the lock is gone the same command goes through.
TEST_F(DatabaseFilesTest, LoadDatabaseWhileAnotherProgramsLockKeepsThePendingChangesSaysWhatToWaitFor) {
    const QString work = QDir(project).filePath("Work.sqlite");
    const QString other = QDir(project).filePath("Other.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, work), CommandOutcome::Done);
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, other), CommandOutcome::Done);
    ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, work), CommandOutcome::Done);
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    ASSERT_TRUE(working->execute("BEGIN").ok());
    ASSERT_TRUE(working->execute("INSERT INTO customers VALUES ('Dee')").ok());
    {
        OtherConnection reader(work);
        ASSERT_TRUE(reader.run("BEGIN"));
        ASSERT_TRUE(reader.run("SELECT count(*) FROM customers"));  // holds its read lock
        host.messages.clear();

        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, other), CommandOutcome::Failed);
        EXPECT_EQ(host.messages,
                  QStringList{"Not conencted: the pending changes could not be committed (database is locked). They "
                              "are still pending: another program holds the database file locked; wait until it is "
                              "done with it or close it, then load the database again."});
        EXPECT_EQ(session.MyDataBase, working);
        EXPECT_TRUE(working->inTransaction());
    }
    host.messages.clear();
    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, other), CommandOutcome::Done);
    EXPECT_EQ(host.messages, QStringList{"Connected"});
    EXPECT_EQ(rowsInFile(work, "customers").size(), 4u);
}

// A file another program holds locked cannot be read now: Load Database says so, not that it is
// no database, and keeps the working database.
TEST_F(DatabaseFilesTest, LoadingAFileAnotherProgramHoldsLockedSaysSo) {
    const QString path = QDir(project).filePath("Locked.sqlite");
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Done);
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    OtherConnection holder(path);
    ASSERT_TRUE(holder.run("BEGIN EXCLUSIVE"));
    host.messages.clear();

    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Failed);
    EXPECT_EQ(host.messages, QStringList{"Not conencted: " + QDir::toNativeSeparators(path) +
                                         " is locked by another program (database is locked): try again when it is "
                                         "done with it."});
    EXPECT_EQ(session.MyDataBase, before);
}

}  // namespace
