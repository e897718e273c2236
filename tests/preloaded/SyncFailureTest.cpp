// A failed sync to disk is a failed write. Run with tests/preload/FailSync.c preloaded (CTest does
// that): while a test's FailingSync lives, every fsync() and fdatasync() of a file in its folder
// fails with EIO, as a failing disk, a network file system or a disk quota may report only there,
// after every write seemed to succeed. Whatever writes the file, the old one must stay byte for
// byte, nothing may be left beside it, and the user must be told.
//
// While a FailingFolderSync lives, only the sync of the folder fails: the new file is renamed into
// place, but the folder entry naming it may not reach the disk. The user must be told that too.
#include "engine/FileWrite.h"
#include "engine/DatabaseFiles.h"
#include "engine/ExportReport.h"
#include "engine/FixedWidthLayoutTemplate.h"
#include "engine/LoadQueue.h"
#include "dialogs/WindowExport.h"
#include "workbench/QueryFiles.h"
#include "workbench/QueryTextArea.h"

#include "gui/EditorTestSupport.h"
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/RecordSets.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <sqlite3.h>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace editortest;

// File contents in failure messages: the size and the first bytes, escaped.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.size() << " bytes \"" << bytes.left(40).toPercentEncoding(" ,.'/*()=").toStdString()
        << (bytes.size() > 40 ? "...\"" : "\"");
}

namespace {

// While it lives, syncs of files in the folder fail (see tests/preload/FailSync.c).
class FailingSync : public PreloadedFault {
public:
    explicit FailingSync(const QString& folder) : PreloadedFault("OSTREL_FAIL_SYNC_UNDER", folder) {}
};

// While it lives, syncs of the folder and the folders in it fail; their files sync (see
// tests/preload/FailSync.c).
class FailingFolderSync : public PreloadedFault {
public:
    explicit FailingFolderSync(const QString& folder) : PreloadedFault("OSTREL_FAIL_FOLDER_SYNC_UNDER", folder) {}
};

// While it lives, the folder and the folders in it cannot be synced at all, as on some network and
// FUSE file systems: the sync says EINVAL (see tests/preload/FailSync.c).
class FolderSyncUnsupported : public PreloadedFault {
public:
    explicit FolderSyncUnsupported(const QString& folder)
        : PreloadedFault("OSTREL_FOLDER_SYNC_UNSUPPORTED_UNDER", folder) {}
};

// What FileWrite says of a file put in place whose folder could not be synced.
const QString folderNotSynced = QStringLiteral(
    "the file was put in place, but its folder could not be synced to disk (Input/output error), so it may not "
    "survive a power loss");

class SyncFailureTest : public EngineTest {
protected:
    static std::map<QString, QByteArray> filesIn(const QString& folder) { return filesWithBytes(folder); }
    QString makeFolder(const QString& relative) {
        const QString path = tmp.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
};

// What the system's sync says about a file: 0 when it synced, else errno.
int syncError(const QString& path, int (*sync)(int)) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return -1;
    int error = 0;
    if (::write(fd, "x", 1) != 1) error = -1;
    else if (sync(fd) != 0) error = errno;
    ::close(fd);
    return error;
}

// What the system's sync says about a folder: 0 when it synced, else errno.
int folderSyncError(const QString& folder, int (*sync)(int)) {
    const int fd = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -1;
    const int error = sync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The names in the "customers" table of a database file, read with the plain SQLite API.
QStringList rowsOf(const QString& path) {
    QStringList names;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name FROM customers ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

// Without the preload every other test here would pass or fail for the wrong reason.
TEST_F(SyncFailureTest, SyncsFailInTheChosenFolderOnly) {
    const QString failing = makeFolder("failing");
    const QString inside = QDir(failing).filePath("f.txt");
    const QString outside = tmp.filePath("f.txt");
    {
        FailingSync disk(failing);
        EXPECT_EQ(syncError(inside, ::fsync), EIO) << "tests/preload/FailSync.c is not preloaded";
        EXPECT_EQ(syncError(inside, ::fdatasync), EIO) << "tests/preload/FailSync.c is not preloaded";
        EXPECT_EQ(syncError(outside, ::fsync), 0);
        EXPECT_EQ(syncError(outside, ::fdatasync), 0);
        // A folder whose name only starts like the failing one is another folder.
        EXPECT_EQ(syncError(makeFolder("failing2") + "/f.txt", ::fsync), 0);
    }
    EXPECT_EQ(syncError(inside, ::fsync), 0);
    EXPECT_EQ(syncError(inside, ::fdatasync), 0);
}

TEST_F(SyncFailureTest, FolderSyncsFailInTheChosenFolderOnly) {
    const QString failing = makeFolder("failing");
    const QString inner = makeFolder("failing/inner");
    const QString inside = QDir(failing).filePath("f.txt");
    {
        FailingFolderSync disk(failing);
        for (int (*sync)(int) : {::fsync, ::fdatasync}) {
            EXPECT_EQ(folderSyncError(failing, sync), EIO) << "tests/preload/FailSync.c is not preloaded";
            EXPECT_EQ(folderSyncError(inner, sync), EIO);
            // The files in the folder sync.
            EXPECT_EQ(syncError(inside, sync), 0);
            EXPECT_EQ(folderSyncError(tmp.path(), sync), 0);
            // A folder whose name only starts like the failing one is another folder.
            EXPECT_EQ(folderSyncError(makeFolder("failing2"), sync), 0);
        }
    }
    EXPECT_EQ(folderSyncError(failing, ::fsync), 0);
    EXPECT_EQ(folderSyncError(inner, ::fdatasync), 0);
}

TEST_F(SyncFailureTest, AFileWriteWhoseSyncFailsLeavesTheOldFileOrNone) {
    const QByteArray large(200 * 1024, 'l');  // goes to the device at once, not at the flush
    struct Case {
        const char* what;
        std::optional<QByteArray> old;  // the file before the write, if any
        std::function<FileWrite::Outcome(const QString&)> write;
        QByteArray written;  // what the same write puts there once syncs work again
    };
    const Case cases[] = {
        {"small content over an old file", QByteArray("the old content, whole\r\n"),
         [](const QString& p) { return FileWrite::writeWhole(p, QByteArray("new\r\n")); }, "new\r\n"},
        {"large content over an old file", QByteArray("the old content, whole\r\n"),
         [&](const QString& p) { return FileWrite::writeWhole(p, large); }, large},
        {"content written in parts over an old file", QByteArray("a,b\r\n0,0\r\n"),
         [](const QString& p) {
             return FileWrite::writeWhole(p, [](QIODevice& o) { return o.write("a,b\r\n") == 5 && o.write("1,2\r\n") == 5; });
         },
         "a,b\r\n1,2\r\n"},
        {"no old file", std::nullopt, [](const QString& p) { return FileWrite::writeWhole(p, QByteArray("new")); },
         "new"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = makeFolder(QStringLiteral("case%1").arg(n++));
        const QString path = QDir(folder).filePath("out.txt");
        std::map<QString, QByteArray> before;
        if (c.old) {
            ASSERT_FALSE(writeFile(QDir(tmp.path()).relativeFilePath(path), *c.old).isEmpty());
            before["out.txt"] = *c.old;
        }
        {
            FailingSync disk(folder);
            const FileWrite::Outcome outcome = c.write(path);
            EXPECT_FALSE(outcome);
            EXPECT_EQ(outcome.reason, "Input/output error");
        }
        EXPECT_EQ(filesIn(folder), before);

        // The same write goes through on a disk that syncs.
        EXPECT_TRUE(c.write(path));
        EXPECT_EQ(filesIn(folder), (std::map<QString, QByteArray>{{"out.txt", c.written}}));
    }
}

// Save Database: SQLite syncs the scratch copy when the backup commits.
TEST_F(SyncFailureTest, ASaveDatabaseWhoseSyncFailsKeepsTheTargetAndSaysSo) {
    openSalesProject();
    makeWorkingDatabase(session, {{"customers", {"name"}, {{"Ann"}, {"Bob"}}}});

    enum class Target { EarlierSave, NotADatabase, None };
    struct Case {
        const char* what;
        Target target;
    };
    const Case cases[] = {
        {"over an earlier save", Target::EarlierSave},
        {"over a file that is no database", Target::NotADatabase},
        {"where no file is", Target::None},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = makeFolder(QStringLiteral("Ostrel Projects/Sales/case%1").arg(n++));
        const QString target = QDir(folder).filePath("MyDatabase.sqlite");
        if (c.target == Target::EarlierSave) {
            ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
            ASSERT_EQ(rowsOf(target), (QStringList{"Ann", "Bob"}));
        } else if (c.target == Target::NotADatabase) {
            ASSERT_FALSE(writeFile(QDir(tmp.path()).relativeFilePath(target), "precious bytes").isEmpty());
        }
        const std::map<QString, QByteArray> before = filesIn(folder);
        ASSERT_EQ(before.size(), c.target == Target::None ? 0u : 1u);
        session.MyDataBase->execute(QStringLiteral("INSERT INTO customers VALUES ('Cy')"));
        ASSERT_FALSE(session.MyDataBase->error());
        host.calls.clear();
        host.messages.clear();
        host.activity.clear();

        {
            FailingSync disk(folder);
            EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        }
        // Told once, in SQLite's words; no "Save completed", no "DB Saved" row.
        EXPECT_EQ(host.calls, QStringList{"messageBox: Database was not saved: disk I/O error"});
        EXPECT_TRUE(host.activity.empty());
        // The target byte for byte as it was (or still none), and no scratch copy beside it.
        EXPECT_EQ(filesIn(folder), before);
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_FALSE(name.contains(".saving-")) << name.toStdString();

        // The same save goes through on a disk that syncs.
        host.calls.clear();
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
        EXPECT_EQ(host.calls, (QStringList{"fileActivity: DB Saved MyDatabase.sqlite", "messageBox: Save completed"}));
        EXPECT_EQ(rowsOf(target), (QStringList{"Ann", "Bob", "Cy"}));
        // Ann and Bob again for the next case.
        session.MyDataBase->execute(QStringLiteral("DELETE FROM customers WHERE name <> 'Ann' AND name <> 'Bob'"));
    }
}

// A saved query: the user is told, and the query stays unsaved.
TEST_F(SyncFailureTest, ASavedQueryWhoseSyncFailsIsReportedAndTheOldFileStays) {
    QueryTextArea editor;
    QLabel label;
    editor.setSaveStatusLabel(&label);
    const QByteArray saved = "/* Totals */\nSELECT sum(amount) FROM sales\n";
    const QString path = writeFile("Queries/Totals.txt", saved);
    ASSERT_EQ(QueryFiles::LoadQueryFrom(session, editor, path), CommandOutcome::Done);
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText("WHERE region = 'North'\n");
    host.calls.clear();
    host.activity.clear();

    {
        FailingSync disk(tmp.filePath("Queries"));
        EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, path), CommandOutcome::Failed);
    }
    EXPECT_EQ(host.calls, QStringList{"messageBox: Couldn't write (Input/output error)"});
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(label.text(), "Unsaved");
    EXPECT_EQ(filesIn(tmp.filePath("Queries")), (std::map<QString, QByteArray>{{"Totals.txt", saved}}));
}

// The new file is in place, but the folder naming it could not be synced: a power loss may bring
// the old file back, so the write is not reported done, and the user is told why in each
// caller's own message.
TEST_F(SyncFailureTest, AFileWhoseFolderCannotBeSyncedIsInPlaceButReportedNotWritten) {
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    const QString project = openProjectFolder(tmp.filePath("Ostrel Projects/Sales"));
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        r.SaveRequested = true;
        return false;
    };
    const QString data = writeFile("in/sales.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n");
    QueryTextArea editor;
    QLabel label;
    editor.setSaveStatusLabel(&label);
    WindowExport exportWindow(session);
    const QString query = tmp.filePath("query/Totals.txt");
    const QString exported = tmp.filePath("export/out.txt");
    const QString layout = tmp.filePath("layout/FixedWidthSampleFormat.csv");
    const QString database = tmp.filePath("database/MyDatabase.sqlite");

    struct Case {
        const char* what;
        QString file;  // the file written, in a folder of its own
        std::optional<QByteArray> old;  // the file before, if any
        std::function<QStringList()> save;  // does what the user does; returns what the user is told
        QString told;
        std::function<void(const QByteArray&)> expectNewContent;
    };
    const Case cases[] = {
        {"Save Query", query, QByteArray("/* Totals */\nSELECT sum(amount) FROM sales\n"),
         [&] {
             EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, query), CommandOutcome::Done);
             editor.moveCursor(QTextCursor::End);
             editor.insertPlainText("WHERE region = 'North'\n");
             host.messages.clear();
             host.activity.clear();
             EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, query), CommandOutcome::Failed);
             // Not marked saved: the user may save it again.
             EXPECT_EQ(label.text(), "Unsaved");
             return host.messages;
         },
         "Couldn't write (" + folderNotSynced + ")",
         [](const QByteArray& bytes) {
             EXPECT_EQ(bytes, "/* Totals */\nSELECT sum(amount) FROM sales\nWHERE region = 'North'\n");
         }},
        {"an export", exported, QByteArray("an earlier export\r\n"),
         [&] {
             exportWindow.ExportData = ExportReport({"a", "b"}, records({"a", "b"}, {{"1", "x"}, {"2", "y"}}));
             exportWindow.ExportDataItems = 2;
             exportWindow.show();
             host.saveFileAnswer = exported;
             exportWindow.PushButtonSave->click();
             EXPECT_TRUE(exportWindow.isVisible());
             return host.messages;
         },
         "Unable to save. File may already be open? (" + folderNotSynced + ")",
         [](const QByteArray& bytes) { EXPECT_EQ(bytes, "a\tb\r\n1\tx\r\n2\ty\r\n"); }},
        // The first load of the file: no settings file yet.
        {"a settings file on the loading road", project + "/Data Sources/sales.csv.conf", std::nullopt,
         [&] {
             ModuleFileProcess::DataFilesFromDrop(session, {data});
             return host.messages;
         },
         QDir::toNativeSeparators(data) + " was loaded into table sales, but its settings file could not be written: " +
             folderNotSynced,
         [](const QByteArray& bytes) {
             EXPECT_TRUE(bytes.endsWith("TableNameChosen==sales\r\n")) << bytes.toStdString();
         }},
        {"a layout template", layout, QByteArray("FieldName,FieldStart,FieldLength\r\n"),
         // The message the import window shows.
         [&] { return QStringList{FixedWidthLayout::writeSampleTemplate(layout)}; },
         "The template could not be written: " + QDir::toNativeSeparators(layout) + " (" + folderNotSynced + ")",
         [](const QByteArray& bytes) { EXPECT_EQ(bytes, FixedWidthLayout::sampleTemplate()); }},
        {"Save Database", database, QByteArray("an older file"),
         [&] {
             EXPECT_TRUE(session.MyDataBase->connect());
             EXPECT_TRUE(session.MyDataBase->execute("CREATE TABLE IF NOT EXISTS customers (name)").ok());
             EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, database), CommandOutcome::Failed);
             return host.messages;
         },
         QDir::toNativeSeparators(database) +
             " was put in place, but its folder could not be synced to disk (Input/output error), so it may not "
             "survive a power loss.",
         [](const QByteArray& bytes) { EXPECT_TRUE(bytes.startsWith("SQLite format 3")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QFileInfo(c.file).absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.old) {
            ASSERT_FALSE(writeFile(QDir(tmp.path()).relativeFilePath(c.file), *c.old).isEmpty());
        }
        host.messages.clear();
        host.activity.clear();
        QStringList told;
        {
            FailingFolderSync disk(folder);
            told = c.save();
        }
        EXPECT_EQ(told, QStringList{c.told});
        // Not logged as saved (the loading road logs the load itself).
        for (const auto& logged : host.activity)
            EXPECT_NE(logged.path, QDir::toNativeSeparators(c.file)) << logged.event.toStdString();
        // The new content is in place, whole, and nothing is left beside it.
        const std::map<QString, QByteArray> files = filesIn(folder);
        QStringList names;
        for (const auto& file : files) names << file.first;
        EXPECT_EQ(names, QStringList{QFileInfo(c.file).fileName()});
        c.expectNewContent(readBytes(c.file));
    }
}

// A file system that cannot sync a folder at all says so with EINVAL: there the rename is as
// lasting as that file system makes it, and nothing is left to do. Every writer reports its file
// written, whole, as on any other disk (were that counted a failure, no write or save there would
// ever be reported written).
TEST_F(SyncFailureTest, AFolderTheFileSystemCannotSyncIsNoFailure) {
    ModuleLoadData::CreateDbObject(session);
    openProjectFolder(tmp.filePath("Ostrel Projects/Sales"));
    QueryTextArea editor;
    QLabel label;
    editor.setSaveStatusLabel(&label);
    struct Case {
        const char* what;
        QString file;
        std::function<bool()> write;  // true when reported written
        QByteArray expected;          // the file's bytes, or its first bytes for a database
    };
    const QString query = tmp.filePath("query/Totals.txt");
    const QString plain = tmp.filePath("plain/out.txt");
    const QString layout = tmp.filePath("layout/FixedWidthSampleFormat.csv");
    const QString database = tmp.filePath("database/MyDatabase.sqlite");
    const Case cases[] = {
        {"a file write", plain, [&] { return bool(FileWrite::writeWhole(plain, QByteArray("new"))); }, "new"},
        {"Save Query", query,
         [&] {
             editor.setPlainText("SELECT 1\n");
             const bool saved = QueryFiles::SaveQueryTo(session, editor, query) == CommandOutcome::Done;
             return saved && label.text() == "Saved";
         },
         "SELECT 1\n"},
        {"a layout template", layout, [&] { return FixedWidthLayout::writeSampleTemplate(layout).isEmpty(); },
         FixedWidthLayout::sampleTemplate()},
        {"Save Database", database,
         [&] {
             EXPECT_TRUE(session.MyDataBase->connect());
             return DatabaseFiles::SaveDatabaseTo(session, database) == CommandOutcome::Done &&
                    host.messages == QStringList{"Save completed"};
         },
         "SQLite format 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QFileInfo(c.file).absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_FALSE(writeFile(QDir(tmp.path()).relativeFilePath(c.file), "old").isEmpty());
        host.messages.clear();
        {
            FolderSyncUnsupported disk(folder);
            // The fault is in place: the folder's sync says EINVAL.
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const int synced = ::fsync(fd);
            const int error = errno;
            ::close(fd);
            ASSERT_EQ(synced, -1);
            ASSERT_EQ(error, EINVAL);
            EXPECT_TRUE(c.write()) << host.messages.join(" | ").toStdString();
        }
        EXPECT_TRUE(readBytes(c.file).startsWith(c.expected));
        EXPECT_EQ(filesIn(folder).size(), 1u);
    }
}

// Through a symbolic link the file at the link's end is replaced: its folder is the one synced.
TEST_F(SyncFailureTest, AFileWrittenThroughALinkSyncsTheFolderOfTheFileItLeadsTo) {
    const QString links = makeFolder("links");
    struct Case {
        const char* what;
        QString written;  // the path given to the write, in "links"
        std::vector<std::pair<QString, QString>> linksTo;  // links made in "links" first: name, target
        bool oldFile;  // whether the file at the end is there before
    };
    const Case cases[] = {
        {"a file, no link", "plain.txt", {}, true},
        {"a link to a file elsewhere", "one.txt", {{"one.txt", tmp.filePath("case1/one.txt")}}, true},
        {"a chain of relative links", "first.txt", {{"first.txt", "second.txt"}, {"second.txt", "../case2/chain.txt"}},
         true},
        {"a link to a file not there yet", "new.txt", {{"new.txt", "../case3/new.txt"}}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file at the end of the links; with no link, the file itself, in "links" too.
        const QString folder = c.linksTo.empty() ? links : makeFolder(QStringLiteral("case%1").arg(n));
        ++n;
        const QString replaced =
            QDir(folder).filePath(c.linksTo.empty() ? c.written : QFileInfo(c.linksTo.back().second).fileName());
        if (c.oldFile) {
            ASSERT_FALSE(writeFile(QDir(tmp.path()).relativeFilePath(replaced), "old").isEmpty());
        }
        for (const auto& [name, target] : c.linksTo) ASSERT_TRUE(QFile::link(target, QDir(links).filePath(name)));
        const QString written = QDir(links).filePath(c.written);
        {
            FailingFolderSync disk(folder);
            const FileWrite::Outcome outcome = FileWrite::writeWhole(written, QByteArray("new"));
            EXPECT_FALSE(outcome);
            EXPECT_EQ(outcome.reason, folderNotSynced);
        }
        EXPECT_EQ(readBytes(replaced), "new");
        // The links stay as they were.
        for (const auto& [name, target] : c.linksTo)
            EXPECT_EQ(QFile::symLinkTarget(QDir(links).filePath(name)),
                      QDir::cleanPath(QDir(links).absoluteFilePath(target)));

        // The same write is done on a disk that syncs.
        EXPECT_TRUE(FileWrite::writeWhole(written, QByteArray("newer")));
        EXPECT_EQ(readBytes(replaced), "newer");
        if (!c.linksTo.empty()) {
            EXPECT_EQ(filesIn(folder), (std::map<QString, QByteArray>{{QFileInfo(replaced).fileName(), "newer"}}));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
