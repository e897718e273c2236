// A project on a file system mounted read-only. Run with tests/preload/ReadOnlyFileSystem.c
// preloaded (CTest does that): while a test's ReadOnlyMount lives, the files under its folder
// behave as on a read-only mount (writes fail with EROFS, statvfs() reports ST_RDONLY), whoever
// runs the test and whatever the files' modes say. A save there must leave every file as it was
// and name the file and the file system as the cause, not the file.
#include "engine/DatabaseFiles.h"
#include "workbench/QueryFiles.h"
#include "workbench/QueryTextArea.h"

#include "engine/Projects.h"
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"
#include "support/QtPrinters.h"
#include "support/UnfinishedWriter.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// While it lives, the folder and everything under it is on a read-only file system (see
// tests/preload/ReadOnlyFileSystem.c).
class ReadOnlyMount : public PreloadedFault {
public:
    // The preload takes paths as given: the folder must be named as the program names it.
    explicit ReadOnlyMount(const QString& folder) : PreloadedFault("OSTREL_READ_ONLY_FS_UNDER", folder) {
        EXPECT_EQ(QDir(folder).canonicalPath(), folder) << "give the folder in its canonical form";
    }
};

// What the system says to opening the file for writing: 0 when it could, else errno.
int openForWritingError(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// Whether statvfs() says the file system of the path is mounted read-only; -1 when it fails.
int mountedReadOnly(const QString& path) {
    struct statvfs fileSystem {};
    if (::statvfs(path.toLocal8Bit().constData(), &fileSystem) != 0) return -1;
    return (fileSystem.f_flag & ST_RDONLY) ? 1 : 0;
}

class ReadOnlyFileSystemTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        editor.setSaveStatusLabel(&label);
    }

    static std::map<QString, QByteArray> filesIn(const QString& folder) { return filesWithBytes(folder); }

    QueryTextArea editor;
    QLabel label;
};

// Without the preload the other tests here would pass or fail for the wrong reason.
TEST_F(ReadOnlyFileSystemTest, OnlyTheChosenFolderIsReadOnly) {
    writeFile("mounted/f.txt", "old");
    writeFile("f.txt", "old");
    writeFile("mounted2/f.txt", "old");  // a folder whose name only starts alike
    const QString base = QDir(tmp.path()).canonicalPath();
    const QString mounted = base + "/mounted";
    const QString inside = mounted + "/f.txt";
    const QString outside = base + "/f.txt";
    const QString alike = base + "/mounted2/f.txt";
    {
        ReadOnlyMount mount(mounted);
        EXPECT_EQ(openForWritingError(inside), EROFS) << "tests/preload/ReadOnlyFileSystem.c is not preloaded";
        EXPECT_EQ(mountedReadOnly(inside), 1) << "tests/preload/ReadOnlyFileSystem.c is not preloaded";
        EXPECT_EQ(mountedReadOnly(mounted), 1);
        EXPECT_FALSE(QFileInfo(inside).isWritable());
        EXPECT_EQ(readBytes(inside), "old");  // reading goes on
        EXPECT_EQ(openForWritingError(outside), 0);
        EXPECT_EQ(mountedReadOnly(outside), 0);
        EXPECT_EQ(openForWritingError(alike), 0);
        EXPECT_EQ(mountedReadOnly(alike), 0);
    }
    EXPECT_EQ(openForWritingError(inside), 0);
    EXPECT_EQ(mountedReadOnly(inside), 0);
}

// Save Query into a project on a read-only mount, onto a file there (rw-r--r--, which the user
// could write anywhere else) or a new one: nothing is written, and the message names the file and
// says it is the file system that is read-only. Once the file system takes writes, the same save
// goes through.
TEST_F(ReadOnlyFileSystemTest, SaveQueryOnAReadOnlyFileSystemNamesTheFileAndTheFileSystem) {
    const struct {
        const char* what;
        const char* name;
        bool there;  // the file is there before the save
    } cases[] = {
        {"onto a file there", "Totals.txt", true},
        {"a new file", "New.txt", false},
    };
    const QByteArray saved = "/* Totals */\nSELECT sum(amount) FROM sales\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host = ScriptHost();
        const QString root = QDir(tmp.path()).canonicalPath() + "/Ostrel Projects";
        session.project.ProjectFolderParent = root;
        const QString project = openProjectFolder(root + "/" + QString::fromLatin1(c.name).section('.', 0, 0));
        const QString queries = ModuleFileProcess::ProjectSubfolder(session.project, "Queries");
        const QString path = QDir(queries).filePath(QString::fromLatin1(c.name));
        if (c.there) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(saved) == saved.size());
            file.close();
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                        QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther));
        }
        const std::map<QString, QByteArray> before = filesIn(queries);
        const QString text =
            QStringLiteral("/* %1 */\nSELECT sum(amount) FROM sales WHERE region = 'North'\n").arg(c.what);
        editor.setPlainText(text);
        ASSERT_EQ(label.text(), "Unsaved");
        host.saveFileAnswer = path;

        {
            ReadOnlyMount mount(project);
            EXPECT_EQ(QueryFiles::SaveQuery(session, editor), CommandOutcome::Failed);
        }
        EXPECT_EQ(host.messages,
                  QStringList{"Couldn't write " + QDir::toNativeSeparators(path) +
                              ": the file system it is on is read-only"});
        EXPECT_EQ(filesIn(queries), before);
        EXPECT_EQ(label.text(), "Unsaved");
        EXPECT_TRUE(host.activity.empty());

        host.messages.clear();
        EXPECT_EQ(QueryFiles::SaveQuery(session, editor), CommandOutcome::Done);
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").toStdString();
        EXPECT_EQ(readBytes(path), text.toUtf8());
        EXPECT_EQ(label.text(), "Saved");
    }
}



// On a read-only file system Save Database names the folder and says the file system is the cause;
// Load Database of a database whose hot journal cannot be rolled back there says why it cannot be
// opened. Neither changes anything.
TEST_F(ReadOnlyFileSystemTest, SaveAndLoadDatabaseThereSayWhyAndChangeNothing) {
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    ASSERT_TRUE(session.MyDataBase->connect());
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE orders (id varchar)").ok());
    const QString disk = QDir(tmp.path()).canonicalPath() + "/disk";
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString target = disk + "/T.sqlite";
    const QString hot = disk + "/Hot.sqlite";
    ASSERT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Done);
    ASSERT_TRUE(leaveAnUnfinishedWriter(disk, hot, LeftBeside::HotJournal));
    const std::map<QString, QByteArray> before = filesIn(disk);
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    host.messages.clear();
    host.activity.clear();
    {
        ReadOnlyMount mount(disk);
        EXPECT_EQ(DatabaseFiles::SaveDatabaseTo(session, target), CommandOutcome::Failed);
        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, hot), CommandOutcome::Failed);
    }
    EXPECT_EQ(host.messages,
              (QStringList{"Database was not saved: the folder " + QDir::toNativeSeparators(disk) +
                               " is on a read-only file system, where no file can be made",
                           "Not conencted: " + QDir::toNativeSeparators(hot) +
                               " could not be opened (a journal beside it holds changes that must be rolled back "
                               "before it can be read, and the file cannot be written (attempt to write a readonly "
                               "database))"}))
        << host.messages.join(" | ").toStdString();
    EXPECT_EQ(filesIn(disk), before);
    EXPECT_EQ(session.MyDataBase, working);
    EXPECT_TRUE(host.activity.empty());
}

}  // namespace
