// Writing a file whole or not at all: with every byte on the device the new content replaces the
// old; a write that fails, at any point after the file was opened, leaves the old file (or none)
// and says why.
#include "engine/FileWrite.h"

#include "support/EngineTest.h"
#include "support/FileSizeLimit.h"

#include <QDirIterator>
#include <QIODevice>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/resource.h>

namespace {

class FileWriteTest : public EngineTest {
protected:
    QStringList filesInFolder() const { return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden); }
    // Every file under the temporary folder, at any depth, hidden ones too, with its bytes.
    std::map<QString, QString> filesUnder() const {
        std::map<QString, QString> files;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files[QDir(tmp.path()).relativeFilePath(file)] = QString::fromLatin1(readBytes(file));
        }
        return files;
    }
};

TEST_F(FileWriteTest, TheNewContentReplacesTheOldWhole) {
    const QString path = writeFile("out.txt", QByteArray(5000, 'o'));
    const QByteArray bytes = "new\r\ncontent\r\n";
    const FileWrite::Outcome written = FileWrite::writeWhole(path, bytes);
    EXPECT_TRUE(written);
    EXPECT_EQ(written.reason, QString());
    EXPECT_EQ(readBytes(path), bytes);

    // In parts, as a producer writes them.
    EXPECT_TRUE(FileWrite::writeWhole(path, [](QIODevice& out) { return out.write("a,b\r\n") == 5 && out.write("1,2\r\n") == 5; }));
    EXPECT_EQ(readBytes(path), QByteArray("a,b\r\n1,2\r\n"));
    EXPECT_EQ(filesInFolder(), QStringList{"out.txt"});
}

TEST_F(FileWriteTest, AFailedWriteLeavesTheOldFileOrNoneAndSaysWhy) {
    const QByteArray old = "the old content, whole";
    const QByteArray small(300, 's');                // stays in the write buffer until the flush
    const QByteArray large(200 * 1024, 'l');         // goes to the device at once
    const QByteArray inside = "a file in the folder";
    const auto producing = [](std::function<bool(QIODevice&)> produce) {
        return [produce](const QString& path) { return FileWrite::writeWhole(path, produce); };
    };
    const auto whole = [](QByteArray bytes) {
        return [bytes](const QString& path) { return FileWrite::writeWhole(path, bytes); };
    };
    // A folder in the file's place, with a file in it.
    const auto makeFolder = [&] { writeTestFile(tmp, "out.txt/kept.txt", inside); };
    const auto writesSmall = [&](QIODevice& o) { return o.write(small) == small.size(); };
    enum class Place { Nothing, OldFile, Folder };
    struct Case {
        const char* what;
        Place before;  // what is in the file's place before the write
        Place after;   // and after it
        rlim_t limit;
        std::function<FileWrite::Outcome(const QString&)> write;
        QString reason;
    };
    const Case cases[] = {
        {"a buffered write on a full disk", Place::OldFile, Place::OldFile, 100, producing(writesSmall),
         "File too large"},
        {"a buffered write, no old file", Place::Nothing, Place::Nothing, 100, producing(writesSmall), "File too large"},
        {"not one byte fits", Place::OldFile, Place::OldFile, 0, producing(writesSmall), "File too large"},
        {"a large write on a full disk", Place::OldFile, Place::OldFile, 64 * 1024,
         producing([&](QIODevice& o) { return o.write(large) == large.size(); }), "File too large"},
        // The disk takes the first 64 KiB of the one write and raises no error: only the count of
        // the bytes it took tells.
        {"the whole content, larger than the disk takes", Place::OldFile, Place::OldFile, 64 * 1024, whole(large),
         "File too large"},
        {"the producer gives up", Place::OldFile, Place::OldFile, RLIM_INFINITY, producing([](QIODevice& o) {
             o.write("part");
             return false;
         }),
         "the file could not be written"},
        {"a folder with a file in it where the file goes", Place::Folder, Place::Folder, RLIM_INFINITY, whole(small),
         "Filename refers to a directory"},
        // The new file is whole, but the rename that puts it in place fails.
        {"a folder made in the file's place while it is written", Place::Nothing, Place::Folder, RLIM_INFINITY,
         producing([&](QIODevice& o) {
             makeFolder();
             return writesSmall(o);
         }),
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path());
        const QString path = tmp.filePath("out.txt");
        if (c.before == Place::OldFile) writeFile("out.txt", old);
        if (c.before == Place::Folder) makeFolder();
        const FileWrite::Outcome written = withFileSizeLimit(c.limit, [&] { return c.write(path); });
        EXPECT_FALSE(written);
        EXPECT_EQ(written.reason, c.reason);
        // Every file, with its bytes: what was there stays, and nothing is left beside it.
        std::map<QString, QString> expected;
        if (c.after == Place::OldFile) expected["out.txt"] = QString::fromLatin1(old);
        if (c.after == Place::Folder) expected["out.txt/kept.txt"] = QString::fromLatin1(inside);
        EXPECT_EQ(filesUnder(), expected);
    }
}

// A write past the process's file-size limit (ulimit -f): the system ends a process that has not
// said otherwise (SIGXFSZ). After the program's start-up it is a failed write like any other, the
// old file stays and the program goes on. Each write runs in a child process.
TEST_F(FileWriteTest, AWritePastTheFileSizeLimitFailsAndTheProgramGoesOn) {
    const QByteArray old = "the old content, whole";
    const QString path = writeFile("out.txt", old);
    const auto writePastTheLimit = [&](bool startedUp) {
        std::signal(SIGXFSZ, SIG_DFL);  // as the process starts
        if (startedUp) FileWrite::prepareProcess();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const FileWrite::Outcome written = FileWrite::writeWhole(path, QByteArray(200 * 1024, 'n'));
        std::fprintf(stderr, "written: %s; reason: %s\n", written ? "yes" : "no", qPrintable(written.reason));
        std::_Exit(0);
    };
    EXPECT_EXIT(writePastTheLimit(true), testing::ExitedWithCode(0), "written: no; reason: File too large");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(filesInFolder(), QStringList{"out.txt"});
    // The same write without the start-up's setting: the system ends the process.
    EXPECT_EXIT(writePastTheLimit(false), testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(readBytes(path), old);
}

TEST_F(FileWriteTest, AFileThatCannotBeOpenedSaysWhy) {
    const FileWrite::Outcome written = FileWrite::writeWhole(tmp.filePath("no such folder/out.txt"), QByteArray("x"));
    EXPECT_FALSE(written);
    EXPECT_FALSE(written.reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("no such folder")));
}

// A folder that cannot be opened to sync it after the rename is nothing to sync: no program of
// the user's could, so the write is done all the same.
TEST_F(FileWriteTest, AFolderThatCannotBeOpenedForItsSyncIsNothingToSync) {
    EXPECT_EQ(FileWrite::syncFolderOf(tmp.filePath("no such folder/out.txt")), QString());

    // A folder the user may write into but not read (a drop folder, mode 0300).
    const QString folder = tmp.filePath("drop");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::WriteOwner | QFile::ExeOwner));
    if (QFileInfo(folder).isReadable()) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "this user may read unreadable folders";
    }
    const FileWrite::Outcome written = FileWrite::writeWhole(folder + "/out.txt", QByteArray("new"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(written);
    EXPECT_EQ(written.reason, QString());
    EXPECT_EQ(readBytes(folder + "/out.txt"), "new");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
}

}  // namespace
