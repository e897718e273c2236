// The projects-root window with the preferences file, the new-project name dialog and the About
// window.

#include "gui/ShellFixture.h"
#include "support/FileSizeLimit.h"

#include "dialogs/WindowAbout.h"
#include "dialogs/WindowNewProject.h"
#include "dialogs/WindowSetProjectFolderParent.h"
#include "workbench/App.h"
#include "workbench/Window1.h"
#include "workbench/WorkbenchHost.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <optional>

namespace {
// Exact text of the message expected as the second modal when a folder is chosen but refused,
// double space included. The custom-choice cases compare it with the second entry the driver
// records.
const char* const kRetry = "Ostrel Projects folder was not selected.  Please retry.";

// Expected label and file texts use the platform's separators. On Windows "a/b" becomes "a\b";
// elsewhere the path comes back as it was given.
QString native(const QString& path) { return QDir::toNativeSeparators(path); }
}  // namespace

// ---- Projects root window ----------------------------------------------------------------------

TEST_F(ShellTest, ProjectsRootWindowShowsTheRootOrTheDefault) {
    // Built from the fixture's test-mode Documents folder. SetUp removes and remakes that folder
    // empty, so this path does not exist yet, which the final check of the test relies on.
    const QString defaultRoot = QDir(documents()).filePath(QStringLiteral("Ostrel Projects"));
    EXPECT_EQ(WindowSetProjectFolderParent::DefaultRoot(), defaultRoot);
    // Each case pairs the root stored in the session with the label the window must show. An unset
    // root and a missing one both fall back to the default. Only an existing folder is shown as
    // stored.
    const struct {
        const char* name;
        QString root;
        QString shown;
    } cases[] = {
        {"unset", QString(), native(defaultRoot)},
        {"existing", root, native(root)},
        {"missing", QDir(root).filePath(QStringLiteral("gone")), native(defaultRoot)},
    };
    // SCOPED_TRACE tags any failure with the case name, because all three cases run through the
    // same expectations.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The root is assigned before the window is built, and the label is checked with no
        // further call. The window must therefore read the root while it is constructed.
        session.project.ProjectFolderParent = c.root;
        WindowSetProjectFolderParent window(session);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Projects Folder Selection"));
        EXPECT_EQ(window.LabelPathCurrent->text(), c.shown);
        EXPECT_EQ(window.LabelPathCurrentLabel->text(), QStringLiteral("Current Projects Folder Path"));
        EXPECT_EQ(session.project.ProjectFolderParent, c.root);  // opening assigns nothing
    }
    EXPECT_FALSE(QFileInfo::exists(defaultRoot));  // nor creates anything
}

// Only the chosen folder's own name decides, and case is ignored: "OSTREL PROJECTS" passes. A
// longer name that merely starts with the right words is refused, as is any other name. Cancelling
// is neither accepted nor reported.
TEST_F(ShellTest, CustomAcceptsOnlyAFolderNamedOstrelProjects) {
    const struct {
        const char* name;
        const char* folder;  // empty: the dialog is cancelled
        bool accepted;
    } cases[] = {
        {"exact name", "elsewhere/Ostrel Projects", true},
        {"capitals", "shouting/OSTREL PROJECTS", true},
        {"longer name", "x/Ostrel Projects Old", false},
        {"other name", "x/Projects", false},
        {"cancelled", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.project.ProjectFolderParent = root;
        WindowSetProjectFolderParent window(session);
        // makeFolder creates the folder under the temporary directory, so the file dialog can
        // select something real. The cancelled case leaves `chosen` empty, and the driver step
        // below treats that as a reject.
        const QString chosen = *c.folder ? makeFolder(QString::fromLatin1(c.folder)) : QString();
        QString title, startedIn;
        // The step queued with then() handles the first modal window, here the file dialog. A
        // retry message shown afterwards is still recorded in `seen` without a step of its own.
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // An ASSERT inside a lambda returns only from the lambda. A wrong window type
            // therefore leaves `title` empty, and the later expectations report it.
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            startedIn = dialog->directory().absolutePath();
            if (chosen.isEmpty()) {
                dialog->reject();
            } else {
                ModalDriver::chooseIn(dialog, chosen);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        // Runs the Custom button's handler synchronously; the nested file dialog, and any retry
        // message, are driven by `driver` inside this call.
        window.PushButton1_Action();
        EXPECT_EQ(title, QStringLiteral("Select Ostrel Projects folder"));
        EXPECT_EQ(startedIn, QDir(documents()).absolutePath());
        // The retry message appears only when a folder was picked and refused. For "x/Projects",
        // `chosen` is non-empty and not accepted, so two modals are seen. A cancel shows one.
        const bool refused = !c.accepted && !chosen.isEmpty();
        EXPECT_EQ(driver.seen.size(), refused ? 2 : 1);
        if (refused) {
            EXPECT_EQ(driver.seen.value(1), QString::fromLatin1(kRetry));
        }
        // A refused or cancelled choice keeps the root assigned at the top of the loop. Paths are
        // compared in absolute form because the stored root may differ in separators from the
        // temporary path.
        const QString expectedRoot = c.accepted ? chosen : root;
        EXPECT_EQ(QDir(session.project.ProjectFolderParent).absolutePath(), QDir(expectedRoot).absolutePath());
        EXPECT_EQ(window.LabelPathCurrent->text(), native(QDir(expectedRoot).absolutePath()));
        // Nothing is written before the window closes.
        EXPECT_FALSE(QFileInfo::exists(QDir(appData()).filePath(QStringLiteral("Ostrel"))));
    }
}

TEST_F(ShellTest, ClosingTheProjectsRootWindowWritesThePreferencesFile) {
    const QString defaultRoot = QDir(documents()).filePath(QStringLiteral("Ostrel Projects"));
    // The preferences line is key '=' path, so a root whose path itself holds '=' checks that the
    // whole path is written verbatim after the key.
    const QString withEquals = makeFolder(QStringLiteral("a=b/Ostrel Projects"));
    // Each way of leaving the window must save, including the title bar close and Escape, which do
    // not go through the Save button.
    enum How { CloseButton, CloseBox, Escape };
    const struct {
        const char* name;
        QString root;
        How how;
        QString written;
    } cases[] = {
        {"unset root, Close", QString(), CloseButton, defaultRoot},
        {"missing root, close box", QDir(root).filePath(QStringLiteral("gone")), CloseBox, defaultRoot},
        {"existing root, Escape", root, Escape, root},
        {"root holding '=', Close", withEquals, CloseButton, withEquals},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Documents is emptied and remade each round. A default root made in an earlier round
        // therefore cannot satisfy the isDir check below; the close must make it.
        QDir(documents()).removeRecursively();
        QDir().mkpath(documents());
        // A fresh main window per round, so the file-use list starts empty and the single row
        // counted below belongs to this close.
        Window1 main;
        Session& session = main.session();
        usePreferencesFolder(session);
        // The old file is removed so that the byte comparison below can only match what this close
        // wrote.
        QFile::remove(session.project.PreferencesFile);
        session.project.ProjectFolderParent = c.root;
        // A marker value that the last check proves the save leaves untouched; only the root is
        // written.
        session.project.ProjectFolderSelected = QStringLiteral("/left/alone");

        ModalDriver driver;
        // The step receives the projects-root window itself, which showProjectsRootDialog runs
        // modally.
        driver.then([&](QWidget* w) {
            auto* window = qobject_cast<WindowSetProjectFolderParent*>(w);
            ASSERT_NE(window, nullptr);
            if (c.how == CloseButton) window->PushButtonSave->click();
            else if (c.how == CloseBox) window->close();
            else QTest::keyClick(window, Qt::Key_Escape);
        });
        // Returns only after the window has closed. `seen` holding just its title shows that no
        // error message followed the save.
        main.host().showProjectsRootDialog();

        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Projects Folder Selection")});
        EXPECT_EQ(QDir(session.project.ProjectFolderParent).absolutePath(), QDir(c.written).absolutePath());
        EXPECT_TRUE(QFileInfo(c.written).isDir());
        // The expected bytes are the key, '=', the absolute native path in UTF-8 and a CR LF
        // ending, on every platform.
        EXPECT_EQ(readBytes(session.project.PreferencesFile),
                  "ProjectFolderParent=" + native(QDir(c.written).absolutePath()).toUtf8() + "\r\n");
        ASSERT_EQ(main.ListboxFileUse()->topLevelItemCount(), 1);  // one row per close
        QTreeWidgetItem* row = main.ListboxFileUse()->topLevelItem(0);
        // Column order of the file-use row: file name, action, created time, modified time (only
        // checked as non-empty) and the native full path.
        EXPECT_EQ(row->text(0), QStringLiteral("ProjectFolderParent.ini"));
        EXPECT_EQ(row->text(1), QStringLiteral("Preferences Saved"));
        EXPECT_FALSE(row->text(2).isEmpty());
        EXPECT_FALSE(row->text(3).isEmpty());
        EXPECT_EQ(row->text(4), native(session.project.PreferencesFile));
        EXPECT_EQ(session.project.ProjectFolderSelected, QStringLiteral("/left/alone"));
    }
}

TEST_F(ShellTest, PreferencesTheDiskCannotTakeAreReportedAndTheOldFileStays) {
    Window1 main;
    Session& session = main.session();
    const QString prefsFolder = usePreferencesFolder(session);
    // An earlier preferences file naming another root is written first. The failed save below must
    // leave exactly these bytes.
    const QByteArray old = "ProjectFolderParent=" + native(makeFolder(QStringLiteral("Old/Ostrel Projects"))).toUtf8() + "\r\n";
    {
        QFile file(session.project.PreferencesFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    session.project.ProjectFolderParent = root;

    ModalDriver driver;
    driver.then([](QWidget* w) {
        auto* window = qobject_cast<WindowSetProjectFolderParent*>(w);
        ASSERT_NE(window, nullptr);
        window->PushButtonSave->click();
    });
    // The disk takes the file's first bytes only.
    withFileSizeLimit(16, [&] { main.host().showProjectsRootDialog(); });

    // The error names the native file path followed by the system's reason in parentheses. It
    // comes after the root window's title because it appears once that window is saved.
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("Projects Folder Selection"),
                                        QStringLiteral("The preferences file could not be written: ") +
                                            native(session.project.PreferencesFile) + QStringLiteral(" (File too large)")}));
    // The old contents survive byte for byte, so a failed write does not truncate the existing
    // file.
    EXPECT_EQ(readBytes(session.project.PreferencesFile), old);
    // Hidden entries are listed too, so no other file may be left beside the preferences file
    // after the failed save.
    EXPECT_EQ(QDir(prefsFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ProjectFolderParent.ini")});
    EXPECT_EQ(main.ListboxFileUse()->topLevelItemCount(), 0);  // no "Preferences Saved" row
}

TEST_F(ShellTest, PreferencesWithANewRootLeaveNoProjectOpen) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    // The preferences path is set by hand here. Unlike usePreferencesFolder, this leaves
    // PreferencesFolder as startedWithRoot left it.
    const QString prefsFolder = QDir(appData()).filePath(QStringLiteral("Ostrel"));
    QDir().mkpath(prefsFolder);
    session.project.PreferencesFile = QDir(prefsFolder).filePath(QStringLiteral("ProjectFolderParent.ini"));
    // Opens a project under the fixture root. Its returned path is what must stay selected after
    // an unchanged close.
    const QString project = TestProjects::open(session, tmp.filePath(QStringLiteral("Ostrel Projects/p1")));

    // Preferences closed without a change: the project stays open.
    {
        ModalDriver driver;
        driver.then(ModalDriver::clickButton(QStringLiteral("Close")));
        window.EditPreferences()->trigger();
        EXPECT_TRUE(session.project.ProjectOpen);
        EXPECT_EQ(session.project.ProjectFolderSelected, project);
    }
    // A new root chosen with Custom: no project is open afterwards.
    const QString newRoot = makeFolder(QStringLiteral("moved/Ostrel Projects"));
    // Three steps for three modal windows in turn: Custom on the root window, picking newRoot in
    // the file dialog, then Close. The count check below expects exactly three.
    ModalDriver driver;
    driver.then(ModalDriver::clickButton(QStringLiteral("Custom")))
        .then(ModalDriver::chooseFile(newRoot))
        .then(ModalDriver::clickButton(QStringLiteral("Close")));
    window.EditPreferences()->trigger();
    EXPECT_EQ(driver.seen.size(), 3);
    EXPECT_EQ(QDir(session.project.ProjectFolderParent).absolutePath(), QDir(newRoot).absolutePath());
    // With the project closed, the selected folder falls back to the new root itself, and
    // ProjectOpen turns false.
    EXPECT_EQ(session.project.ProjectFolderSelected, session.project.ProjectFolderParent);
    EXPECT_FALSE(session.project.ProjectOpen);
    // The info label drops the project path and shows the credit text that stands when no project
    // is open.
    EXPECT_EQ(window.LabelInfo()->text(), Window1::kCredit);
    EXPECT_EQ(readBytes(session.project.PreferencesFile),
              "ProjectFolderParent=" + native(QDir(newRoot).absolutePath()).toUtf8() + "\r\n");
}

TEST_F(ShellTest, FolderCanBeMadeOnlyUnderAWriteableFolder) {
    const QString writable = makeFolder(QStringLiteral("w"));
    EXPECT_TRUE(WindowSetProjectFolderParent::FolderCanBeMade(writable));
    // A path three levels below a writable folder, none of which exist yet, is still reported as
    // makeable.
    EXPECT_TRUE(WindowSetProjectFolderParent::FolderCanBeMade(QDir(writable).filePath(QStringLiteral("a/b/c"))));
    const QString locked = makeFolder(QStringLiteral("locked"));
    // Read and execute only, so nothing can be created inside.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // Some users, such as an administrator on Unix, can write regardless of the mode bits, so the
    // refusal cannot be observed.
    if (QFileInfo(locked).isWritable()) GTEST_SKIP() << "permissions are not enforced for this user";
    EXPECT_FALSE(WindowSetProjectFolderParent::FolderCanBeMade(QDir(locked).filePath(QStringLiteral("a"))));
    // Write permission is restored so the temporary directory can be deleted at teardown.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---- New project name dialog -------------------------------------------------------------------

TEST_F(ShellTest, NewProjectDialogReturnsTheNameOnlyThroughOk) {
    // The name is returned exactly as typed, blanks included, and an empty name still counts as
    // confirmed. The Return key in the field accepts like OK. Only the close box sets Cancelled,
    // and it returns an empty name.
    enum How { OkButton, EnterKey, CloseBox };
    const struct {
        const char* name;
        QString typed;
        How how;
        bool cancelled;
        QString returned;
    } cases[] = {
        {"OK keeps blanks", QStringLiteral("  Sales 2024 "), OkButton, false, QStringLiteral("  Sales 2024 ")},
        {"OK with nothing typed", QString(), OkButton, false, QString()},
        {"Enter accepts", QStringLiteral("p1"), EnterKey, false, QStringLiteral("p1")},
        {"close box", QStringLiteral("p1"), CloseBox, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowNewProject dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Name"));
        // Cancelled starts true, so only an accept path clears it. The close box case keeps the
        // initial value.
        EXPECT_TRUE(dialog.Cancelled);
        EXPECT_TRUE(dialog.TextField1->text().isEmpty());
        // Shown first, so that the visibility check after each way of leaving is meaningful.
        dialog.show();
        QTest::keyClicks(dialog.TextField1, c.typed);
        if (c.how == OkButton) dialog.PushButtonSave->click();
        else if (c.how == EnterKey) QTest::keyClick(dialog.TextField1, Qt::Key_Return);
        else dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Cancelled, c.cancelled);
        EXPECT_EQ(dialog.ReturnedProjectName, c.returned);
    }
}

// The host returns nullopt only when the dialog is not confirmed. An OK on an empty field returns
// an empty string, which is a value distinct from nullopt.
TEST_F(ShellTest, HostAsksForTheProjectNameAndGivesNothingWhenNotConfirmed) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    const struct {
        const char* what;
        QString typed;
        bool ok;
        std::optional<QString> answer;
    } cases[] = {
        {"OK", QStringLiteral("p2"), true, QStringLiteral("p2")},
        {"OK on an empty field", QString(), true, QString()},
        {"close box", QStringLiteral("p3"), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModalDriver driver;
        // The step gets a plain QWidget, so the field and button are found by their object names.
        // `c` is captured by reference because the step runs inside askNewProjectName, while `c`
        // is still alive.
        driver.then([&c](QWidget* w) {
            QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("TextField1")), c.typed);
            if (c.ok)
                w->findChild<QPushButton*>(QStringLiteral("PushButtonSave"))->click();
            else
                w->close();
        });
        const std::optional<QString> answer = window.host().askNewProjectName();
        EXPECT_EQ(answer.has_value(), c.answer.has_value());
        EXPECT_EQ(answer.value_or(QStringLiteral("<none>")), c.answer.value_or(QStringLiteral("<none>")));
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Name")});
    }
}

TEST_F(ShellTest, CreateProjectFolderRefusesAnEmptyNameAndTheCloseBoxEndsQuietly) {
    const QString error = QStringLiteral("Error creating new project. Be sure name is a valid folder name.");
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    {
        ModalDriver driver;
        driver.then(ModalDriver::clickButton(QStringLiteral("OK")));  // nothing typed
        // The handler reports the command as handled even when it refuses. The empty name brings
        // up the error message right after the name dialog.
        EXPECT_TRUE(window._ProjectFolderCreateItem_Action(1));
        EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("Name"), error}));
    }
    {
        ModalDriver driver;
        // The close box path shows only the name dialog: no error follows a cancel.
        driver.then(ModalDriver::closeWindow());
        EXPECT_TRUE(window._ProjectFolderCreateItem_Action(1));
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Name")});
    }
    // The root is still empty, hidden entries included, so neither attempt left a folder behind.
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(session.project.ProjectOpen);
    // No folder was handed to the desktop to open.
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST_F(ShellTest, CreateProjectFolderAfterTheProjectsFolderWasRemovedSaysWhy) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    // The projects folder disappears between the opening and the command, so the failure comes
    // from the missing parent, not from the name.
    ASSERT_TRUE(QDir(root).removeRecursively());  // by hand, while the program runs
    ModalDriver driver;
    driver.then([](QWidget* w) {
        QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("TextField1")), QStringLiteral("Q1"));
        w->findChild<QPushButton*>(QStringLiteral("PushButtonSave"))->click();
    });
    EXPECT_TRUE(window._ProjectFolderCreateItem_Action(1));
    // The message is composed of the generic error, the full native path of the folder it tried to
    // make, and the reason naming the missing projects folder.
    EXPECT_EQ(driver.seen,
              (QStringList{QStringLiteral("Name"),
                           QStringLiteral("Error creating new project. Be sure name is a valid folder name. The folder ") +
                               native(root + QStringLiteral("/Q1")) +
                               QStringLiteral(" could not be made: the projects folder ") + native(root) +
                               QStringLiteral(" does not exist.")}));
    // The failed creation does not recreate the projects folder.
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_FALSE(session.project.ProjectOpen);
    EXPECT_TRUE(urls.opened.isEmpty());
}

// ---- About -------------------------------------------------------------------------------------

TEST_F(ShellTest, AboutShowsTheRunningVersion) {
    App* app = App::instance();
    ASSERT_NE(app, nullptr);
    // SetVersionData loads the program's own version fields into the application object. The About
    // window is then given the text built from them.
    SetVersionData(*app);
    {
        // The About details are the version text, then two addresses, both left empty here.
        WindowAbout about({app->VersionNumbers(), {}, {}});
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(about.Label2->text(), QStringLiteral("Version 0.100.0.9"));
        // Label1 starts with the program name and two CR LF pairs, and holds four CR LF pairs in
        // all.
        EXPECT_TRUE(about.Label1->text().startsWith(QStringLiteral("Ostrel\r\n\r\n")));
        EXPECT_EQ(about.Label1->text().count(QStringLiteral("\r\n")), 4);
    }
    app->MajorVersion = 1;
    app->MinorVersion = 2;
    app->BugVersion = 30;
    app->NonReleaseVersion = 4;
    {
        WindowAbout about({app->VersionNumbers(), {}, {}});
        EXPECT_EQ(about.Label2->text(), QStringLiteral("Version 1.2.30.4"));
    }
    {
        WindowAbout unknown;  // no version known: the label says just that
        EXPECT_EQ(unknown.Label2->text(), QStringLiteral("Version"));
    }
    // The version data is reset so later tests see the program's own values; the stage returns to
    // Beta.
    SetVersionData(*app);
    EXPECT_EQ(app->StageCode, App::Stage::Beta);
}

TEST_F(ShellTest, AboutButtonsOpenTheirAddressAndLeaveTheWindowOpen) {
    // Built with no addresses, so clicking either button hands nothing to the desktop.
    WindowAbout unset;
    unset.show();
    unset.PushButtonSubstack->click();
    unset.PushButtonRelease->click();
    EXPECT_TRUE(urls.opened.isEmpty());  // no address set: nothing is opened

    WindowAbout about({QStringLiteral("0.100.0.9"), QStringLiteral("https://visit.example.invalid/"),
                       QStringLiteral("https://notes.example.invalid/notes.txt")});
    about.show();
    EXPECT_TRUE(about.PushButtonSubstack->isEnabled());
    EXPECT_TRUE(about.PushButtonRelease->isEnabled());
    about.PushButtonSubstack->click();
    about.PushButtonRelease->click();
    // Each click hands its own address to the desktop, in click order: the visit address first,
    // then the notes.
    EXPECT_EQ(urls.opened, (QList<QUrl>{QUrl(QStringLiteral("https://visit.example.invalid/")),
                                         QUrl(QStringLiteral("https://notes.example.invalid/notes.txt"))}));
    EXPECT_TRUE(about.isVisible());
}

// Each button is enabled exactly when its own address is non-empty, independent of the other one.
TEST_F(ShellTest, AboutButtonsWithoutAnAddressAreDisabled) {
    const struct {
        QString visit;
        QString notes;
    } cases[] = {{QString(), QString()},
                 {QStringLiteral("https://visit.example.invalid/"), QString()},
                 {QString(), QStringLiteral("https://notes.example.invalid/notes.txt")}};
    for (const auto& c : cases) {
        WindowAbout about({QStringLiteral("0.100.0.9"), c.visit, c.notes});
        EXPECT_EQ(about.PushButtonSubstack->isEnabled(), !c.visit.isEmpty()) << c.visit.toStdString();
        EXPECT_EQ(about.PushButtonRelease->isEnabled(), !c.notes.isEmpty()) << c.notes.toStdString();
    }
}

// Two rounds: the second About must work after the first window has been deleted.
TEST_F(ShellTest, AboutCommandShowsOneSharedWindowEachTime) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    for (int round = 0; round < 2; ++round) {
        ModalDriver driver;
        // QPointer turns null once the window is deleted, which the check at the end of the round
        // relies on.
        QPointer<WindowAbout> shown;
        driver.then([&](QWidget* w) {
            shown = qobject_cast<WindowAbout*>(w);
            // While one About window is shown, instance() returns it even when given empty
            // details.
            EXPECT_EQ(WindowAbout::instance(AboutDetails{}), shown.data());
            w->close();
        });
        window.AboutItem()->trigger();
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("About")});
        EXPECT_TRUE(shown.isNull());  // gone once closed: the next About makes a new one
    }
}
