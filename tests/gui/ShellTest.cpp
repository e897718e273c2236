// The application shell: file types, presets, the menu bar and its commands, the main window's
// opening, closing, drops and edge locks.

#include "gui/ShellFixture.h"

#include "gui/BesideWatch.h"

#include "dialogs/WindowReplaceDialog.h"
#include "engine/ClassDataFile.h"
#include "engine/LineSplitter.h"
#include "workbench/App.h"
#include "workbench/MainMenuBar.h"
#include "engine/QueryProcess.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListView.h"
#include "workbench/Window1.h"
#include "workbench/WorkbenchHost.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTextBrowser>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <thread>

namespace {

// Focus and key clicks need an active window; this waits up to 60 seconds for activation. A failed
// ASSERT here returns only from this helper, not from the calling test.
void showAndActivate(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
}

}  // namespace

// ---- File types --------------------------------------------------------------------------------

TEST_F(ShellTest, FileTypesAreRegisteredByNameWithTheirExtensions) {
    // Each case reaches its type through a function returning a reference, so the check compares
    // the very object the registry holds.
    struct Case {
        const FileType& (*type)();
        const char* name;
        QStringList extensions;
        const char* filter;
    };
    const Case cases[] = {
        {&FileTypes1::typeCSV, "CSV", {"csv"}, "CSV (*.csv)"},
        {&FileTypes1::typeData, "Data", {"txt", "csv", "dat", "lnk", "log"}, "Data (*.txt *.csv *.dat *.lnk *.log)"},
        {&FileTypes1::typeConfig, "Config", {"ini"}, "Config (*.ini)"},
        {&FileTypes1::typeDB, "DB", {"sqlite"}, "DB (*.sqlite)"},
        {&FileTypes1::typeText, "Text", {"txt"}, "Text (*.txt)"},
    };
    // The registry holds exactly these five types. The address check below also fixes their order
    // to the table's order.
    ASSERT_EQ(FileTypes1::pAllFileTypes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FileType& type = cases[i].type();
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(&FileTypes1::pAllFileTypes()[i], &type);  // creation order
        EXPECT_EQ(type.toString(), QString::fromLatin1(cases[i].name));
        EXPECT_EQ(type.Extensions, cases[i].extensions);
        // The conformance text keeps its leading ", " exactly as stored.
        EXPECT_EQ(type.ConformsTo, QStringLiteral(", public.data"));
        EXPECT_TRUE(type.Imported);
        // Looking the type up by its lower-case name finds the same object.
        EXPECT_EQ(FileTypes1::byName(QString::fromLatin1(cases[i].name).toLower()), &type);
        // A dialog given the type's text form filters by its extensions.
        EXPECT_EQ(FileTypes1::dialogFilter(type.toString()), QString::fromLatin1(cases[i].filter));
    }
    // A filter string that names no registered type passes through unchanged.
    EXPECT_EQ(FileTypes1::dialogFilter(QStringLiteral("Images (*.png)")), QStringLiteral("Images (*.png)"));
}

// Matching goes by the last extension only, and ignores case. "NOTES.TXT" matches Data and Text,
// "sales.csv.lnk" matches only Data through "lnk", and "archive.csv.gz" matches nothing. A bare
// "csv" with no dot matches nothing either.
TEST_F(ShellTest, FileTypesMatchFilesByExtension) {
    const struct {
        const char* file;
        std::set<QString> types;
    } cases[] = {
        {"sales.csv", {"CSV", "Data"}},
        {"NOTES.TXT", {"Data", "Text"}},
        {"export.dat", {"Data"}},
        {"sales.csv.lnk", {"Data"}},
        {"u_ex240101.log", {"Data"}},
        {"ProjectFolderParent.ini", {"Config"}},
        {"MyDatabase.sqlite", {"DB"}},
        {"archive.csv.gz", {}},
        {"README", {}},
        {"csv", {}},
    };
    for (const auto& c : cases) {
        // A set is used so the expectation does not depend on registry order.
        std::set<QString> matched;
        for (const FileType& type : FileTypes1::pAllFileTypes())
            if (type.matches(QString::fromLatin1(c.file))) matched.insert(type.Name);
        EXPECT_EQ(matched, c.types) << c.file;
    }
}

// ---- Import presets ----------------------------------------------------------------------------

TEST_F(ShellTest, PresetsAreParallelAndEachHeaderLineHoldsItsFieldCount) {
    using namespace ModuleImportFilePresets;
    PresetTable table;
    // AddPresets appends to five parallel lists, in which index i of every list describes the same
    // preset.
    AddPresets(table);
    const QStringList& PresetName = table.PresetName;
    const QStringList& PresetDelimiter = table.PresetDelimiter;
    const QStringList& PresetFieldCount = table.PresetFieldCount;
    const QStringList& PresetHeaders = table.PresetHeaders;
    const QStringList& PresetTableName = table.PresetTableName;
    ASSERT_EQ(PresetName.size(), 3);
    for (const QStringList* list : {&PresetDelimiter, &PresetFieldCount, &PresetHeaders, &PresetTableName})
        ASSERT_EQ(list->size(), 3);
    const struct {
        const char* name;
        const char* delimiter;
        int fields;
        const char* table;
    } expected[] = {
        {"Microsoft IIS log file", ",", 16, "iis"},
        {"Microsoft DHCP log file", ",", 19, "dhcp"},
        {"Microsoft Internet Information Services 10.0 Default Options log file", " ", 15, "iis"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PresetName[i], QString::fromLatin1(expected[i].name));
        EXPECT_EQ(PresetDelimiter[i], QString::fromLatin1(expected[i].delimiter));
        EXPECT_EQ(PresetFieldCount[i], QString::number(expected[i].fields));
        EXPECT_EQ(PresetTableName[i], QString::fromLatin1(expected[i].table));
        // Splitting each header line with its own preset's delimiter must give the stored field
        // count. The third preset uses a space, so a comma split would fail.
        const QStringList fields = SplitCommaSeparatedValuesMBS(PresetHeaders[i], PresetDelimiter[i]);
        EXPECT_EQ(fields.size(), expected[i].fields);
    }
    // The particulars of the stored names are kept as they are.
    const QStringList dhcp = SplitCommaSeparatedValuesMBS(PresetHeaders[1], QStringLiteral(","));
    // Leading blanks and a trailing period in the stored header names are part of the data and
    // must survive the split.
    EXPECT_EQ(dhcp.value(8), QStringLiteral(" TransactionID"));
    EXPECT_EQ(dhcp.value(9), QStringLiteral(" QResult"));
    EXPECT_EQ(dhcp.value(11), QStringLiteral(" CorrelationID"));
    EXPECT_EQ(dhcp.value(18), QStringLiteral("DnsRegError."));
    EXPECT_TRUE(PresetHeaders[0].endsWith(QStringLiteral(",Parameters,blank")));

    // A second call appends the same presets again.
    AddPresets(table);
    ASSERT_EQ(PresetName.size(), 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PresetName[i + 3], PresetName[i]);
        EXPECT_EQ(PresetHeaders[i + 3], PresetHeaders[i]);
        EXPECT_EQ(PresetTableName[i + 3], PresetTableName[i]);
    }
}

// ---- Menu bar ----------------------------------------------------------------------------------

TEST_F(ShellTest, MenuBarHoldsItsItemsInOrderWithCaptionsAndShortcuts) {
    Window1 window;
    auto* bar = qobject_cast<MainMenuBar*>(window.menuBar());
    ASSERT_NE(bar, nullptr);
    // The window's menu bar is the same object that MainMenuBar::instance() returns.
    EXPECT_EQ(bar, MainMenuBar::instance());

    struct Item {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    struct Menu {
        const char* name;
        const char* caption;
        std::vector<Item> items;
    };
    // Expected menus in bar order, each with its items in menu order. A caption of "-" marks a
    // separator, and an empty shortcut means none.
    const std::vector<Menu> menus = {
        {"FileMenu", "&File",
         {{"OpenDB", "Load Database", ""}, {"SaveDB", "Save Database", ""}, {"UntitledSeparator", "-", ""},
          {"FileLoadData", "Load Data", ""}, {"FileLoadDataIgnoreIni", "Force Import Window", ""},
          {"UntitledSeparator0", "-", ""}, {"LoadQuery", "Load Query", ""}, {"SaveQuery", "Save Query", ""},
          {"UntitledSeparator1", "-", ""}, {"FileQuit", "E&xit", ""}}},
        {"EditMenu", "&Edit",
         {{"EditUndo", "&Undo", "Ctrl+Z"}, {"EditSeparator1", "-", ""}, {"EditCut", "Cu&t", "Ctrl+X"},
          {"EditCopy", "&Copy", "Ctrl+C"}, {"EditPaste", "&Paste", "Ctrl+V"}, {"EditClear", "&Delete", ""},
          {"EditReplace", "Replace", "Ctrl+H"}, {"EditSeparator2", "-", ""}, {"EditSelectAll", "Select &All", "Ctrl+A"},
          {"EditPreferences", "Preferences", ""}}},
        {"ViewsMenu", "Views", {}},
        {"ProjectMenu", "Project",
         {{"ProjectFolderCreateItem", "Create Project Folder", ""}, {"ProjectFolderExploreItem", "Explore Project Folder", ""},
          {"ProjectFolderSelectItem", "Select Project Folder", ""}, {"UntitledSeparator2", "-", ""},
          {"CloseProjectItem", "Close Project", ""}}},
        {"HelpMenu", "Help", {{"AboutItem", "About", ""}}},
    };

    const QList<QAction*> titles = bar->actions();
    ASSERT_EQ(titles.size(), static_cast<qsizetype>(menus.size()));
    // Counts each menu and each item: 5 menus plus 10 + 10 + 0 + 5 + 1 items gives the 31 checked
    // after the loop.
    int itemCount = 0;
    for (size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE(menus[m].name);
        QMenu* menu = titles[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QString::fromLatin1(menus[m].name));
        EXPECT_EQ(menu->title(), QString::fromLatin1(menus[m].caption));
        // Every menu and item is also reachable through menuItem by its object name, returning the
        // same action.
        EXPECT_EQ(window.menuItem(QString::fromLatin1(menus[m].name)), titles[m]);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(menus[m].items.size()));
        ++itemCount;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const Item& item = menus[m].items[i];
            SCOPED_TRACE(item.name);
            ++itemCount;
            EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(item.name));
            const bool separator = QByteArray(item.caption) == "-";
            EXPECT_EQ(actions[i]->isSeparator(), separator);
            // A separator shows no caption (a separator's text would be drawn as a label).
            EXPECT_EQ(actions[i]->text(), separator ? QString() : QString::fromLatin1(item.caption));
            // An empty shortcut string builds an empty QKeySequence, so items without one are
            // checked too.
            EXPECT_EQ(actions[i]->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
            EXPECT_EQ(window.menuItem(QString::fromLatin1(item.name)), actions[i]);
        }
    }
    EXPECT_EQ(itemCount, 31);

    // The hidden item is never offered: the File menu shows nine entries, three of them separators.
    EXPECT_FALSE(window.FileLoadDataIgnoreIni()->isVisible());
    EXPECT_FALSE(window.FileLoadDataIgnoreIni()->isEnabled());
    // Of the File menu's ten actions, the hidden Force Import Window is skipped, leaving nine,
    // three of them separators.
    int visible = 0, separators = 0;
    for (QAction* a : window.FileMenu()->actions())
        if (a->isVisible()) {
            ++visible;
            separators += a->isSeparator();
        }
    EXPECT_EQ(visible, 9);
    EXPECT_EQ(separators, 3);
    EXPECT_TRUE(window.ViewsMenu()->actions().isEmpty());
    // QuitRole lets Qt move Exit to the application menu on macOS.
    EXPECT_EQ(window.FileQuit()->menuRole(), QAction::QuitRole);
    // Only index 1 yields the Create Project Folder item; index 2 gives null.
    EXPECT_EQ(window.ProjectFolderCreateItem(1), window.menuItem(QStringLiteral("ProjectFolderCreateItem")));
    EXPECT_EQ(window.ProjectFolderCreateItem(2), nullptr);
}

TEST_F(ShellTest, CtrlHOpensReplaceWithTheSelectionLessOneTrailingLineEnd) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    showAndActivate(window);
    // Offsets used below: "SELECT a" is 0 to 7 with a line end at 8, "FROM t" is 9 to 14, line
    // ends sit at 15 and 16, and "x" is at 17.
    window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT a\nFROM t\n\nx"));
    const struct {
        int start, end;
        int expectedEnd;
        QString offered;
    } cases[] = {
        {0, 17, 16, QStringLiteral("SELECT a\nFROM t\n")},  // only one of two line ends goes
        {0, 9, 8, QStringLiteral("SELECT a")},
        {9, 15, 15, QStringLiteral("FROM t")},  // no line end: unchanged
        {3, 3, 3, QString()},                   // nothing selected
    };
    // Ctrl+H trims one trailing line end from the selection itself, not just from the text
    // offered. Selecting 0 to 17 covers both line ends, and the end moves to 16, so one line end
    // remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered.toStdString());
        // Activated again each round because the dialog closed in the previous round may have
        // taken activation.
        showAndActivate(window);
        window.TextAreaQuery()->setFocus();
        QTextCursor cursor = window.TextAreaQuery()->textCursor();
        cursor.setPosition(c.start);
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        window.TextAreaQuery()->setTextCursor(cursor);
        QTest::keyClick(window.TextAreaQuery(), Qt::Key_H, Qt::ControlModifier);

        // Exactly one replace dialog may exist. This relies on the previous round's dialog having
        // been deleted by the deferred-delete flush at the end of that round.
        const QList<WindowReplaceDialog*> dialogs = window.findChildren<WindowReplaceDialog*>();
        ASSERT_EQ(dialogs.size(), 1);
        WindowReplaceDialog* dialog = dialogs.front();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isModal());  // the editor stays usable beside it
        EXPECT_EQ(dialog->SelectedText, c.offered);
        const QTextCursor after = window.TextAreaQuery()->textCursor();
        EXPECT_EQ(after.selectionStart(), c.start);
        EXPECT_EQ(after.selectionEnd(), c.expectedEnd);
        dialog->close();
        // Deferred deletions are run so the closed dialog is gone before the next round counts
        // children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opening Replace never edits the text; only the selection moved.
    EXPECT_EQ(window.TextAreaQuery()->toPlainText(), QStringLiteral("SELECT a\nFROM t\n\nx"));
}

// Each case selects "beta" (offsets 6 to 10) with "zzz" on the clipboard. Cut moves the selection
// to the clipboard, Copy changes only the clipboard, Paste replaces it with "zzz", and Delete
// removes it without touching the clipboard.
TEST_F(ShellTest, StandardEditItemsActOnTheFocusedTextControl) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    showAndActivate(window);
    const struct {
        const char* item;
        QString editorAfter;
        QString clipboardAfter;
    } cases[] = {
        {"EditCut", QStringLiteral("alpha "), QStringLiteral("beta")},
        {"EditCopy", QStringLiteral("alpha beta"), QStringLiteral("beta")},
        {"EditPaste", QStringLiteral("alpha zzz"), QStringLiteral("zzz")},
        {"EditClear", QStringLiteral("alpha "), QStringLiteral("zzz")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        window.TextAreaQuery()->setPlainText(QStringLiteral("alpha beta"));
        window.TextAreaQuery()->setFocus();
        QTextCursor cursor = window.TextAreaQuery()->textCursor();
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        window.TextAreaQuery()->setTextCursor(cursor);
        QApplication::clipboard()->setText(QStringLiteral("zzz"));
        window.menuItem(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ(window.TextAreaQuery()->toPlainText(), c.editorAfter);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboardAfter);
    }

    // After the last case the text is "alpha ", so Select All selects exactly that.
    window.EditSelectAll()->trigger();
    EXPECT_EQ(window.TextAreaQuery()->textCursor().selectedText(), QStringLiteral("alpha "));
    // setPlainText clears the undo history, so the single Undo reverts only the last case's Delete
    // and restores "alpha beta".
    window.EditUndo()->trigger();
    EXPECT_EQ(window.TextAreaQuery()->toPlainText(), QStringLiteral("alpha beta"));

    // The SQL log is read-only: Delete leaves it alone.
    window.TabPanelMain()->setCurrentIndex(3);
    window.TextAreaSqlLog()->setPlainText(QStringLiteral("log line"));
    window.TextAreaSqlLog()->setFocus();
    window.TextAreaSqlLog()->selectAll();
    // The focused control is read-only, so Delete must leave the log as it was.
    window.EditClear()->trigger();
    EXPECT_EQ(window.TextAreaSqlLog()->toPlainText(), QStringLiteral("log line"));
}

// ---- The project guard -------------------------------------------------------------------------

TEST_F(ShellTest, ProjectFileCommandsRefuseWhileNoProjectIsOpen) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    // A table and a query are put in place so the checks after the loop can show that the refused
    // commands touched neither.
    session.MyDataBase->connect();
    session.MyDataBase->execute(QStringLiteral("CREATE TABLE kept (a varchar)"));
    window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT 1"));
    const struct {
        const char* item;
        // A pointer to each handler, so the same guard is checked both through the menu and by
        // calling the handler directly, which returns false.
        bool (Window1::*handler)();
    } commands[] = {
        {"FileLoadData", &Window1::_FileLoadData_Action}, {"LoadQuery", &Window1::_LoadQuery_Action},
        {"SaveQuery", &Window1::_SaveQuery_Action},       {"OpenDB", &Window1::_OpenDB_Action},
        {"SaveDB", &Window1::_SaveDB_Action},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.item);
        {
            ModalDriver driver;
            window.menuItem(QString::fromLatin1(c.item))->trigger();
            EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Select a Project Folder first")});
        }
        {
            ModalDriver driver;
            EXPECT_FALSE((window.*c.handler)());
            EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Select a Project Folder first")});
        }
    }
    EXPECT_EQ(window.ListboxFileUse()->topLevelItemCount(), 0);
    EXPECT_EQ(window.TextAreaQuery()->toPlainText(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{QStringLiteral("kept")});

    // With a project open the guard lets the commands through to their file dialogs (cancelled).
    TestProjects::open(session, QDir(root).filePath(QStringLiteral("p1")));
    const std::pair<const char*, const char*> dialogs[] = {
        {"LoadQuery", "Select a file"}, {"SaveQuery", "Save as"}, {"OpenDB", "Select a file"}, {"SaveDB", "Save as"}};
    for (const auto& [item, title] : dialogs) {
        ModalDriver driver;
        window.menuItem(QString::fromLatin1(item))->trigger();
        EXPECT_EQ(driver.seen, QStringList{QString::fromLatin1(title)}) << item;
    }
    // The cancelled Load Database did not replace the database, so the original table is still the
    // only one.
    EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{QStringLiteral("kept")});
}

// ---- Close Project -----------------------------------------------------------------------------

TEST_F(ShellTest, CloseProjectDropsEveryTableAfterConfirmation) {
    const QString confirmation =
        QStringLiteral("Your tables will be dropped and any unsaved query will be lost.  Are you ready to close?");
    // Names with a space, a keyword, a double quote and a single quote; each must be quoted
    // correctly to be created and dropped.
    const QStringList awkward = {QStringLiteral("my table"), QStringLiteral("order"), QStringLiteral("plain"),
                                 QStringLiteral("x\"y"), QStringLiteral("it's")};
    const struct {
        const char* name;
        const char* answer;
        QStringList tables;
        bool result;
        QStringList left;
    } cases[] = {
        {"close with awkward names", "Close", awkward, true, {}},
        {"cancel", "Cancel", awkward, false, awkward},
        {"close with no tables", "Close", {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window1 window;
        Session& session = window.session();
        startedWithRoot(session);
        auto db = session.MyDataBase;
        ASSERT_TRUE(db->connect());
        for (const QString& t : c.tables) {
            // quoteName is used to create each table, so creation itself cannot fail on the
            // awkward names.
            db->execute(QStringLiteral("CREATE TABLE ") + SQLiteDatabase::quoteName(t) + QStringLiteral(" (a varchar)"));
            ASSERT_FALSE(db->error()) << db->errorMessage().toStdString();
        }
        const QString p1 = TestProjects::open(session, QDir(root).filePath(QStringLiteral("p1")));
        ModalDriver driver;
        driver.then(ModalDriver::clickButton(QString::fromLatin1(c.answer)));
        // Close on the confirmation drops every table and returns true; Cancel keeps them all and
        // returns false.
        EXPECT_EQ(window._CloseProjectItem_Action(), c.result);
        EXPECT_EQ(driver.seen, QStringList{confirmation});
        EXPECT_EQ(session.MyDataBase->tableNames(), c.left);
        // No transaction is left open whichever way the user answered.
        EXPECT_FALSE(db->inTransaction());
        // The project stays as it was: still open, still shown.
        EXPECT_TRUE(session.project.ProjectOpen);
        EXPECT_EQ(session.project.ProjectFolderSelected, p1);
        EXPECT_EQ(window.LabelInfo()->text(), QDir::toNativeSeparators(p1));
    }
}

TEST_F(ShellTest, CloseProjectReportsARefusedDropAndGoesOn) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    auto db = session.MyDataBase;
    ASSERT_TRUE(db->connect());
    // With foreign keys on, parent cannot be dropped while child still holds a row that refers to
    // it.
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    db->execute(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
    db->execute(QStringLiteral("CREATE TABLE child (pid INTEGER REFERENCES parent(id))"));
    db->execute(QStringLiteral("INSERT INTO parent VALUES (1)"));
    db->execute(QStringLiteral("INSERT INTO child VALUES (1)"));
    ModalDriver driver;
    driver.then(ModalDriver::clickButton(QStringLiteral("Close")));
    // The refusal is reported, yet the command goes on: child is still dropped and only parent is
    // kept.
    EXPECT_TRUE(window._CloseProjectItem_Action());
    ASSERT_EQ(driver.seen.size(), 2);
    EXPECT_EQ(driver.seen[1],
              QStringLiteral("Table parent was kept: FOREIGN KEY constraint failed. The table child refers to parent by "
                             "a foreign key and foreign keys are on: drop or change the reference, or turn foreign keys "
                             "off with PRAGMA foreign_keys=OFF in the query editor, then close the project again."));
    EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{QStringLiteral("parent")});
    EXPECT_FALSE(db->inTransaction());
}

// The title bar's close while Close Project drops the tables: nothing closes under the drops, and
// the window closes once they have ended.
TEST_F(ShellTest, ACloseAskedForDuringCloseProjectClosesTheWindowAfterTheDrops) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    TestProjects::open(session, QDir(root).filePath(QStringLiteral("p1")));
    window.show();
    auto db = session.MyDataBase;
    ASSERT_TRUE(db->connect());
    // Three tables of 2000 rows, each row 100 hex characters, so the drops do real work.
    for (const char* table : {"one", "two", "three"}) {
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE %1 (a varchar)").arg(QLatin1String(table))).ok());
        ASSERT_TRUE(db->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                               "i < 2000) INSERT INTO %1 SELECT hex(randomblob(50)) FROM n")
                                    .arg(QLatin1String(table)))
                        .ok());
    }
    // The first drop waits at its start, beside the window, until the window has turned and the
    // close has been asked for: the close comes under the drops however fast they would run.
    BesideWatch watch;
    // Statement-start hooks are put on the database handle. The worker then blocks when a
    // statement starting with "DROP TABLE" begins, until release() is called.
    BesideWatch::attachAtStarts(db->handle());
    watch.holdAt("DROP TABLE");
    int closes = 0;
    bool visibleAfterClose = false;
    QTimer closer;
    // A 1 ms timer polls from the event loop that keeps running during the drops. It acts once,
    // only when the worker is held at a drop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closes > 0 || !watch.holding()) return;
        EXPECT_TRUE(session.busyLoading());
        // No modal window is active: the confirmation has closed before the drops start.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ++closes;
        window.close();
        // Visibility is read immediately after the close request to show that the close was
        // deferred while the drops run.
        visibleAfterClose = window.isVisible();
        // Letting the held drop go on allows the remaining drops to finish before the deferred
        // close is honoured.
        watch.release();
    });
    closer.start(1);
    ModalDriver driver;
    driver.then(ModalDriver::clickButton(QStringLiteral("Close")));
    EXPECT_TRUE(window._CloseProjectItem_Action());
    // Exactly one close shows that the event loop ran during the drops and the timer saw the
    // worker held.
    ASSERT_EQ(closes, 1) << "the drops never let the close through";
    EXPECT_TRUE(visibleAfterClose);  // nothing closes under the drops
    EXPECT_TRUE(db->tableNames().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 60000));  // kept, and honoured after them
}

TEST_F(ShellTest, CloseProjectWithoutAWorkingDatabaseEndsQuietly) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    // Leaves the session with no database object at all.
    session.MyDataBase.reset();
    ModalDriver driver;
    driver.then(ModalDriver::clickButton(QStringLiteral("Close")));
    EXPECT_TRUE(window._CloseProjectItem_Action());
    // After the confirmation nothing else is shown, and the command still reports itself handled.
    EXPECT_EQ(driver.seen.size(), 1);
}

// ---- Busy state --------------------------------------------------------------------------------

namespace {
// A query that runs until it is interrupted.
const QString kEndlessQuery = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
}  // namespace

TEST_F(ShellTest, DatabaseCommandsAreRefusedWhileALoadOrAQueryRuns) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    TestProjects::open(session, QDir(root).filePath(QStringLiteral("p1")));
    auto db = session.MyDataBase;
    ASSERT_TRUE(db->connect());
    db->execute(QStringLiteral("CREATE TABLE kept (a varchar)"));
    // Read before any run starts: while the endless query runs, the connection is the worker's.
    ASSERT_EQ(session.MyDataBase->tableNames(), QStringList{QStringLiteral("kept")});

    // Enablement of the three database commands, in a fixed order, so it can be compared with
    // all-off and all-on lists.
    auto itemsEnabled = [&] {
        return std::vector<bool>{window.OpenDB()->isEnabled(), window.SaveDB()->isEnabled(),
                                 window.CloseProjectItem()->isEnabled()};
    };
    const std::vector<bool> none(3, false), all(3, true);

    const struct {
        const char* name;
        bool loading;
        bool querying;
    } states[] = {{"load", true, false}, {"query", false, true}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        // Setting the flag stands for a file load in progress without running one.
        session.batch.FileDropInProgress = s.loading;
        if (s.querying) {
            window.TextAreaQuery()->setPlainText(kEndlessQuery);
            // Starts the endless query on the worker thread. It runs until stop() is called below.
            window.PushButtonRunQueryNew()->click();
            ASSERT_TRUE(window.queryRunner()->isRunning());
            EXPECT_EQ(itemsEnabled(), none);  // at once, before any menu opens
        }
        EXPECT_TRUE(window.isBusy());
        ModalDriver driver;
        // While busy, each command refuses silently, returning false with no message.
        EXPECT_FALSE(window._CloseProjectItem_Action());
        EXPECT_FALSE(window._OpenDB_Action());
        EXPECT_FALSE(window._SaveDB_Action());
        EXPECT_TRUE(driver.seen.isEmpty());
        EXPECT_EQ(session.MyDataBase, db);  // not replaced by a database file
        // The menus recompute their items on aboutToShow. Emitting it directly shows that opening
        // a menu keeps the items disabled while busy.
        emit window.FileMenu()->aboutToShow();
        emit window.ProjectMenu()->aboutToShow();
        EXPECT_EQ(itemsEnabled(), none);
        if (s.querying) {
            // Stopping the query re-enables the items at once, without a menu being opened.
            window.queryRunner()->stop();
            EXPECT_EQ(itemsEnabled(), all);
        }
        // Read only once no query holds the connection: a select here would wait for the
        // endless query's step to end.
        ASSERT_FALSE(window.queryRunner()->isRunning());
        EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{QStringLiteral("kept")});
    }
    // With neither a load nor a query running, the window is idle, and the next menu opening
    // enables everything again.
    session.batch.FileDropInProgress = false;
    EXPECT_FALSE(window.isBusy());
    emit window.FileMenu()->aboutToShow();
    emit window.ProjectMenu()->aboutToShow();
    EXPECT_EQ(itemsEnabled(), all);
}

// ---- Result list -------------------------------------------------------------------------------

// The label under the result list shows the cell under the pointer, a cell with a line break
// whole; a double-click sends that cell to "Item Details". Each new result clears the label: it
// never shows a cell of a result the list no longer holds.
TEST_F(ShellTest, ANewResultClearsTheLabelUnderTheResultList) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    ASSERT_TRUE(session.MyDataBase->connect());
    ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE notes (id varchar, note varchar)")).ok());
    // The first note holds a CR LF pair between its two lines, built with char(13, 10).
    ASSERT_TRUE(session.MyDataBase
                    ->execute(QStringLiteral("INSERT INTO notes VALUES ('1', 'first line' || char(13, 10) || "
                                             "'second line'), ('2', 'short')"))
                    .ok());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    ResultListView* list = window.ListboxQueryResults();
    // Runs the SQL through the run button and waits up to 60 seconds for the worker to finish.
    const auto runQuery = [&](const QString& sql) {
        window.TextAreaQuery()->setPlainText(sql);
        window.PushButtonRunQueryNew()->click();
        return QTest::qWaitFor([&] { return !window.queryRunner()->isRunning(); }, 60000);
    };

    ASSERT_TRUE(runQuery(QStringLiteral("SELECT id, note FROM notes ORDER BY id")));
    ASSERT_EQ(window.TabPanelMain()->currentIndex(), 1);
    const QPoint cell = list->visualRect(list->model()->index(0, 1)).center();
    QTest::mouseMove(list->viewport(), cell);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    // The label shows the line break as "<CR>" followed by a newline, while the detail data below
    // keeps the raw CR LF.
    ASSERT_EQ(window.LabelSpotlight()->text(), QStringLiteral("first line<CR>\nsecond line"));
    ASSERT_EQ(list->InspectWindowData(), QStringLiteral("first line\r\nsecond line"));

    // Results of different shapes: one column, two literal columns, and an aggregate. Each new
    // result must clear the label.
    for (const char* sql : {"SELECT id FROM notes WHERE id = '2'", "SELECT 'x' AS a, 'y' AS b",
                            "SELECT count(*) AS n FROM notes"}) {
        SCOPED_TRACE(sql);
        ASSERT_TRUE(runQuery(QString::fromLatin1(sql)));
        ASSERT_EQ(window.TabPanelMain()->currentIndex(), 1);
        // Compared as std::string so a failure prints the text that was left in the label.
        EXPECT_EQ(window.LabelSpotlight()->text().toStdString(), "");
    }
    // The pointer over a cell of the new result shows that cell.
    QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    // Row 0, column 0 of the last result is the id '2'.
    EXPECT_EQ(window.LabelSpotlight()->text(), QStringLiteral("2"));
}

// ---- Explore and Select ------------------------------------------------------------------------

TEST_F(ShellTest, ExploreOpensOnlyAnExistingOpenProject) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    {
        ModalDriver driver;
        // An empty projects root gives this message and false.
        EXPECT_FALSE(window._ProjectFolderExploreItem_Action());
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("No Projects to explore!")});
    }
    const QString project = QDir(root).filePath(QStringLiteral("p1"));
    ASSERT_TRUE(QDir().mkpath(project));
    {
        ModalDriver driver;
        EXPECT_FALSE(window._ProjectFolderExploreItem_Action());  // no project open
        EXPECT_TRUE(driver.seen.isEmpty());
    }
    TestProjects::open(session, project);
    // The open project's folder is handed to the desktop once, as a local file address.
    EXPECT_TRUE(window._ProjectFolderExploreItem_Action());
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(project));

    ASSERT_TRUE(QDir(project).removeRecursively());
    // Another project exists, so this is not the empty-root case: the deleted open project alone
    // makes the command return false without opening anything.
    ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QStringLiteral("p2"))));
    EXPECT_FALSE(window._ProjectFolderExploreItem_Action());  // the project folder is gone
    EXPECT_EQ(urls.opened.size(), 1);
}

TEST_F(ShellTest, SelectProjectFolderAsksInTheRootAndKeepsTheProjectWhenCancelled) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    {
        ModalDriver driver;
        // An empty projects root gives this message instead of a dialog.
        EXPECT_FALSE(window._ProjectFolderSelectItem_Action());
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("No Projects to select from!")});
    }
    // A project is open when the dialog is cancelled: it stays open.
    const QString p1 = QDir(root).filePath(QStringLiteral("p1"));
    ASSERT_TRUE(QDir().mkpath(p1));
    // Opens p1 directly, without a dialog, so the cancel below has an open project to keep.
    ModuleFileProcess::SelectProjectFolder(session, p1);
    ASSERT_TRUE(session.project.ProjectOpen);
    QString startedIn, acceptCaption;
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        startedIn = dialog->directory().absolutePath();
        acceptCaption = dialog->labelText(QFileDialog::Accept);
        dialog->reject();
    });
    // A cancelled selection still counts as handled and leaves the open project unchanged.
    EXPECT_TRUE(window._ProjectFolderSelectItem_Action());
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Select Project Folder")});
    EXPECT_EQ(startedIn, QDir(root).absolutePath());
    EXPECT_EQ(acceptCaption, QStringLiteral("Select"));
    EXPECT_TRUE(session.project.ProjectOpen);
    EXPECT_EQ(session.project.ProjectFolderSelected, p1);
    EXPECT_EQ(window.LabelInfo()->text(), QDir::toNativeSeparators(p1));
}

TEST_F(ShellTest, SelectedFolderBecomesTheOpenProjectEvenWhenItIsTheRoot) {
    const QString project = QDir(root).filePath(QStringLiteral("p1"));
    ASSERT_TRUE(QDir().mkpath(project));
    // Both a project under the root and the root itself become the open project when chosen.
    for (const QString& chosen : {project, root}) {
        SCOPED_TRACE(chosen.toStdString());
        Window1 window;
        Session& session = window.session();
        startedWithRoot(session);
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(chosen));
        EXPECT_TRUE(window._ProjectFolderSelectItem_Action());
        EXPECT_TRUE(session.project.ProjectOpen);
        EXPECT_EQ(QDir(session.project.ProjectFolderSelected).absolutePath(), QDir(chosen).absolutePath());
        EXPECT_EQ(window.LabelInfo()->text(), QDir::toNativeSeparators(QDir(chosen).absolutePath()));
        // The guard now lets the project-file commands through: each asks for its file and, its
        // dialog cancelled, has dealt with the command.
        for (const auto& [handler, title] : {std::pair{&Window1::_LoadQuery_Action, "Select a file"},
                                             std::pair{&Window1::_SaveQuery_Action, "Save as"}}) {
            ModalDriver after;
            EXPECT_TRUE((window.*handler)());
            EXPECT_EQ(after.seen, QStringList{QString::fromLatin1(title)});
        }
    }
}

TEST_F(ShellTest, CreateProjectFolderMakesTheProjectAndOpensIt) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    ModalDriver driver;
    driver.then([](QWidget* w) {
        auto* field = w->findChild<QLineEdit*>(QStringLiteral("TextField1"));
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, QStringLiteral("Sales 2024"));
        // Return in the name field accepts the dialog like OK.
        QTest::keyClick(field, Qt::Key_Return);
    });
    window.ProjectFolderCreateItem(1)->trigger();
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Name")});
    const QString project = QDir(root).filePath(QStringLiteral("Sales 2024"));
    // The new project gets these four subfolders.
    for (const char* sub : {"Queries", "Data Sources", "Data Output", "Documentation"})
        EXPECT_TRUE(QFileInfo(QDir(project).filePath(QString::fromLatin1(sub))).isDir()) << sub;
    EXPECT_TRUE(session.project.ProjectOpen);
    EXPECT_EQ(window.LabelInfo()->text(), QDir::toNativeSeparators(project));
    // The new project folder is handed to the desktop once.
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(QDir(urls.opened[0].toLocalFile()).absolutePath(), QDir(project).absolutePath());
}

// ---- Opening -----------------------------------------------------------------------------------

TEST_F(ShellTest, FirstStartAsksForTheRootThenOpensWithNoProject) {
    ASSERT_FALSE(QFileInfo::exists(QDir(appData()).filePath(QStringLiteral("Ostrel"))));
    // The defaults differ from every expected value, so a step that never ran shows up as a
    // mismatch.
    struct Seen {
        QString editorText;
        qsizetype keywords = -1;
        bool database = true;
        qsizetype presets = -1;
        bool sameWindow = false;
    } during;
    ModalDriver driver;
    // Runs while the projects-root window is shown modally during the opening. It captures the
    // state of the main window at that moment.
    driver.then([&](QWidget* w) {
        Window1* main = Window1::current();
        during.editorText = main ? main->TextAreaQuery()->toPlainText() : QStringLiteral("no window");
        during.keywords = main ? main->session().SQLReserved.size() : -1;
        during.database = main && main->session().MyDataBase != nullptr;
        during.presets = main ? main->presets().size() : -1;
        // True only when the window being built is the shared instance and the modal window is its
        // child.
        during.sameWindow = Window1::instance() == main && w->parentWidget() == main;
        w->close();
    });
    // instance() builds the main window and runs the opening, including the modal projects-root
    // window, before it returns.
    Window1* window = Window1::instance();
    ASSERT_NE(window, nullptr);
    Session& session = window->session();

    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Projects Folder Selection")});
    // Order: presets before the projects-root window; template, keywords and database after it.
    EXPECT_EQ(during.presets, 3);
    EXPECT_EQ(during.editorText, QString());
    EXPECT_EQ(during.keywords, 0);
    EXPECT_FALSE(during.database);
    EXPECT_TRUE(during.sameWindow);

    const QString prefsFolder = QDir(appData()).filePath(QStringLiteral("Ostrel"));
    const QString prefsFile = QDir(prefsFolder).filePath(QStringLiteral("ProjectFolderParent.ini"));
    const QString defaultRoot = QDir(documents()).filePath(QStringLiteral("Ostrel Projects"));
    EXPECT_EQ(session.project.PreferencesFolder, prefsFolder);
    EXPECT_EQ(session.project.PreferencesFile, prefsFile);
    EXPECT_TRUE(QFileInfo(defaultRoot).isDir());
    // The first start writes the default root to the preferences file and creates that folder.
    EXPECT_EQ(readBytes(prefsFile), "ProjectFolderParent=" + QDir::toNativeSeparators(defaultRoot).toUtf8() + "\r\n");
    EXPECT_EQ(session.project.ProjectFolderParent, defaultRoot);
    // With no project open, the selected folder equals the root.
    EXPECT_EQ(session.project.ProjectFolderSelected, session.project.ProjectFolderParent);
    EXPECT_FALSE(session.project.ProjectOpen);
    ASSERT_EQ(window->ListboxFileUse()->topLevelItemCount(), 1);
    const QStringList row = rowTexts(window->ListboxFileUse(), 0);
    EXPECT_EQ(row.value(0), QStringLiteral("ProjectFolderParent.ini"));
    EXPECT_EQ(row.value(1), QStringLiteral("Preferences Saved"));
    EXPECT_EQ(row.value(4), QDir::toNativeSeparators(prefsFile));

    // The greeting holds five line ends, so a cursor placed at its end sits on block 5, the sixth
    // line, which is empty.
    const QString greeting = QStringLiteral("/* Query Name */ \n/*\nComments\n*/\n\n");
    EXPECT_EQ(session.Greeting, greeting);
    EXPECT_EQ(window->TextAreaQuery()->toPlainText(), greeting);
    EXPECT_EQ(window->TextAreaQuery()->textCursor().position(), greeting.size());
    EXPECT_EQ(window->TextAreaQuery()->textCursor().blockNumber(), 5);  // the sixth, empty line
    EXPECT_EQ(session.SQLReserved.size(), 143);
    ASSERT_NE(session.MyDataBase, nullptr);
    // The database object exists but has not been connected.
    EXPECT_FALSE(session.MyDataBase->isConnected());
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_EQ(window->TabPanelMain()->currentIndex(), 0);
    EXPECT_TRUE(window->isVisible());

    // Until a project is created or selected the project-file commands refuse.
    ModalDriver guard;
    window->LoadQuery()->trigger();
    EXPECT_EQ(guard.seen, QStringList{QStringLiteral("Select a Project Folder first")});

    window->close();
    // Deferred deletes are flushed so the closed main window is destroyed, and current() becomes
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Window1::current(), nullptr);
}

TEST_F(ShellTest, StartWithPreferencesReadsTheRootWithoutAWindow) {
    const QString prefsFolder = QDir(appData()).filePath(QStringLiteral("Ostrel"));
    ASSERT_TRUE(QDir().mkpath(prefsFolder));
    const QString prefsFile = QDir(prefsFolder).filePath(QStringLiteral("ProjectFolderParent.ini"));
    {
        QFile f(prefsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A preferences file naming the fixture root is written before the window opens, so the
        // opening reads it instead of asking.
        f.write("ProjectFolderParent=" + QDir::toNativeSeparators(root).toUtf8() + "\r\n");
    }
    Window1 window;
    Session& session = window.session();
    window.show();
    ModalDriver driver;
    // With the preferences in place, the opening shows no modal window, and the file-use list
    // records a read, not a save.
    window.Event_Open();
    EXPECT_TRUE(driver.seen.isEmpty());
    EXPECT_EQ(QDir(session.project.ProjectFolderParent).absolutePath(), QDir(root).absolutePath());
    EXPECT_EQ(session.project.ProjectFolderSelected, session.project.ProjectFolderParent);
    EXPECT_FALSE(session.project.ProjectOpen);
    ASSERT_EQ(window.ListboxFileUse()->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(window.ListboxFileUse(), 0).value(1), QStringLiteral("Preferences Read"));
    EXPECT_EQ(window.TextAreaQuery()->toPlainText(), session.Greeting);
    EXPECT_EQ(window.presets().size(), 3);
}

TEST_F(ShellTest, ControlsStartWithTheirSettings) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ostrel"));
    // 1244 by 792 is the central widget's starting size, the base for the resize checks below.
    EXPECT_EQ(window.centralWidget()->size(), QSize(1244, 792));
    EXPECT_EQ(window.minimumSize(), QSize(400, 64));
    QStringList pages;
    for (int i = 0; i < window.TabPanelMain()->count(); ++i) pages << window.TabPanelMain()->tabText(i);
    EXPECT_EQ(pages, (QStringList{"Query Editor", "Query Results", "Item Details", "Info"}));
    EXPECT_EQ(window.TabPanelMain()->currentIndex(), 0);

    const struct {
        QTreeWidget* list;
        QStringList headers;
    } lists[] = {
        {window.ListboxFileUse(), {"Filename", "Type", "Created", "Modified", "Path"}},
        {window.ListboxSQLinfo(), {"Table Name", "Field Name", "Field ID", "Random Value"}},
        {window.ListboxPerf(), {"Begin Query", "End Query", "Displayed", "Elapsed"}},
    };
    for (const auto& l : lists) {
        QStringList headers;
        for (int c = 0; c < l.list->columnCount(); ++c) headers << l.list->headerItem()->text(c);
        EXPECT_EQ(headers, l.headers);
        EXPECT_FALSE(l.list->isHeaderHidden());
    }
    for (QLabel* label : {window.LabelRecordCount(), window.LabelSpotlight(), window.LabelQuerySaveStatus()})
        EXPECT_TRUE(label->text().isEmpty()) << label->objectName().toStdString();
    EXPECT_TRUE(window.ProgressWheelQueryThread()->isHidden());
    EXPECT_TRUE(window.HTMLViewer1()->isHidden());
    // The query timer repeats every 500 ms from the start.
    EXPECT_TRUE(window.TimerQueryProcess()->isActive());
    EXPECT_EQ(window.TimerQueryProcess()->interval(), 500);
    EXPECT_FALSE(window.TimerQueryProcess()->isSingleShot());
    EXPECT_TRUE(window.TextAreaSqlLog()->isReadOnly());
    EXPECT_TRUE(window.TextAreaQuery()->tabChangesFocus());
    EXPECT_EQ(window.PushButtonRunQuery()->toolTip(), QStringLiteral("Exectute the query."));
    EXPECT_EQ(window.PushButtonExportQueryResults()->toolTip(), QStringLiteral("Export results."));
}

// ---- Edge locks --------------------------------------------------------------------------------

TEST_F(ShellTest, EnlargingTheWindowMovesAndGrowsControlsAsTheirLocksSay) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    showAndActivate(window);
    const int dw = 200, dh = 120;
    struct Case {
        QWidget* widget;
        int dx, dy, dwidth, dheight;
    };
    // Expected change in x, y, width and height for each control when the window grows by dw and
    // dh. For example, LabelInfo moves down by dh and widens by dw, and LabelRecordCount moves by
    // both.
    const Case cases[] = {
        {window.TabPanelMain(), 0, 0, dw, dh},
        {window.TextAreaQuery(), 0, 0, dw, dh},
        {window.ListboxQueryResults(), 0, 0, dw, dh},
        {window.TextAreaInspector(), 0, 0, dw, dh},
        {window.TextAreaSqlLog(), 0, 0, dw, dh},
        {window.ListboxFileUse(), 0, 0, dw, 0},
        {window.ListboxSQLinfo(), 0, 0, dw, 0},
        {window.ListboxPerf(), 0, 0, dw, 0},
        {window.PushButtonColorQuery(), dw, 0, 0, 0},
        {window.PushButtonRunQueryNew(), dw, 0, 0, 0},
        {window.ProgressWheelQueryThread(), dw, 0, 0, 0},
        {window.PushButtonExportQueryResults(), dw, 0, 0, 0},
        {window.PushButtonRefreshInfo(), dw, 0, 0, 0},
        {window.PushButtonRunQuery(), dw, 0, 0, 0},
        {window.LabelRecordCount(), dw, dh, 0, 0},
        {window.LabelSpotlight(), 0, dh, 0, 0},
        {window.LabelInfo(), 0, dh, dw, 0},
        {window.LabelQuerySaveStatus(), 0, 0, 0, 0},
        {window.LabelFileUse2(), 0, 0, 0, 0},
        {window.HTMLViewer1(), 0, 0, 0, 0},
    };
    std::vector<QRect> before;
    for (const Case& c : cases) before.push_back(c.widget->geometry());

    // The window grows by 200 by 120. The wait ends once the central widget reaches 1444 by 912.
    window.resize(window.width() + dw, window.height() + dh);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.centralWidget()->size() == QSize(1244 + dw, 792 + dh); }, 60000));
    ASSERT_EQ(window.centralWidget()->size(), QSize(1244 + dw, 792 + dh));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QRect now = c.widget->geometry();
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(now.x() - before[i].x(), c.dx);
        EXPECT_EQ(now.y() - before[i].y(), c.dy);
        EXPECT_EQ(now.width() - before[i].width(), c.dwidth);
        EXPECT_EQ(now.height() - before[i].height(), c.dheight);
    }
}

// The button sits 7 pixels past the central widget's right edge at every width tried, so it stays
// out of sight. Yet it is visible, enabled and in the focus chain.
TEST_F(ShellTest, HiddenRunQueryButtonStaysOutOfSightYetTakesTheFocus) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    showAndActivate(window);
    for (int width : {1244, 900, 1600}) {
        window.resize(width, window.height());
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.centralWidget()->width() == width; }, 60000));
        ASSERT_EQ(window.centralWidget()->width(), width);
        EXPECT_EQ(window.PushButtonRunQuery()->x(), width + 7) << width;
    }
    EXPECT_TRUE(window.PushButtonRunQuery()->isVisible());
    EXPECT_TRUE(window.PushButtonRunQuery()->isEnabled());
    bool inChain = false;
    QWidget* w = &window;
    // The focus chain is walked for at most 200 steps looking for the button, which guards against
    // a chain that loops without reaching it.
    for (int i = 0; i < 200 && !inChain; ++i) {
        w = w->nextInFocusChain();
        inChain = w == window.PushButtonRunQuery();
    }
    EXPECT_TRUE(inChain);
    window.PushButtonRunQuery()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(window.PushButtonRunQuery()->hasFocus());
}

// ---- Drops -------------------------------------------------------------------------------------

namespace {
// Captures the paths handed to DataFilesDropped instead of loading them.
class RecordingWindow : public Window1 {
public:
    QList<QStringList> handed;

protected:
    void DataFilesDropped(const QStringList& paths) override { handed.append(paths); }
};

// ignore() first, so acceptance can come only from the target's own handler.
bool dragAccepted(QWidget* target, const QMimeData* mime) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}
}  // namespace

TEST_F(ShellTest, DroppedDataFilesAreHandedOnAfterTheDropEvent) {
    const QString csv = writeFile(QStringLiteral("in/sales.csv"), "a,b\n1,2\n");
    const QString txt = writeFile(QStringLiteral("in/NOTES.TXT"), "x\n");
    const QString ini = writeFile(QStringLiteral("in/settings.ini"), "k=v\n");
    const QString folder = makeFolder(QStringLiteral("in/folder.csv"));
    // Only "sales.csv" and "NOTES.TXT" should pass. The ini file is not a data type, the folder
    // named like a CSV is not a file, and the remote address is not local.
    const auto mime = filesMime({csv, ini, folder, txt, QStringLiteral("http://example.invalid/remote.csv")});
    const auto onlyIni = filesMime({ini});

    for (bool onEditor : {false, true}) {
        SCOPED_TRACE(onEditor ? "editor" : "window");
        RecordingWindow window;
        startedWithRoot(window.session());
        QWidget* target = onEditor ? window.TextAreaQuery()->viewport() : static_cast<QWidget*>(&window);
        window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT 1"));

        // The window refuses drags until AcceptDataDrops. The editor's state before that call is
        // not checked.
        EXPECT_FALSE(onEditor ? false : dragAccepted(target, mime.get()));  // not before the opening allows it
        window.AcceptDataDrops();
        EXPECT_TRUE(dragAccepted(target, mime.get()));
        // A drag holding no data file is refused.
        EXPECT_FALSE(dragAccepted(target, onlyIni.get()));

        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_TRUE(window.handed.isEmpty());  // nothing runs inside the drop event
        // The paths arrive only once queued events are processed, in drop order, filtered to the
        // two data files.
        QCoreApplication::processEvents();
        ASSERT_EQ(window.handed.size(), 1);
        EXPECT_EQ(window.handed[0], (QStringList{csv, txt}));
        // A drop onto the editor inserts nothing into the query text.
        EXPECT_EQ(window.TextAreaQuery()->toPlainText(), QStringLiteral("SELECT 1"));
    }
}

TEST_F(ShellTest, ARecordTheDelimitedWindowCannotShowEscapesToTheLoadingRoad) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    ClassDataFile empty;  // no lines
    empty.DataFileName = QStringLiteral("empty.csv");
    ModalDriver driver;
    for (ImportWindowKind kind : {ImportWindowKind::Delimited, ImportWindowKind::FixedWidth})
        EXPECT_THROW(window.host().runImportWindow(kind, empty), std::out_of_range);
    EXPECT_TRUE(driver.seen.isEmpty());
    // The custom window opens for any record; closed with its close box, the file is cancelled.
    EXPECT_EQ(window.host().runImportWindow(ImportWindowKind::Custom, empty), ImportOutcome::Cancelled);
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Import Custom File")});
}

// ---- Closing -----------------------------------------------------------------------------------

TEST_F(ShellTest, ExitClosesEveryWindow) {
    // Exit also closes an unrelated top-level widget, and it stops the query timer.
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    window.show();
    QWidget floating;
    floating.setWindowTitle(QStringLiteral("floating"));
    floating.show();
    window.FileQuit()->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(floating.isVisible());
    EXPECT_FALSE(window.TimerQueryProcess()->isActive());
}

TEST_F(ShellTest, ClosingDuringARunInterruptsTheQueryAndWaitsForTheWorker) {
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    ASSERT_TRUE(session.MyDataBase->connect());
    window.show();
    window.TextAreaQuery()->setPlainText(kEndlessQuery);
    // Counts statements starting with the endless query's text once the hooks are attached to the
    // handle.
    BesideWatch selects("WITH RECURSIVE c(x)");
    BesideWatch::attachAtStarts(session.MyDataBase->handle());
    QTest::mouseClick(window.PushButtonRunQueryNew(), Qt::LeftButton);
    ASSERT_TRUE(window.queryRunner()->isRunning());
    // The select is under way: the worker has begun running it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return selects.beside() > 0; }, 60000));
    ASSERT_TRUE(window.ThreadQueryProcess()->isRunning());

    // Should the close not stop the worker (or not come back), a watchdog ends the query so that
    // the test fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;
    std::atomic<bool> watchdogFired{false};
    // Waits up to 60 seconds for `closed`. On timeout it interrupts the database from this thread,
    // which SQLite allows from another thread.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return closed; })) {
            watchdogFired = true;
            session.MyDataBase->interrupt();
        }
    });
    ModalDriver driver;
    window.close();
    // Read right after close() and before the wait below, so it shows that the close itself
    // stopped the worker and waited for it.
    const bool workerEnded = window.ThreadQueryProcess()->isFinished();
    window.ThreadQueryProcess()->wait();
    {
        std::lock_guard<std::mutex> lock(m);
        // Set under the lock, so the watchdog's predicate cannot miss the change before the
        // notify.
        closed = true;
    }
    cv.notify_one();
    watchdog.join();
    QCoreApplication::processEvents();  // the worker's queued end finds nothing left to show

    EXPECT_TRUE(workerEnded);
    EXPECT_FALSE(watchdogFired);
    ASSERT_TRUE(window.ThreadQueryProcess()->completed());
    // The worker's outcome carries SQLite's interrupt code, which shows the close interrupted the
    // select.
    EXPECT_EQ(window.ThreadQueryProcess()->outcome().errorCode, SQLITE_INTERRUPT);
    EXPECT_FALSE(window.queryRunner()->isRunning());
    EXPECT_FALSE(window.TimerQueryProcess()->isActive());
    EXPECT_TRUE(driver.seen.isEmpty());  // an interrupted run shows no outcome
    EXPECT_EQ(window.ListboxPerf()->topLevelItemCount(), 0);
}
