#include "engine/FileDialogs.h"
#include "support/EngineTest.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace ModuleFileProcess;

using FileDialogsTest = EngineTest;

TEST_F(FileDialogsTest, GetFileAsksForOneFileInTheFolder) {
    host.openFileAnswer = "/p/Queries/q.txt";
    EXPECT_EQ(GetFile(session.host(), "/p/Queries", "Text (*.txt)"), "/p/Queries/q.txt");
    EXPECT_EQ(host.calls, QStringList({"chooseOpenFile: Select a file | /p/Queries | Text (*.txt)"}));

    host.openFileAnswer.clear();
    EXPECT_EQ(GetFile(session.host(), "/p", "DB (*.sqlite)"), "");
}

TEST_F(FileDialogsTest, SaveFileProposesTheName) {
    host.saveFileAnswer = "/p/MyDatabase.sqlite";
    EXPECT_EQ(SaveFile(session.host(), "MyDatabase.sqlite", "/p", "DB (*.sqlite)"), "/p/MyDatabase.sqlite");
    EXPECT_EQ(host.calls, QStringList({"chooseSaveFile: Save as | /p | MyDatabase.sqlite | DB (*.sqlite)"}));

    host.saveFileAnswer.clear();
    EXPECT_EQ(SaveFile(session.host(), "x.txt", "/p/Queries", "Text (*.txt)"), "");
    EXPECT_FALSE(QFileInfo::exists("/p/Queries/x.txt"));
}

TEST_F(FileDialogsTest, ProposeQueryNameCases) {
    const std::pair<QString, QString> cases[] = {
        {"/*Sales*/select 1", "Sales"},
        {"/*   Sales   */", "Sales"},
        {"/* Monthly totals */ select", "Monthly totals"},
        {"/* first */ select /* second */", "first"},
        {"/*??*/", ""},
        {"/* a/b:c */", "abc"},
        {"/* \"q\" \\ * <a>|b */", "q   <a>|b"},
        {"/* x ? */", "x "},  // blanks are trimmed before the characters are removed
        {"/* Query Name */ \n/*\nComments\n*/\n\n", "Query Name"},
        {"/*\nTwo\tlines\n*/", "Two\tlines"},
        {"/**/", ""},
        // No usable comment: nothing is proposed.
        {"select 1", ""},
        {"", ""},
        {"/* never closed", ""},
        {"closed */ before /* opened */", ""},
        {"/*/", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(ProposeQueryName(text), name) << text.toStdString();
}

// The suggested file name is always one the open dialog lists again: never ".txt" or any other
// name that begins with a dot.
TEST_F(FileDialogsTest, ProposedQueryFileNameIsNeverHidden) {
    const std::pair<QString, QString> cases[] = {
        {"/* Monthly totals */ select", "Monthly totals.txt"},
        {"/* Query Name */ \n/*\nComments\n*/\n\n", "Query Name.txt"},
        {"/* v1.2 */", "v1.2.txt"},  // dots inside the name stay
        // No usable comment: a visible name all the same.
        {"select 1", "Query.txt"},
        {"", "Query.txt"},
        {"/**/", "Query.txt"},
        {"/*??*/", "Query.txt"},
        {"/* never closed", "Query.txt"},
        {"closed */ before /* opened */", "Query.txt"},
        // Leading dots would hide the file.
        {"/* .profile */", "profile.txt"},
        {"/* ... */", "Query.txt"},
        {"/* . . x */", "x.txt"},
        {"/* ?.hidden */", "hidden.txt"},  // the dot is first once the "?" is removed
    };
    for (const auto& [text, file] : cases) EXPECT_EQ(ProposeQueryFileName(text), file) << text.toStdString();
}

// The proposal is a name the file system takes, on one line: line ends, Tabs and other control
// characters become one blank each run, and a first comment of megabytes is cut, between two
// characters, to at most 255 bytes in UTF-8 with ".txt".
TEST_F(FileDialogsTest, ProposedQueryFileNameIsOneLineTheFileSystemTakes) {
    const QString e1000 = QString(1000, QChar(0xE9));  // é: two bytes each
    QString emoji;
    for (int i = 0; i < 100; ++i) emoji += QStringLiteral("😀");  // four bytes each
    const std::pair<QString, QString> cases[] = {
        {"/* Monthly\ntotals */", "Monthly totals.txt"},
        {"/*\r\nMonthly\r\n\r\ntotals\r\n*/\r\nSELECT 1", "Monthly totals.txt"},
        {"/* a\tb" + QString(QChar::LineSeparator) + "c" + QString(QChar::ParagraphSeparator) + "d" +
             QString(QChar(1)) + "e" + QString(QChar(0x7F)) + "f" + QString(QChar(0x85)) + "g */",
         "a b c d e f g.txt"},
        {"/*\n\n.hidden */", "hidden.txt"},
        {"/*\x01\x02\n*/", "Query.txt"},
        {"/* " + QString(1024 * 1024, u'x') + " */", QString(251, u'x') + ".txt"},
        {"/* " + e1000 + " */", e1000.left(125) + ".txt"},
        {"/* " + emoji + " */", emoji.left(2 * 62) + ".txt"},
        {"/* " + QString(250, u'x') + "\n" + QString(10000, u'y') + " */", QString(250, u'x') + ".txt"},
        {"/* Sales\n" + QStringLiteral("by region\n").repeated(300000) + "*/", "Sales " +
             QStringLiteral("by region ").repeated(24) + "by re.txt"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& [text, file] : cases) {
        const QString proposed = ProposeQueryFileName(text);
        EXPECT_EQ(proposed, file) << text.left(60).toStdString();
        EXPECT_LE(proposed.toUtf8().size(), 255);
        // The file system takes it.
        QFile made(folder.filePath(proposed));
        EXPECT_TRUE(made.open(QIODevice::WriteOnly)) << proposed.toStdString() << ": " << made.errorString().toStdString();
    }
}

}  // namespace
