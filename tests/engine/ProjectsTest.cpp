#include "engine/Projects.h"
#include "support/EngineTest.h"

#include <optional>

namespace {

using namespace ModuleFileProcess;

const QString createError = "Error creating new project. Be sure name is a valid folder name.";
const QStringList subfolders = {"Queries", "Data Sources", "Data Output", "Documentation"};

class ProjectsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = tmp.filePath("Ostrel Projects");
        ASSERT_TRUE(QDir().mkpath(root));
        PreferencesFile = tmp.filePath("AppData/Ostrel/ProjectFolderParent.ini");
    }

    // A root the projects-root dialog leaves behind when it is shown.
    void dialogChooses(const QString& folder) {
        host.projectsRootDialog = [folder] { ProjectFolderParent = folder; };
    }

    QStringList entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QString root;
};

TEST_F(ProjectsTest, PreferencesRoundTripKeepsARootHoldingEquals) {
    const QString odd = tmp.filePath("a=b/Ostrel Projects");
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(WritePreferencesFile(odd));
    EXPECT_EQ(readBytes(PreferencesFile), ("ProjectFolderParent=" + odd + "\r\n").toUtf8());

    ProjectOpen = true;
    LoadPreferences();
    EXPECT_EQ(ProjectFolderParent, odd);
    EXPECT_EQ(ProjectFolderSelected, odd);
    EXPECT_FALSE(ProjectIsOpen());
    EXPECT_FALSE(host.calls.contains("projectsRootDialog"));
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].event, "Preferences Read");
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
        Engine::ResetModuleState();
        host = ScriptHost();
        PreferencesFile = tmp.filePath("prefs.ini");
        QFile::remove(PreferencesFile);
        if (c.content) {
            ASSERT_FALSE(writeFile("prefs.ini", *c.content).isEmpty());
        }
        dialogChooses(chosen);

        LoadPreferences();
        EXPECT_EQ(ProjectFolderParent, c.root);
        EXPECT_EQ(ProjectFolderSelected, c.root);
        EXPECT_FALSE(ProjectIsOpen());
        EXPECT_EQ(host.calls.contains("projectsRootDialog"), c.dialog);
        EXPECT_EQ(host.activity.size(), c.content ? 1u : 0u);
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

TEST_F(ProjectsTest, PreferencesFileThatCannotBeWritten) {
    // The preferences folder's place is taken by a file.
    writeFile("Blocked", "x");
    PreferencesFile = tmp.filePath("Blocked/ProjectFolderParent.ini");
    EXPECT_FALSE(WritePreferencesFile(root));

    // A folder stands at the file's name.
    PreferencesFile = tmp.filePath("AppData/Ostrel/Taken.ini");
    ASSERT_TRUE(QDir().mkpath(PreferencesFile));
    EXPECT_FALSE(WritePreferencesFile(root));

    PreferencesFile.clear();
    EXPECT_FALSE(WritePreferencesFile(root));
}

TEST_F(ProjectsTest, RewritingPreferencesReplacesTheFile) {
    ASSERT_TRUE(WritePreferencesFile(tmp.filePath("a much longer earlier path/Ostrel Projects")));
    ASSERT_TRUE(WritePreferencesFile(root));
    EXPECT_EQ(readBytes(PreferencesFile), ("ProjectFolderParent=" + root + "\r\n").toUtf8());
}

TEST_F(ProjectsTest, CreateNewProjectMakesTheFolderAndItsSubfolders) {
    ProjectFolderParent = root;
    ProjectFolderSelected = root;
    host.newProjectName = "Q3 Sales";
    CreateNewProject();

    const QString project = root + "/Q3 Sales";
    for (const QString& sub : subfolders) EXPECT_TRUE(QFileInfo(project + "/" + sub).isDir()) << sub.toStdString();
    EXPECT_EQ(ProjectFolderSelected, project);
    EXPECT_EQ(ProjectFolder, project);
    EXPECT_EQ(ProjectName, "Q3 Sales");
    EXPECT_TRUE(ProjectIsOpen());
    EXPECT_EQ(host.projectLabel, project);
    EXPECT_EQ(host.openedFolders, QStringList({project}));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(ProjectSubfolder("Data Sources"), project + "/Data Sources");
}

TEST_F(ProjectsTest, ExistingProjectFolderKeepsItsContent) {
    ProjectFolderParent = root;
    ProjectFolderSelected = root;
    writeFile("Ostrel Projects/Old/Queries/q.txt", "select 1");
    host.newProjectName = "Old";
    CreateNewProject();
    const QString project = root + "/Old";
    EXPECT_EQ(readBytes(project + "/Queries/q.txt"), "select 1");
    EXPECT_EQ(entries(project), QStringList({"Data Output", "Data Sources", "Documentation", "Queries"}));
    EXPECT_TRUE(ProjectIsOpen());
    EXPECT_EQ(host.openedFolders, QStringList({project}));
}

TEST_F(ProjectsTest, RefusedNamesCreateNothing) {
    for (const QString name : {".", "..", "a/b", "../escape", "a\\b", "/abs"}) {
        SCOPED_TRACE(name.toStdString());
        host = ScriptHost();
        ProjectFolderParent = root;
        ProjectFolderSelected = root;
        ProjectOpen = false;
        host.newProjectName = name;
        CreateNewProject();
        EXPECT_EQ(host.messages, QStringList({createError}));
        EXPECT_TRUE(entries(root).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("escape")));
        EXPECT_EQ(ProjectFolderSelected, root);
        EXPECT_FALSE(ProjectIsOpen());
        EXPECT_TRUE(host.openedFolders.isEmpty());
        EXPECT_TRUE(host.projectLabel.isEmpty());
    }
}

TEST_F(ProjectsTest, EmptyNameEndsQuietly) {
    ProjectFolderParent = root;
    ProjectFolderSelected = root;
    ProjectName = "earlier";
    CreateNewProject();
    EXPECT_EQ(ProjectName, "");
    EXPECT_EQ(host.calls, QStringList({"newProjectName"}));
    EXPECT_TRUE(entries(root).isEmpty());
    EXPECT_EQ(ProjectFolderSelected, root);
    EXPECT_FALSE(ProjectIsOpen());
}

TEST_F(ProjectsTest, FailuresShowTheMessageAndKeepWhatWasDone) {
    // The root is gone: nothing is made.
    ProjectFolderParent = tmp.filePath("gone");
    ProjectFolderSelected = ProjectFolderParent;
    host.newProjectName = "P";
    CreateNewProject();
    EXPECT_EQ(host.messages, QStringList({createError}));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("gone")));
    EXPECT_FALSE(ProjectIsOpen());

    // A file stands where "Data Output" belongs: the project stays open with what was made.
    host = ScriptHost();
    ProjectFolderParent = root;
    ProjectFolderSelected = root;
    writeFile("Ostrel Projects/P/Data Output", "not a folder");
    host.newProjectName = "P";
    CreateNewProject();
    EXPECT_EQ(host.messages, QStringList({createError}));
    EXPECT_EQ(ProjectFolderSelected, root + "/P");
    EXPECT_TRUE(ProjectIsOpen());
    EXPECT_TRUE(QFileInfo(root + "/P/Data Sources").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/P/Documentation"));
    EXPECT_TRUE(host.openedFolders.isEmpty());
}

TEST_F(ProjectsTest, SelectingTheRootItselfOpensIt) {
    ProjectFolderParent = root;
    ProjectFolderSelected = root;
    EXPECT_FALSE(ProjectIsOpen());
    SelectProjectFolder(root);
    EXPECT_TRUE(ProjectIsOpen());
    EXPECT_EQ(ProjectFolderSelected, root);
    EXPECT_EQ(host.projectLabel, root);
    EXPECT_EQ(ProjectSubfolder("Queries"), root + "/Queries");
}

TEST_F(ProjectsTest, NoSubfolderWithoutACurrentFolder) { EXPECT_EQ(ProjectSubfolder("Data Sources"), ""); }

}  // namespace
