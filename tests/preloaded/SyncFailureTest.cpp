// A failed sync to disk is a failed write. Run with tests/preload/FailSync.c preloaded (CTest does
// that): while a test's FailingSync lives, every fsync() and fdatasync() of a file in its folder
// fails with EIO, as a failing disk, a network file system or a disk quota may report only there,
// after every write seemed to succeed. Whatever writes the file, the old one must stay byte for
// byte, nothing may be left beside it, and the user must be told.
#include "engine/FileWrite.h"
#include "engine/DatabaseFiles.h"
#include "workbench/QueryFiles.h"
#include "workbench/QueryTextArea.h"

#include "gui/EditorTestSupport.h"
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <sqlite3.h>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>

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
    ModuleFileProcess::ReadSQLReservedWords(session);
    session.project.ProjectFolderParent = tmp.filePath("Ostrel Projects");
    openProjectFolder(tmp.filePath("Ostrel Projects/Sales"));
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

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
