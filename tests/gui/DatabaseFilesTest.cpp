/*
 * Tests the engine's Save Database and Load Database commands against a fixture that opens a
 * project folder and builds a working database of three tables. Each test runs a DatabaseFiles
 * save or open, or the dialog-driven commands, and checks two things: the host's recorded calls,
 * messages and activity, and the written file read back with the plain SQLite API. The save tests
 * cover replacing a file, keeping the existing target when the copy fails, removing only an
 * interrupted save's scratch copies, and saving onto the opened file. The load tests cover
 * refusing non-databases, keeping an edited query, and taking later writes into the file.
 */
#include "workbench/DatabaseFiles.h"

#include "engine/FileDialogs.h"
#include "engine/LoadQueue.h"

#include "EditorTestSupport.h"
#include "support/FileSizeLimit.h"

#include <sqlite3.h>
#include <stdexcept>

using namespace editortest;

namespace {

// Reads a table of a database file with the plain SQLite API: every row, values as text.
std::vector<QStringList> rowsInFile(const QString& path, const QString& table) {
    std::vector<QStringList> rows;
    sqlite3* db = nullptr;
    // Opened read-only, so checking a file never writes a journal beside it or changes it while
    // the code under test may still hold it.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here before
        // the empty list is returned.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    // quoteName lets names such as my "odd" table through, and ordering by rowid gives rows in the
    // order they were inserted, which is the order the fixture's TableDef rows are compared in.
    const QByteArray sql = ("SELECT * FROM " + SQLiteDatabase::quoteName(table) + " ORDER BY rowid").toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            // Every column is read as text; a NULL value comes back as an empty string rather than
            // being skipped, so each row keeps its column count.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            rows.push_back(row);
        }
    }
    // Reached on both paths; when prepare failed st is still null and finalize does nothing with
    // it.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Reads sqlite_master, whose first column is the object type and second its name, keeping tables
// only; because rowsInFile orders by rowid, the names come in the order the tables were made.
QStringList tablesInFile(const QString& path) {
    QStringList names;
    for (const QStringList& row : rowsInFile(path, "sqlite_master"))
        if (row.value(0) == "table") names << row.value(1);
    return names;
}

// SetUp sets the projects' parent folder before opening the Sales folder under it, and builds the
// working database last so every test starts with the three tables below.
class DatabaseFilesTest : public EngineTest {
protected:
    // ReadSQLReservedWords runs before anything that quotes or imports names.
    void SetUp() override {
        EngineTest::SetUp();
        ModuleFileProcess::ReadSQLReservedWords(session);
        session.project.ProjectFolderParent = tmp.filePath("Ostrel Projects");
        project = openProjectFolder(tmp.filePath("Ostrel Projects/Sales"));
        makeWorkingDatabase(session, tables);
    }
    // Hidden files are listed too, so a scratch copy or journal left behind by a save cannot
    // escape the file count checks.
    QStringList filesInProject() const { return QDir(project).entryList(QDir::Files | QDir::Hidden); }

    // The rows carry a single quote in a value and the third table has double quotes and a space
    // in its names, so saving and reading back exercise quoting end to end.
    const std::vector<TableDef> tables{
        {"orders", {"id", "amount"}, {{"1", "9.50"}, {"2", "O'Brien's"}}},
        {"customers", {"name"}, {{"Ann"}, {"Bob"}, {"Cy"}}},
        {"my \"odd\" table", {"col one"}, {{"x"}}},
    };
    QString project;
};

TEST_F(DatabaseFilesTest, SavedFileHoldsEveryTableAndRow) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    // The host records the file activity before the message box; a save that succeeds yields Done
    // and exactly these two calls.
    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Done);
    EXPECT_EQ(host.calls, (QStringList{"fileActivity: DB Saved MyDatabase.sqlite", "messageBox: Save completed"}));

    EXPECT_EQ(tablesInFile(path), (QStringList{"orders", "customers", "my \"odd\" table"}));
    for (const TableDef& t : tables) EXPECT_EQ(rowsInFile(path, t.name), t.rows) << t.name.toStdString();
    EXPECT_EQ(filesInProject(), QStringList{"MyDatabase.sqlite"});  // no scratch file left behind

    // The working database is still the one in memory, with its tables.
    EXPECT_TRUE(session.MyDataBase->databaseFile().isEmpty());
    auto rs = session.MyDataBase->select("SELECT count(*) FROM customers");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0, 0), "3");
}

TEST_F(DatabaseFilesTest, SaveReplacesAnExistingFile) {
    // The target holds bytes that are no database, so the save must replace it rather than open or
    // merge into it.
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
    // BEGIN EXCLUSIVE with a write holds the file's lock, so the save's read of the source fails;
    // the ROLLBACK after the save keeps Dee out of the file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO customers VALUES ('Dee')", nullptr, nullptr, nullptr), SQLITE_OK);

    const QString target = writeFile("Ostrel Projects/Sales/Precious.sqlite", "precious bytes");
    DatabaseFiles::SaveDatabaseTo(session, target);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The failed save leaves the target byte for byte, logs no activity and leaves no scratch
    // copy, as only the two files remain.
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

    // Saving onto the file that is itself the working database keeps its rows, here the three
    // fixture rows plus Dee.
    DatabaseFiles::SaveDatabaseTo(session, path);
    EXPECT_EQ(host.messages, QStringList{"Save completed"});
    EXPECT_EQ(rowsInFile(path, "customers"), (std::vector<QStringList>{{"Ann"}, {"Bob"}, {"Cy"}, {"Dee"}}));
    // The connection still works after that save: Eve is written without error and reaches the
    // file, giving 5 rows.
    session.MyDataBase->execute("INSERT INTO customers VALUES ('Eve')");
    EXPECT_FALSE(session.MyDataBase->error());
    EXPECT_EQ(rowsInFile(path, "customers").size(), 5u);
}

TEST_F(DatabaseFilesTest, SaveToAFolderFails) {
    const QString folder = QDir(project).filePath("Folder.sqlite");
    // A folder under the target's name makes the save fail; the folder is left a folder and no
    // activity is logged.
    QDir().mkpath(folder);
    DatabaseFiles::SaveDatabaseTo(session, folder);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith("Database was not saved"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(host.activity.empty());
}

TEST_F(DatabaseFilesTest, LoadingAFileThatIsNoDatabaseKeepsTheTables) {
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    const QString path = writeFile("Ostrel Projects/Sales/notes.sqlite", "SQLite format? no, just some notes\n");
    // A file that is no database yields Failed with one message box, and the session keeps the
    // same database object, so its tables and values stay.
    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Failed);
    EXPECT_EQ(host.calls, QStringList{"messageBox: Not conencted"});
    EXPECT_EQ(session.MyDataBase, before);
    auto rs = session.MyDataBase->select("SELECT amount FROM orders WHERE id = '2'");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0, 0), "O'Brien's");
}

TEST_F(DatabaseFilesTest, LoadingASavedFileMakesItTheWorkingDatabase) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    // The working database is emptied so the count of orders below can only come from the loaded
    // file.
    makeWorkingDatabase(session, {});
    session.Greeting = "/* Query Name */ \n/*\nComments\n*/\n\n";
    // The editor text differs from the greeting only in letter case, which counts as untouched, so
    // the load may clear the editor.
    host.editorText = session.Greeting.toUpper();  // untouched but for letter case
    host.calls.clear();

    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Done);
    // The order is activity, the Connected box, then the editor set to empty and the SQL info
    // updated, which leaves no record names.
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
    // One extra character makes the editor text an edited query, so the load leaves it and never
    // calls setQueryEditorText.
    host.editorText = session.Greeting + "x";
    DatabaseFiles::OpenDatabaseFrom(session, path);
    EXPECT_EQ(host.editorText, session.Greeting + "x");
    EXPECT_FALSE(host.calls.contains("setQueryEditorText"));
}

TEST_F(DatabaseFilesTest, LoadingAMissingFileChangesNothing) {
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    // A missing file is no failure: the outcome is Done, the host sees no call at all and the
    // database object is unchanged.
    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, QDir(project).filePath("gone.sqlite")), CommandOutcome::Done);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(session.MyDataBase, before);
}

TEST_F(DatabaseFilesTest, TablesMadeAfterLoadingGoIntoTheFile) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    DatabaseFiles::OpenDatabaseFrom(session, path);
    SQLiteDatabase& db = *session.MyDataBase;
    // After loading, the working database is the file itself, so tables made through it are read
    // back from the file directly.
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
    // A data file processed while the loaded file is the working database lands as a table in that
    // file.
    ModuleFileProcess::ProcessDroppedFile(session, data);
    EXPECT_TRUE(tablesInFile(path).contains("people"));
    EXPECT_EQ(rowsInFile(path, "people").size(), 2u);
}

TEST_F(DatabaseFilesTest, NothingHappensWhileALoadRuns) {
    const QString path = QDir(project).filePath("MyDatabase.sqlite");
    DatabaseFiles::SaveDatabaseTo(session, path);
    host.calls.clear();
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    // With a load marked in progress, both commands return without a dialog, message or change: no
    // new database and no Other.sqlite.
    session.batch.FileDropInProgress = true;
    DatabaseFiles::OpenDatabaseFrom(session, path);
    DatabaseFiles::SaveDatabaseTo(session, QDir(project).filePath("Other.sqlite"));
    EXPECT_EQ(session.MyDataBase, before);
    EXPECT_FALSE(QFileInfo::exists(QDir(project).filePath("Other.sqlite")));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(DatabaseFilesTest, CommandsNeedAnOpenProject) {
    // With no project open, each command is refused with its own message box and the working
    // database stays.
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
    // The bytes of a real saved database feed the cut-off copy and the look-alikes; the file is
    // removed so it does not count among the project's files.
    const QByteArray database = readBytes(saved);
    QFile::remove(saved);
    // What saves killed half-way leave beside their target: a copy not yet written, one cut off
    // after its first page, and a journal.
    const QString empty = DatabaseFiles::ScratchCopyName("MyDatabase.sqlite");
    const QString cut = DatabaseFiles::ScratchCopyName("MyDatabase.sqlite");
    const std::pair<QString, QByteArray> left[] = {
        {empty, ""}, {cut, database.left(4096)}, {cut + "-journal", QByteArray(512, '\0')}};
    // The user's files that only look alike, databases among them: a copy kept under a name of the
    // same shape, names of other shapes, a name of the right shape whose check does not fit, a
    // copy of another target, and a copy whose name fits but that holds what no save writes.
    QString wrongCheck = DatabaseFiles::ScratchCopyName("MyDatabase.sqlite");
    // Flips the name's last character so its shape stays but its check no longer fits, for example
    // a trailing 0 becomes 1 and anything else becomes 0.
    wrongCheck[wrongCheck.size() - 1] = wrongCheck.endsWith('0') ? '1' : '0';
    const QString notesInside = DatabaseFiles::ScratchCopyName("MyDatabase.sqlite");
    const std::pair<QString, QByteArray> kept[] = {
        {"MyDatabase.sqlite.saving-backup", database},
        {"MyDatabase.sqlite.saving-Ab12Cd", database},
        {"MyDatabase.sqlite.saving-backup-journal", QByteArray(512, '\0')},
        {"MyDatabase.sqlite.backup", database},
        {"MyDatabase.sqlite.saving-notes.txt", "notes"},
        {wrongCheck, database},
        {DatabaseFiles::ScratchCopyName("Other.sqlite"), database},
        {notesInside, "my notes, not a database"},
    };
    // Every left-behind and look-alike file is written beside the target first; an empty path from
    // writeFile means the setup failed.
    for (const auto& [name, bytes] : left) ASSERT_FALSE(writeFile("Ostrel Projects/Sales/" + name, bytes).isEmpty());
    for (const auto& [name, bytes] : kept) ASSERT_FALSE(writeFile("Ostrel Projects/Sales/" + name, bytes).isEmpty());

    EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, path), CommandOutcome::Done);
    // After the save only the target and every kept file remain, each with its bytes unchanged, so
    // only the three left-behind files were removed.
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
// a later save of the same target leaves it and its journal alone, and it stays writeable.
TEST_F(DatabaseFilesTest, TheWorkingDatabaseOpenedFromALeftCopyIsNeverRemoved) {
    const QString target = QDir(project).filePath("MyDatabase.sqlite");
    // One name of a look-alike shape and one of the scratch shape: in both cases the copy opened
    // as the working database must survive.
    for (const QString& name : {QString("MyDatabase.sqlite.saving-Ab12Cd"), DatabaseFiles::ScratchCopyName("MyDatabase.sqlite")}) {
        SCOPED_TRACE(name.toStdString());
        makeWorkingDatabase(session, tables);
        const QString copy = QDir(project).filePath(name);
        ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, copy), CommandOutcome::Done);
        ASSERT_EQ(DatabaseFiles::OpenDatabaseFrom(session, copy), CommandOutcome::Done);
        SQLiteDatabase& db = *session.MyDataBase;
        // PERSIST keeps the journal file after the insert, so the later save has a journal of the
        // shape it removes, which it must leave alone here.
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
        // The copy gets Eve after the save, 5 rows, while the target holds the 4 rows as they were
        // when it was saved.
        EXPECT_EQ(rowsInFile(target, "customers").size(), 4u);
        // Dropping the database and its files lets the next name start from a fresh working
        // database and an empty folder.
        session.MyDataBase.reset();
        for (const QString& file : {copy, copy + "-journal", target}) QFile::remove(file);
    }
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
    // The failed replace leaves the old customers rows and every table in the file.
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
    // An open transaction shows that the save commits it even when its dialog is then cancelled.
    db.execute("BEGIN TRANSACTION");
    ASSERT_TRUE(db.inTransaction());
    EXPECT_EQ(DatabaseFiles::SaveDatabase(session), CommandOutcome::Done);  // cancelled
    EXPECT_FALSE(db.inTransaction());            // committed all the same
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(host.calls[0].startsWith("chooseSaveFile: ")) << host.calls[0].toStdString();
    // The save dialog proposes MyDatabase.sqlite; cancelling it yields Done with only the dialog's
    // call.
    EXPECT_TRUE(host.calls[0].contains(" | MyDatabase.sqlite | ")) << host.calls[0].toStdString();

    host.calls.clear();
    const std::shared_ptr<SQLiteDatabase> before = session.MyDataBase;
    EXPECT_EQ(DatabaseFiles::OpenDatabase(session), CommandOutcome::Done);  // cancelled
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(host.calls[0].startsWith("chooseOpenFile: ")) << host.calls[0].toStdString();
    EXPECT_EQ(session.MyDataBase, before);

    // Once the host answers the dialog with a path, the same command writes the file.
    host.saveFileAnswer = QDir(project).filePath("Chosen.sqlite");
    DatabaseFiles::SaveDatabase(session);
    EXPECT_EQ(rowsInFile(host.saveFileAnswer, "orders").size(), 2u);
}

}  // namespace
