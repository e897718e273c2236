// Writing a file whole or not at all: with every byte on the device the new content replaces the
// old; a write that fails, at any point after the file was opened, leaves the old file (or none)
// and says why.
#include "engine/FileWrite.h"

#include "support/EngineTest.h"
#include "support/FileSizeLimit.h"

#include <QIODevice>

namespace {

class FileWriteTest : public EngineTest {
protected:
    QStringList filesInFolder() const { return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden); }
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
    struct Case {
        const char* what;
        bool oldFile;
        rlim_t limit;
        std::function<bool(QIODevice&)> produce;
        QString reason;
    };
    const Case cases[] = {
        {"a buffered write on a full disk", true, 100, [&](QIODevice& o) { return o.write(small) == small.size(); },
         "File too large"},
        {"a buffered write, no old file", false, 100, [&](QIODevice& o) { return o.write(small) == small.size(); },
         "File too large"},
        {"not one byte fits", true, 0, [&](QIODevice& o) { return o.write(small) == small.size(); }, "File too large"},
        {"a large write on a full disk", true, 64 * 1024, [&](QIODevice& o) { return o.write(large) == large.size(); },
         "File too large"},
        {"the producer gives up", true, RLIM_INFINITY, [](QIODevice& o) {
             o.write("part");
             return false;
         },
         "the file could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path());
        const QString path = tmp.filePath("out.txt");
        if (c.oldFile) writeFile("out.txt", old);
        const FileWrite::Outcome written = withFileSizeLimit(c.limit, [&] { return FileWrite::writeWhole(path, c.produce); });
        EXPECT_FALSE(written);
        EXPECT_EQ(written.reason, c.reason);
        EXPECT_EQ(filesInFolder(), c.oldFile ? QStringList{"out.txt"} : QStringList{});
        EXPECT_EQ(readBytes(path), c.oldFile ? old : QByteArray());
    }
}

TEST_F(FileWriteTest, AFileThatCannotBeOpenedSaysWhy) {
    const FileWrite::Outcome written = FileWrite::writeWhole(tmp.filePath("no such folder/out.txt"), QByteArray("x"));
    EXPECT_FALSE(written);
    EXPECT_FALSE(written.reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("no such folder")));
}

}  // namespace
