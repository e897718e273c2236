/*
 * Tests the project-folder functions against a temporary folder. They cover reading and writing
 * the preferences file that records the projects root, creating a new project with its four
 * subfolders, and selecting a folder as the open project. Each test sets the scripted answers of
 * the fixture's host: the name dialog's reply and the root dialog's choice. It then calls the
 * function under test and checks two things: the resulting ProjectState, and what the host
 * recorded (calls, messages, activity entries, opened folders and the project label).
 */
#include "engine/Projects.h"
#include "support/EngineTest.h"
#include "support/FileSizeLimit.h"

#include <functional>
#include <optional>

namespace {

using namespace ModuleFileProcess;

// The fixed first part of every creation failure message; when the cause is known, a sentence
// naming the folder and the reason is appended directly after it.
const QString createError = "Error creating new project. Be sure name is a valid folder name.";
// The four folders every project must hold, in the order the tests expect them made: with "Data
// Output" blocked, "Data Sources" exists but "Documentation" does not.
const QStringList subfolders = {"Queries", "Data Sources", "Data Output", "Documentation"};

class ProjectsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The projects root lives inside the temporary folder, so every folder a test makes or
        // removes is confined to it.
        root = tmp.filePath("Ostrel Projects");
        ASSERT_TRUE(QDir().mkpath(root));
        // The preferences file is also pointed into the temporary folder; its "AppData/Ostrel"
        // parents do not exist yet, so writing it must create them.
        session.project.PreferencesFile = tmp.filePath("AppData/Ostrel/ProjectFolderParent.ini");
    }

    // A root the projects-root dialog leaves behind when it is shown.
    void dialogChooses(const QString& folder) {
        // The folder is captured by value, so the lambda stays valid after the caller's string is
        // gone; LoadPreferences ends with this root whenever the file gives no usable one.
        host.projectsRootDialog = [this, folder] { session.project.ProjectFolderParent = folder; };
    }

    QStringList entries(const QString& folder) const {
        // Hidden entries are included and "." and ".." left out, sorted by name, so a stray
        // temporary file left by a write or creation shows up in the comparison.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QString root;
};

TEST_F(ProjectsTest, PreferencesRoundTripKeepsARootHoldingEquals) {
    const QString odd = tmp.filePath("a=b/Ostrel Projects");
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(WritePreferencesFile(session.project, odd));
    // The key and value are written on one line with a CRLF ending; the '=' inside the path must
    // survive because the line is split only at its first '='.
    EXPECT_EQ(readBytes(session.project.PreferencesFile), ("ProjectFolderParent=" + odd + "\r\n").toUtf8());

    // Marking a project open before loading shows that LoadPreferences always starts with no
    // project open.
    session.project.ProjectOpen = true;
    LoadPreferences(session);
    EXPECT_EQ(session.project.ProjectFolderParent, odd);
    EXPECT_EQ(session.project.ProjectFolderSelected, odd);
    EXPECT_FALSE(ProjectIsOpen(session.project));
    // A usable root from the file means the root dialog is never shown.
    EXPECT_FALSE(host.calls.contains("projectsRootDialog"));
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].event, "Preferences Read");
    // The activity entry names the file by its file name only, not its full path.
    EXPECT_EQ(host.activity[0].name, "ProjectFolderParent.ini");
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(ProjectsTest, PreferencesFileCases) {
    const QString other = tmp.filePath("Other/Ostrel Projects");
    ASSERT_TRUE(QDir().mkpath(other));
    const QString chosen = tmp.filePath("Chosen/Ostrel Projects");
    ASSERT_TRUE(QDir().mkpath(chosen));
    struct Case {
        const char* label;
        std::optional<QByteArray> content;  // no content: no file
        QString root;                       // the root start-up ends with
        bool dialog;
    };
    // Expected parsing rules: the key matches case-insensitively, LF endings are accepted, the
    // last key line wins and other lines are ignored. A value that is missing, empty, relative or
    // names a missing folder, like an empty or absent file, falls back to the root dialog.
    const Case cases[] = {
        {"plain", ("ProjectFolderParent=" + root + "\r\n").toUtf8(), root, false},
        {"lower-case key, LF", ("projectfolderparent=" + root + "\n").toUtf8(), root, false},
        {"last key line counts", ("ProjectFolderParent=" + other + "\r\nProjectFolderParent=" + root).toUtf8(), root,
         false},
        {"other lines ignored", ("Theme=dark\r\nProjectFolderParent=" + root + "\r\nRecent=x=y\r\n").toUtf8(), root,
         false},
        {"missing folder", ("ProjectFolderParent=" + tmp.filePath("gone") + "\r\n").toUtf8(), chosen, true},
        {"no key line", QByteArray("Theme=dark\r\n"), chosen, true},
        {"key without value", QByteArray("ProjectFolderParent\r\n"), chosen, true},
        {"empty value", QByteArray("ProjectFolderParent=\r\n"), chosen, true},
        {"relative path", QByteArray("ProjectFolderParent=Ostrel Projects\r\n"), chosen, true},
        {"empty file", QByteArray(), chosen, true},
        {"no file", std::nullopt, chosen, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a fresh state and host so a root or call recorded by an earlier
        // case cannot pass a later one.
        session.project = ProjectState();
        host = ScriptHost();
        session.project.PreferencesFile = tmp.filePath("prefs.ini");
        // The file from the previous case is removed so the "no file" case really has none.
        QFile::remove(session.project.PreferencesFile);
        if (c.content) {
            ASSERT_FALSE(writeFile("prefs.ini", *c.content).isEmpty());
        }
        dialogChooses(chosen);

        LoadPreferences(session);
        EXPECT_EQ(session.project.ProjectFolderParent, c.root);
        EXPECT_EQ(session.project.ProjectFolderSelected, c.root);
        EXPECT_FALSE(ProjectIsOpen(session.project));
        EXPECT_EQ(host.calls.contains("projectsRootDialog"), c.dialog);
        // An activity entry is logged whenever the file exists, even when empty or unusable, and
        // none when it is absent.
        EXPECT_EQ(host.activity.size(), c.content ? 1u : 0u);
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

TEST_F(ProjectsTest, PreferencesFileThatCannotBeWritten) {
    // The preferences folder's place is taken by a file.
    writeFile("Blocked", "x");
    // The parent path "Blocked" is a file, so the folder for the preferences cannot be made.
    session.project.PreferencesFile = tmp.filePath("Blocked/ProjectFolderParent.ini");
    EXPECT_FALSE(WritePreferencesFile(session.project, root));

    // A folder stands at the file's name.
    session.project.PreferencesFile = tmp.filePath("AppData/Ostrel/Taken.ini");
    // mkpath makes a directory named Taken.ini, so the write meets a folder where the file should
    // be.
    ASSERT_TRUE(QDir().mkpath(session.project.PreferencesFile));
    EXPECT_FALSE(WritePreferencesFile(session.project, root));

    // An empty path must fail rather than write somewhere.
    session.project.PreferencesFile.clear();
    EXPECT_FALSE(WritePreferencesFile(session.project, root));

    // A disk that takes the file's first bytes only: the old file stays whole, and the reason is given.
    session.project.PreferencesFile = tmp.filePath("Full/ProjectFolderParent.ini");
    const QByteArray old = ("ProjectFolderParent=" + root + "\r\n").toUtf8();
    writeFile("Full/ProjectFolderParent.ini", old);
    const FileWrite::Outcome written =
        withFileSizeLimit(16, [&] { return WritePreferencesFile(session.project, tmp.filePath("Other/Ostrel Projects")); });
    EXPECT_FALSE(written);
    // The failure reason is carried in the outcome, and the test converts that outcome to false.
    EXPECT_EQ(written.reason, "File too large");
    EXPECT_EQ(readBytes(session.project.PreferencesFile), old);
    // Only the original file remains in the folder, so no partly written file is left beside it.
    EXPECT_EQ(entries(tmp.filePath("Full")), QStringList{"ProjectFolderParent.ini"});
}

TEST_F(ProjectsTest, RewritingPreferencesReplacesTheFile) {
    // The earlier path is longer than root, so an in-place overwrite without truncation would
    // leave its tail bytes after the new line.
    ASSERT_TRUE(WritePreferencesFile(session.project, tmp.filePath("a much longer earlier path/Ostrel Projects")));
    ASSERT_TRUE(WritePreferencesFile(session.project, root));
    EXPECT_EQ(readBytes(session.project.PreferencesFile), ("ProjectFolderParent=" + root + "\r\n").toUtf8());
}

TEST_F(ProjectsTest, CreateNewProjectMakesTheFolderAndItsSubfolders) {
    session.project.ProjectFolderParent = root;
    session.project.ProjectFolderSelected = root;
    // The scripted reply of the name dialog.
    host.newProjectName = "Q3 Sales";
    CreateNewProject(session);

    const QString project = root + "/Q3 Sales";
    for (const QString& sub : subfolders) EXPECT_TRUE(QFileInfo(project + "/" + sub).isDir()) << sub.toStdString();
    EXPECT_EQ(session.project.ProjectFolderSelected, project);
    EXPECT_EQ(session.project.ProjectFolder, project);
    EXPECT_EQ(session.project.ProjectName, "Q3 Sales");
    EXPECT_TRUE(ProjectIsOpen(session.project));
    EXPECT_EQ(host.projectLabel, project);
    // The host is asked to open the new project folder exactly once.
    EXPECT_EQ(host.openedFolders, QStringList({project}));
    EXPECT_TRUE(host.messages.isEmpty());
    // The subfolder path is the selected folder joined with the given name.
    EXPECT_EQ(ProjectSubfolder(session.project, "Data Sources"), project + "/Data Sources");
}

TEST_F(ProjectsTest, ExistingProjectFolderKeepsItsContent) {
    session.project.ProjectFolderParent = root;
    session.project.ProjectFolderSelected = root;
    writeFile("Ostrel Projects/Old/Queries/q.txt", "select 1");
    host.newProjectName = "Old";
    CreateNewProject(session);
    const QString project = root + "/Old";
    EXPECT_EQ(readBytes(project + "/Queries/q.txt"), "select 1");
    // Content already there is kept, and the missing subfolders are added beside it.
    EXPECT_EQ(entries(project), QStringList({"Data Output", "Data Sources", "Documentation", "Queries"}));
    EXPECT_TRUE(ProjectIsOpen(session.project));
    EXPECT_EQ(host.openedFolders, QStringList({project}));
}

// An open project that a refused or abandoned creation must leave as it is: a reset of the
// project state would show as a change here.
void openEarlierProject(ProjectState& project, const QString& root) {
    // ASSERT_TRUE in a void helper only ends the helper, not the calling test.
    const QString earlier = root + "/Earlier";
    ASSERT_TRUE(QDir().mkpath(earlier));
    project.ProjectFolderParent = root;
    project.ProjectFolderSelected = earlier;
    project.ProjectFolder = earlier;
    project.ProjectOpen = true;
}

// The project openEarlierProject opened is still the open one, and nothing was opened or shown.
void expectEarlierProjectKept(const ProjectState& project, const ScriptHost& host, const QString& root) {
    EXPECT_EQ(project.ProjectFolderSelected, root + "/Earlier");
    EXPECT_EQ(project.ProjectFolder, root + "/Earlier");
    EXPECT_TRUE(ProjectIsOpen(project));
    EXPECT_TRUE(host.openedFolders.isEmpty());
    EXPECT_TRUE(host.projectLabel.isEmpty());
}

TEST_F(ProjectsTest, RefusedNamesCreateNothing) {
    // OK on an empty field counts as a refused name: the user learns why nothing was made.
    for (const QString name : {"", ".", "..", "a/b", "../escape", "a\\b", "/abs"}) {
        SCOPED_TRACE(name.toStdString());
        host = ScriptHost();
        openEarlierProject(session.project, root);
        host.newProjectName = name;
        CreateNewProject(session);
        EXPECT_EQ(host.messages, QStringList({createError}));
        // The root still holds only the earlier project, so nothing was created for any refused
        // name.
        EXPECT_EQ(entries(root), QStringList{"Earlier"});
        // "../escape" would resolve to a folder beside the root inside the temporary folder; it
        // must not appear.
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("escape")));
        expectEarlierProjectKept(session.project, host, root);
    }
}

TEST_F(ProjectsTest, NameDialogClosedWithoutOkEndsQuietly) {
    openEarlierProject(session.project, root);
    session.project.ProjectName = "earlier";
    // An empty optional stands for closing the dialog rather than pressing OK.
    host.newProjectName.reset();  // the close box
    CreateNewProject(session);
    // ProjectName is cleared even though creation was abandoned, while the earlier project stays
    // open.
    EXPECT_EQ(session.project.ProjectName, "");
    // Only the name dialog is asked, and no message is shown.
    EXPECT_EQ(host.calls, QStringList({"newProjectName"}));
    EXPECT_EQ(entries(root), QStringList{"Earlier"});
    EXPECT_EQ(session.project.ProjectFolderSelected, root + "/Earlier");
    EXPECT_TRUE(ProjectIsOpen(session.project));
}

TEST_F(ProjectsTest, FailuresShowTheMessageAndKeepWhatWasDone) {
    // The root is gone: nothing is made, and the project that was open stays open.
    openEarlierProject(session.project, root);
    session.project.ProjectFolderParent = tmp.filePath("gone");
    host.newProjectName = "P";
    CreateNewProject(session);
    // The message names the project folder that could not be made and says that its parent root is
    // missing.
    EXPECT_EQ(host.messages, QStringList({createError + " The folder " + tmp.filePath("gone/P") +
                                          " could not be made: the projects folder " + tmp.filePath("gone") +
                                          " does not exist."}));
    // The missing root is not created along the way.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("gone")));
    EXPECT_EQ(session.project.ProjectFolderSelected, root + "/Earlier");
    EXPECT_TRUE(ProjectIsOpen(session.project));

    // A file stands where "Data Output" belongs: the folders before it are made, the new project
    // is not opened, and no project is open, as before.
    host = ScriptHost();
    session.project.ProjectFolderParent = root;
    session.project.ProjectFolderSelected = root;
    // No project open, so the check below shows that a failed creation does not open the half-made
    // one.
    session.project.ProjectOpen = false;
    writeFile("Ostrel Projects/P/Data Output", "not a folder");
    host.newProjectName = "P";
    CreateNewProject(session);
    EXPECT_EQ(host.messages, QStringList({createError + " The folder " + root +
                                          "/P/Data Output could not be made: a file of that name is in its place."}));
    // The selection stays at the root rather than moving into the incomplete project.
    EXPECT_EQ(session.project.ProjectFolderSelected, root);
    EXPECT_FALSE(ProjectIsOpen(session.project));
    EXPECT_TRUE(host.projectLabel.isEmpty());
    // Folders made before the failing one are kept: "Data Sources" exists, "Documentation" after
    // it was never tried.
    EXPECT_TRUE(QFileInfo(root + "/P/Data Sources").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/P/Documentation"));
    EXPECT_TRUE(host.openedFolders.isEmpty());
}

// The name is fine but the folder cannot be made: the message says which folder and why, and the
// project that was open stays open.
TEST_F(ProjectsTest, AFolderThatCannotBeMadeIsNamedWithTheReason) {
    const QString longName(300, QLatin1Char('n'));  // past the file system's longest name
    const struct {
        const char* what;
        QString name;
        std::function<void()> prepare;
        // The text appended to createError for this case.
        QString said;  // what follows the usual words
    } cases[] = {
        {"projects folder removed", "Q4", [&] { ASSERT_TRUE(QDir(root).removeRecursively()); },
         " The folder " + root + "/Q4 could not be made: the projects folder " + root + " does not exist."},
        {"a file in the projects folder's place", "Q4",
         [&] {
             ASSERT_TRUE(QDir(root).removeRecursively());
             writeFile("Ostrel Projects", "x");
         },
         " The folder " + root + "/Q4 could not be made: the projects folder " + root + " is not a folder."},
        {"a file in the project folder's place", "Q4", [&] { writeFile("Ostrel Projects/Q4", "x"); },
         " The folder " + root + "/Q4 could not be made: a file of that name is in its place."},
        {"a name the file system refuses", longName, [] {},
         " The folder " + root + "/" + longName + " could not be made: File name too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host = ScriptHost();
        // A previous case may have left root as a file or as a folder, so both are removed before
        // it is rebuilt.
        QFile::remove(root);
        QDir(root).removeRecursively();
        // Each case starts from a root holding only the earlier project's folder.
        ASSERT_TRUE(QDir().mkpath(root + "/Earlier"));
        openEarlierProject(session.project, root);
        c.prepare();
        host.newProjectName = c.name;
        CreateNewProject(session);
        EXPECT_EQ(host.messages, QStringList({createError + c.said}));
        expectEarlierProjectKept(session.project, host, root);
    }
}

// The project's folder is there already but a file stands where one of its folders belongs: the
// message names that folder, and the project is not opened, so that nothing is saved into or read
// from a project without its folders. The project open before (or none) stays, footer included.
// Once the file is gone, the same command opens the project.
TEST_F(ProjectsTest, AProjectIsOpenedOnlyOnceEveryFolderOfItIsMade) {
    const struct {
        const char* what;
        // The subfolder name at which a plain file is written before creation.
        const char* file;  // the file in the place of a folder of the project
        bool earlierOpen;
        QStringList madeBeforeIt;
    } cases[] = {
        {"\"Queries\" is a file, a project open", "Queries", true, {}},
        {"\"Queries\" is a file, no project open", "Queries", false, {}},
        {"\"Documentation\" is a file, a project open", "Documentation", true,
         {"Data Output", "Data Sources", "Queries"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host = ScriptHost();
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root));
        if (c.earlierOpen) {
            openEarlierProject(session.project, root);
        } else {
            session.project.ProjectFolderParent = root;
            // The case with no open project starts from the root with no project open.
            LeaveNoProjectOpen(session.project);
        }
        // Snapshot taken before the call, so the checks compare with the state as it was, not with
        // fixed values.
        const ProjectState before = session.project;
        const QString project = root + "/P";
        const QString file = project + "/" + c.file;
        writeFile("Ostrel Projects/P/" + QString::fromLatin1(c.file), "mine");
        host.newProjectName = "P";

        CreateNewProject(session);
        EXPECT_EQ(host.messages, QStringList({createError + " The folder " + file +
                                              " could not be made: a file of that name is in its place."}));
        EXPECT_EQ(session.project.ProjectFolderSelected, before.ProjectFolderSelected);
        EXPECT_EQ(session.project.ProjectFolder, before.ProjectFolder);
        EXPECT_EQ(ProjectIsOpen(session.project), c.earlierOpen);
        // Subfolder paths still follow the earlier selection, or the root when none was open.
        EXPECT_EQ(ProjectSubfolder(session.project, "Queries"), before.ProjectFolderSelected + "/Queries");
        EXPECT_TRUE(host.projectLabel.isEmpty()) << host.projectLabel.toStdString();
        EXPECT_TRUE(host.openedFolders.isEmpty()) << host.openedFolders.join(" | ").toStdString();
        EXPECT_EQ(readBytes(file), "mine");
        // Expected entries are the folders made before the blocked one plus the file itself,
        // sorted to match the name order that entries() returns.
        QStringList made = c.madeBeforeIt;
        made << QString::fromLatin1(c.file);
        made.sort();
        EXPECT_EQ(entries(project), made) << entries(project).join(" | ").toStdString();

        // The file moved away, the project is made and opened.
        ASSERT_TRUE(QFile::remove(file));
        host = ScriptHost();
        host.newProjectName = "P";
        CreateNewProject(session);
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").toStdString();
        EXPECT_EQ(session.project.ProjectFolderSelected, project);
        EXPECT_TRUE(ProjectIsOpen(session.project));
        EXPECT_EQ(host.projectLabel, project);
        // The retry adds the missing folders, ending with exactly the four.
        EXPECT_EQ(entries(project), QStringList({"Data Output", "Data Sources", "Documentation", "Queries"}));
    }
}

TEST_F(ProjectsTest, SelectingTheRootItselfOpensIt) {
    session.project.ProjectFolderParent = root;
    session.project.ProjectFolderSelected = root;
    EXPECT_FALSE(ProjectIsOpen(session.project));
    // Selecting the root itself, not a child of it, opens it as the project.
    SelectProjectFolder(session, root);
    EXPECT_TRUE(ProjectIsOpen(session.project));
    EXPECT_EQ(session.project.ProjectFolderSelected, root);
    EXPECT_EQ(host.projectLabel, root);
    // The subfolder path is built from the selected folder even though no Queries folder exists
    // under the root.
    EXPECT_EQ(ProjectSubfolder(session.project, "Queries"), root + "/Queries");
}

// A fresh ProjectState has no selected folder, so no subfolder path can be formed and the result
// is empty.
TEST_F(ProjectsTest, NoSubfolderWithoutACurrentFolder) { EXPECT_EQ(ProjectSubfolder(session.project, "Data Sources"), ""); }

}  // namespace
