/*
 * Tests CreateShortcutMbs, which places a symbolic link named after a data file, with ".lnk"
 * added, in a given folder and pointing at that file. The fixture makes a project's "Data Sources"
 * folder and a small data file outside it. Each test checks the link, what it points to and the
 * messages the host collects.
 */
#include "engine/Shortcut.h"
#include "support/EngineTest.h"

namespace {

using namespace ModuleFileProcess;

class ShortcutTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        folder = tmp.filePath("Project/Data Sources");
        ASSERT_TRUE(QDir().mkpath(folder));
        dataFile = writeFile("incoming/sales.csv", "id,name\r\n1,Ann\r\n");
        ASSERT_FALSE(dataFile.isEmpty());
    }

    QString linkPath() const { return folder + "/sales.csv.lnk"; }

    QString folder;
    QString dataFile;
};

// The link is a real symbolic link: reading through it gives the data file's bytes, and success
// shows no message.
TEST_F(ShortcutTest, DataFileElsewhereGetsALinkNamedAfterIt) {
    CreateShortcutMbs(session.host(), dataFile, folder);
    const QFileInfo link(linkPath());
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), dataFile);
    EXPECT_EQ(readBytes(linkPath()), "id,name\r\n1,Ann\r\n");
    EXPECT_TRUE(host.messages.isEmpty());
}

// An older link of the same name is replaced, and the file it pointed to is left untouched.
TEST_F(ShortcutTest, AnEarlierLinkOfThatNameIsReplaced) {
    const QString older = writeFile("old/sales.csv", "old");
    ASSERT_TRUE(QFile::link(older, linkPath()));
    CreateShortcutMbs(session.host(), dataFile, folder);
    EXPECT_EQ(QFileInfo(linkPath()).symLinkTarget(), dataFile);
    EXPECT_EQ(readBytes(older), "old");
    EXPECT_TRUE(host.messages.isEmpty());

    // Again for the same file: still one working link, no message.
    CreateShortcutMbs(session.host(), dataFile, folder);
    EXPECT_EQ(QFileInfo(linkPath()).symLinkTarget(), dataFile);
    EXPECT_TRUE(host.messages.isEmpty());
}

// The path comparison ignores case, so a data file whose path differs only in letter case from one
// in the folder also counts as inside it and gets no link.
TEST_F(ShortcutTest, DataFileInTheFolderItselfNeedsNoLink) {
    const QString inside = writeFile("Project/Data Sources/sales.csv", "x");
    const QString otherCase = tmp.filePath("Project/data sources/SALES.CSV");
    for (const QString& path : {inside, otherCase}) {
        host.messages.clear();
        CreateShortcutMbs(session.host(), path, folder);
        EXPECT_EQ(host.messages, QStringList({"Shortcut not needed."})) << path.toStdString();
        // Both checks are needed because a dangling link reports that it does not exist.
        EXPECT_FALSE(QFileInfo(linkPath()).exists() || QFileInfo(linkPath()).isSymLink());
        EXPECT_FALSE(QFileInfo(folder + "/SALES.CSV.lnk").isSymLink());
    }
}

// A missing target folder and a regular file already holding the link's name are both reported as
// failures, and the file keeps its contents.
TEST_F(ShortcutTest, LinkThatCannotBeWrittenIsReported) {
    // No such folder.
    CreateShortcutMbs(session.host(), dataFile, tmp.filePath("Project/Missing"));
    EXPECT_EQ(host.messages, QStringList({"Failed to create shortcut."}));

    // A file of the link's name that is not a link is never deleted.
    host.messages.clear();
    writeFile("Project/Data Sources/sales.csv.lnk", "keep me");
    CreateShortcutMbs(session.host(), dataFile, folder);
    EXPECT_EQ(host.messages, QStringList({"Failed to create shortcut."}));
    EXPECT_EQ(readBytes(linkPath()), "keep me");
}

}  // namespace
