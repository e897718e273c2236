#include "engine/FileDialogs.h"
#include "support/EngineTest.h"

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

}  // namespace
