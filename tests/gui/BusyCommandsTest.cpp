// One command at a time through the real main window: a file dropped while a command lets the
// window turn (Save Database waiting for another program's lock, Load Database, Close Project and
// Refresh reading beside the window, the hidden Run Query showing its outcome, Run Query's refusal
// of a query's constants, Copy Column of a large result, a load) waits, and loads only once that command has ended; meanwhile every
// command that would touch the database is refused.

#include "gui/BesideWatch.h"
#include "gui/ShellFixture.h"

#include "import/WindowImportDelimited.h"
#include "support/SqlitePeer.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListModel.h"
#include "workbench/ResultListView.h"
#include "engine/QueryConstants.h"
#include "engine/RecordSet.h"
#include "workbench/Window1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>

namespace {

// The main window with its drop handler open to the test: a load started as a drop starts it.
class DropWindow : public Window1 {
public:
    using Window1::DataFilesDropped;
};

// Drags the files onto the window and drops them, as the window system delivers a drop.
void dropOn(QWidget* window, const QStringList& paths) {
    const auto mime = filesMime(paths);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    EXPECT_TRUE(drop.isAccepted());
}

// Answers a message box as its escape key does.
void answerBox(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->escapeButton())
        box->escapeButton()->click();
    else
        w->close();
}

// Accepts the delimited import window under the table name it proposes.
ModalDriver::Step acceptImport(std::function<void()> seen = {}) {
    return [seen](QWidget* w) {
        if (seen) seen();
        auto* importWindow = qobject_cast<WindowImportDelimited*>(w);
        if (!importWindow) {
            ADD_FAILURE() << "expected the delimited import window, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        QTest::mouseClick(importWindow->PushButtonAccept, Qt::LeftButton);
    };
}

const QString kImport = QStringLiteral("Import Delimited File");

class BusyCommandsTest : public ShellTest {};

}  // namespace

// Each command is started; once it is in its wait, a data file is dropped on the window. While the
// command goes on, no import window opens and nothing is read: the file waits, the database
// commands are refused and their items disabled. The import window opens only after the command's
// last window ("Save completed", the refusal, "Connected") and once it has returned; then the file
// loads. A save waits for a lock another program holds on its target (let go meanwhile, or held
// until the save is refused); the other commands' work beside the window, or their window, is held
// until the test lets it go.
TEST_F(BusyCommandsTest, AFileDroppedWhileACommandWaitsLoadsOnlyAfterItHasEnded) {
    enum class Command {
        SaveRefused,
        SaveCompleted,
        LoadDatabase,
        CloseProject,
        Refresh,
        HiddenRunQuery,
        RunQueryRefused,
        CopyColumn,
        Load
    };
    const std::pair<Command, const char*> commands[] = {
        {Command::SaveRefused, "Save Database, the target locked until the save is refused"},
        {Command::SaveCompleted, "Save Database, the target's lock let go meanwhile"},
        {Command::LoadDatabase, "Load Database"},
        {Command::CloseProject, "Close Project"},
        {Command::Refresh, "the Info page's Refresh"},
        {Command::HiddenRunQuery, "the hidden Run Query"},
        {Command::RunQueryRefused, "Run Query's refusal of the query's constants"},
        {Command::CopyColumn, "Copy Column of a result of millions of rows"},
        {Command::Load, "a load"},
    };
    for (const auto& [command, name] : commands) {
        SCOPED_TRACE(name);
        DropWindow window;
        Session& session = window.session();
        startedWithRoot(session);
        const QString project = TestProjects::open(session, QDir(root).filePath(QStringLiteral("p")));
        window.show();
        window.AcceptDataDrops();
        ASSERT_TRUE(session.MyDataBase->connect());
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE kept (a)")).ok());
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("INSERT INTO kept VALUES ('mine')")).ok());
        const QString dropped = writeFile(QStringLiteral("in/dropped.csv"), "id,name\n1,Ann\n2,Bob\n");

        BesideWatch watch;
        BesideWatch::attach(session.MyDataBase->handle());
        ModalDriver driver;
        std::optional<SqlitePeer> peer;
        const QString target = QDir(project).filePath(QStringLiteral("target%1.sqlite").arg(int(command)));
        QString lastWindow;  // the command's last window, when it has one
        std::function<void()> start;
        std::function<bool()> inWait = [&] { return watch.holding(); };
        std::function<void()> letGo = [&] { watch.release(); };
        const int lookAt = 10;  // the turn after the drop at which the window is looked at
        QObject heldAtTheEnd;    // Copy Column's hold at its end
        bool copyHeld = false;
        bool copyLetGo = false;
        bool boxUp = false;      // the refusal's box, held open until the test has looked
        bool boxLetGo = false;
        bool returned = false;
        bool importAfterReturn = false;
        const auto importStep = acceptImport([&] { importAfterReturn = returned; });

        switch (command) {
        case Command::SaveRefused:
        case Command::SaveCompleted:
            peer.emplace(SqlitePeer::Kind::Plain, target);
            ASSERT_TRUE(peer->ok(QStringLiteral("CREATE TABLE old (v)")));
            ASSERT_TRUE(peer->ok(QStringLiteral("BEGIN")));
            ASSERT_TRUE(peer->ok(QStringLiteral("INSERT INTO old VALUES ('theirs')")));
            driver.then(ModalDriver::chooseFile(target));
            driver.then(ModalDriver::clickButton(QStringLiteral("&Yes")));  // "already exists … replace it?"
            driver.then(answerBox);
            start = [&] { window._SaveDB_Action(); };
            // Past its dialogs, the save waits for the lock with the window turning.
            inWait = [&] { return session.commandRunning() && !QApplication::activeModalWidget() && driver.seen.size() == 2; };
            if (command == Command::SaveRefused)
                letGo = [] {};  // the save gives up on its own
            else
                letGo = [&] { EXPECT_TRUE(peer->ok(QStringLiteral("COMMIT"))); };
            break;
        case Command::LoadDatabase: {
            const QString other = QDir(project).filePath(QStringLiteral("other.sqlite"));
            {
                SQLiteDatabase file;
                file.setDatabaseFile(other);
                ASSERT_TRUE(file.createDatabaseFile());
                ASSERT_TRUE(file.execute(QStringLiteral("CREATE TABLE other_t (c)")).ok());
            }
            watch.watchNewConnections();
            watch.arm();
            driver.then(ModalDriver::chooseFile(other));
            driver.then(answerBox);
            lastWindow = QStringLiteral("Connected");
            start = [&] { window._OpenDB_Action(); };
            break;
        }
        case Command::CloseProject:
            watch.arm();
            driver.then(ModalDriver::clickButton(QStringLiteral("Close")));
            start = [&] { window._CloseProjectItem_Action(); };
            break;
        case Command::Refresh:
            watch.arm();
            start = [&] { window.PushButtonRefreshInfo_Action(); };
            break;
        case Command::HiddenRunQuery:
            watch.arm();
            window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT 1"));
            start = [&] { window.PushButtonRunQuery_Action(); };
            break;
        case Command::RunQueryRefused:
            // Constants that would make the text too long: the threaded Run Query refuses the query
            // in a message box, which stays open until the test has looked.
            window.TextAreaQuery()->setPlainText(QStringLiteral("/* Declare a=aa */\n").repeated(30) +
                                                 QStringLiteral("SELECT a"));
            driver.then([&](QWidget* w) {
                boxUp = true;
                EXPECT_TRUE(QTest::qWaitFor([&] { return boxLetGo; }, 120'000)) << "the test never looked";
                boxUp = false;
                answerBox(w);
            });
            start = [&] { window.PushButtonRunQueryNew_Action(); };
            inWait = [&] { return boxUp; };
            letGo = [&] { boxLetGo = true; };
            break;
        case Command::CopyColumn: {
            RecordSetBuilder rows(QStringList{QStringLiteral("n")});
            for (int r = 0; r < 4'000'000; ++r) {
                rows.appendCell("v", 1, false);
                rows.finishRow();
            }
            window.queryRunner()->resultModel()->setRecords(rows.finish());
            start = [&] { window.ListboxQueryResults()->runCellCommand(ResultListView::CellCommand::CopyColumn, 0, 0); };
            // The column is put together on the window's thread, which turns now and then, and is
            // handed to the clipboard at the command's end. There, inside the command, the window
            // turns until the test has looked, however fast the column was put together.
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &heldAtTheEnd, [&] {
                if (copyLetGo) return;
                copyHeld = true;
                EXPECT_TRUE(QTest::qWaitFor([&] { return copyLetGo; }, 120'000)) << "the test never looked";
                copyHeld = false;
            });
            inWait = [&] { return copyHeld; };
            letGo = [&] { copyLetGo = true; };
            break;
        }
        case Command::Load:
            watch.arm();
            driver.then(acceptImport());
            start = [&] { window.DataFilesDropped({writeFile(QStringLiteral("in/earlier.csv"), "key,value\n1,xyz\n")}); };
            break;
        }
        driver.then(importStep);

        // Drops the file once the command is in its wait. Within that same turn, so that the command
        // cannot go on meanwhile, the window turns ten times more (a load started inside the wait
        // would open its window then); then the test looks at the window and lets the command go on.
        bool dropMade = false;
        int turnsAfterDrop = 0;
        QTimer turn;
        turn.setInterval(5);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            if (dropMade || !inWait()) return;
            dropOn(&window, {dropped});
            dropMade = true;
            QTimer afterDrop;
            afterDrop.setInterval(5);
            QObject::connect(&afterDrop, &QTimer::timeout, [&] { ++turnsAfterDrop; });
            afterDrop.start();
            EXPECT_TRUE(QTest::qWaitFor([&] { return turnsAfterDrop >= lookAt; }, 120'000));
            afterDrop.stop();
            const QStringList seenBefore = driver.seen;
            EXPECT_FALSE(seenBefore.contains(kImport) && command != Command::Load) << seenBefore.join(", ").toStdString();
            EXPECT_EQ(window.WaitingLoads(), QList<QStringList>{QStringList{dropped}});
            EXPECT_TRUE(window.isBusy());
            // Nothing that would touch the database starts inside the wait.
            const int perfRows = window.ListboxPerf()->topLevelItemCount();
            EXPECT_FALSE(window._SaveDB_Action());
            EXPECT_FALSE(window._OpenDB_Action());
            EXPECT_FALSE(window._CloseProjectItem_Action());
            EXPECT_FALSE(window._FileLoadData_Action());
            window.PushButtonRunQueryNew_Action();
            EXPECT_FALSE(window.queryRunner()->isRunning());
            window.PushButtonRunQuery_Action();
            EXPECT_EQ(window.ListboxPerf()->topLevelItemCount(), perfRows);
            emit window.FileMenu()->aboutToShow();
            emit window.ProjectMenu()->aboutToShow();
            EXPECT_FALSE(window.OpenDB()->isEnabled());
            EXPECT_FALSE(window.SaveDB()->isEnabled());
            EXPECT_FALSE(window.CloseProjectItem()->isEnabled());
            EXPECT_FALSE(window.FileLoadData()->isEnabled());
            EXPECT_FALSE(window.PushButtonRefreshInfo()->isEnabled());
            EXPECT_EQ(driver.seen, seenBefore);  // none of them opened a window
            letGo();
        });
        turn.start();
        start();
        returned = true;
        const bool loaded = QTest::qWaitFor(
            [&] {
                return !window.isBusy() && window.WaitingLoads().isEmpty() &&
                       session.MyDataBase->tableNames().contains(QStringLiteral("dropped"));
            },
            30000);
        turn.stop();
        if (!loaded) {
            ADD_FAILURE() << "the dropped file was not loaded; windows: " << driver.seen.join(", ").toStdString();
            continue;
        }

        EXPECT_TRUE(dropMade);
        EXPECT_GE(turnsAfterDrop, lookAt);
        // The import window came after the command's every window, once the command had returned.
        ASSERT_FALSE(driver.seen.isEmpty());
        EXPECT_EQ(driver.seen.last(), kImport) << driver.seen.join(", ").toStdString();
        EXPECT_EQ(driver.seen.count(kImport), command == Command::Load ? 2 : 1) << driver.seen.join(", ").toStdString();
        EXPECT_TRUE(importAfterReturn);
        const QString commandsLast = driver.seen.value(driver.seen.size() - 2);
        switch (command) {
        case Command::SaveRefused: {
            EXPECT_TRUE(commandsLast.startsWith(QStringLiteral("Database was not saved: "))) << commandsLast.toStdString();
            // The other program's transaction goes on, in its file.
            EXPECT_TRUE(peer->ok(QStringLiteral("COMMIT")));
            EXPECT_EQ(peer->run(QStringLiteral("SELECT v FROM old")), QStringLiteral("ok theirs"));
            break;
        }
        case Command::SaveCompleted: {
            EXPECT_EQ(commandsLast, QStringLiteral("Save completed"));
            // The saved file holds what the database held when the save ran: the table loaded
            // after it is not in it.
            peer.reset();
            SQLiteDatabase saved;
            saved.setDatabaseFile(target);
            ASSERT_TRUE(saved.connect());
            EXPECT_EQ(saved.tableNames(), QStringList{QStringLiteral("kept")});
            break;
        }
        case Command::LoadDatabase:
            EXPECT_EQ(commandsLast, lastWindow);
            EXPECT_EQ(session.MyDataBase->tableNames(), (QStringList{QStringLiteral("other_t"), QStringLiteral("dropped")}));
            break;
        case Command::CloseProject:
            EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{QStringLiteral("dropped")});
            break;
        case Command::RunQueryRefused:
            EXPECT_EQ(commandsLast,
                      ModuleQueryProcess::PreprocessConstants(window.TextAreaQuery()->toPlainText()).refusal);
            EXPECT_FALSE(window.queryRunner()->isRunning());
            EXPECT_EQ(window.ListboxPerf()->topLevelItemCount(), 0);  // nothing ran
            EXPECT_EQ(session.MyDataBase->tableNames(), (QStringList{QStringLiteral("kept"), QStringLiteral("dropped")}));
            break;
        case Command::CopyColumn:
            EXPECT_EQ(QGuiApplication::clipboard()->text().size(), 4'000'000 * 3 - 2);  // "v", CR LF between
            [[fallthrough]];
        case Command::Refresh:
        case Command::HiddenRunQuery:
            EXPECT_EQ(session.MyDataBase->tableNames(), (QStringList{QStringLiteral("kept"), QStringLiteral("dropped")}));
            break;
        case Command::Load:
            EXPECT_EQ(session.MyDataBase->tableNames(),
                      (QStringList{QStringLiteral("kept"), QStringLiteral("earlier"), QStringLiteral("dropped")}));
            break;
        }
    }
}

// The title bar's close while Save Database waits for another program's lock: nothing closes under
// the save (its refusal is still shown over the window), and the window closes once it has ended.
TEST_F(BusyCommandsTest, ACloseAskedForWhileSaveDatabaseWaitsClosesTheWindowAfterIt) {
    DropWindow window;
    Session& session = window.session();
    startedWithRoot(session);
    const QString project = TestProjects::open(session, QDir(root).filePath(QStringLiteral("p")));
    window.show();
    ASSERT_TRUE(session.MyDataBase->connect());
    ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE kept (a)")).ok());
    const QString target = QDir(project).filePath(QStringLiteral("target.sqlite"));
    SqlitePeer peer(SqlitePeer::Kind::Plain, target);
    ASSERT_TRUE(peer.ok(QStringLiteral("CREATE TABLE old (v)")));
    ASSERT_TRUE(peer.ok(QStringLiteral("BEGIN")));
    ASSERT_TRUE(peer.ok(QStringLiteral("INSERT INTO old VALUES ('theirs')")));

    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target));
    driver.then(ModalDriver::clickButton(QStringLiteral("&Yes")));
    bool visibleAtRefusal = false;
    driver.then([&](QWidget* w) {
        visibleAtRefusal = window.isVisible();
        answerBox(w);
    });
    int closes = 0;
    bool visibleAfterClose = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closes > 0 || !session.commandRunning() || QApplication::activeModalWidget() || driver.seen.size() != 2) return;
        ++closes;
        window.close();
        visibleAfterClose = window.isVisible();
    });
    closer.start(5);
    window._SaveDB_Action();
    closer.stop();
    ASSERT_EQ(closes, 1) << "the save's wait never let the close through";
    EXPECT_TRUE(visibleAfterClose);  // nothing closes under the save
    ASSERT_EQ(driver.seen.size(), 3);
    EXPECT_TRUE(driver.seen[2].startsWith(QStringLiteral("Database was not saved: "))) << driver.seen[2].toStdString();
    EXPECT_TRUE(visibleAtRefusal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));  // kept, and honoured after it
    EXPECT_TRUE(peer.ok(QStringLiteral("COMMIT")));
}

// The editor's snippet menu opens MultiSelect or Replace, each a window with an event loop of its
// own: a file dropped while one is open waits, and loads once the window has closed; the database
// commands are refused meanwhile.
TEST_F(BusyCommandsTest, AFileDroppedWhileTheSnippetMenusWindowIsOpenLoadsAfterItHasClosed) {
    for (const QString& item : {QStringLiteral("MultiSelect"), QStringLiteral("Replace")}) {
        SCOPED_TRACE(item.toStdString());
        DropWindow window;
        Session& session = window.session();
        startedWithRoot(session);
        TestProjects::open(session, QDir(root).filePath(QStringLiteral("p")));
        window.show();
        window.AcceptDataDrops();
        ASSERT_TRUE(session.MyDataBase->connect());
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE kept (a)")).ok());
        window.PushButtonRefreshInfo_Action();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isBusy(); }, 10000));
        const QString dropped = writeFile(QStringLiteral("in/dropped.csv"), "id,name\n1,Ann\n2,Bob\n");

        QueryTextArea* editor = window.TextAreaQuery();
        editor->setPlainText(QStringLiteral("SELECT a FROM kept"));
        editor->selectAll();
        editor->setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            std::function<QAction*(QMenu&)> find = [&](QMenu& m) -> QAction* {
                for (QAction* a : m.actions()) {
                    if (a->text() == item) return a;
                    if (a->menu())
                        if (QAction* inner = find(*a->menu())) return inner;
                }
                return nullptr;
            };
            QAction* chosen = find(menu);
            EXPECT_NE(chosen, nullptr);
            return chosen;
        });

        ModalDriver driver;
        bool busyInside = false;
        bool waitedInside = false;
        bool importInside = true;
        driver.then([&](QWidget* w) {
            busyInside = window.isBusy();
            dropOn(&window, {dropped});
            QTest::qWait(100);  // the window turns with the snippet window open
            waitedInside = window.WaitingLoads() == QList<QStringList>{QStringList{dropped}};
            importInside = driver.seen.contains(kImport);
            EXPECT_FALSE(window._SaveDB_Action());
            EXPECT_FALSE(window._CloseProjectItem_Action());
            w->close();
        });
        driver.then(acceptImport());
        editor->TextAreaQuery_MouseDown(QPoint(10, 10), false);

        ASSERT_TRUE(QTest::qWaitFor([&] { return session.MyDataBase->tableNames().contains(QStringLiteral("dropped")); },
                                    30000))
            << driver.seen.join(", ").toStdString();
        EXPECT_TRUE(busyInside);
        EXPECT_TRUE(waitedInside);
        EXPECT_FALSE(importInside);
        ASSERT_EQ(driver.seen.size(), 2) << driver.seen.join(", ").toStdString();
        EXPECT_EQ(driver.seen.last(), kImport);
    }
}
