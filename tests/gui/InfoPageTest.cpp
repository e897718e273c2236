// The lists of the "Info" page: their headers and the file activity row; the overview read beside
// the window, and the names the menus and dialogs offer renewed with it.

#include "gui/ShellFixture.h"

#include "EditorTestSupport.h"
#include "dialogs/WindowReplaceDialog.h"
#include "engine/DatabaseFiles.h"
#include "engine/FileActivity.h"
#include "support/EngineTest.h"
#include "ui/PlainText.h"
#include "workbench/InfoPage.h"
#include "workbench/QueryTextArea.h"
#include "workbench/Window1.h"

#include <QComboBox>
#include <QPushButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>

namespace {

QStringList headers(const QTreeWidget& list) {
    QStringList h;
    for (int c = 0; c < list.columnCount(); ++c) h << list.headerItem()->text(c);
    return h;
}

TEST(InfoPageLists, OpeningSetUpGivesHeadersAndNoRows) {
    struct Case {
        void (*open)(QTreeWidget*);
        QStringList headers;
    } cases[] = {
        {InfoPage::ListboxFileUse_Open, {"Filename", "Type", "Created", "Modified", "Path"}},
        {InfoPage::ListboxSQLinfo_Open, {"Table Name", "Field Name", "Field ID", "Random Value"}},
        {InfoPage::ListboxPerf_Open, {"Begin Query", "End Query", "Displayed", "Elapsed"}},
    };
    for (const Case& c : cases) {
        QTreeWidget list;
        c.open(&list);
        EXPECT_EQ(headers(list), c.headers);
        EXPECT_FALSE(list.isHeaderHidden());
        EXPECT_EQ(list.topLevelItemCount(), 0);
    }
    QLabel label("Untitled");
    InfoPage::LabelRecordCount_Open(&label);
    EXPECT_EQ(label.text(), "");
}

// The marks of accented capitals reach above the font's ascent. A row shows the font's line
// centred and clips its text to the row, so the row must hold the line and, above and below it,
// what such letters reach beyond it.
TEST(InfoPageLists, RowsHoldAccentedCapitalsWhole) {
    const QString texts[] = {QStringLiteral("Île"), QStringLiteral("Élodie"), QStringLiteral("Ñandú"),
                             QStringLiteral("Ångström"), QStringLiteral("ÎÉÑÅ")};
    for (void (*open)(QTreeWidget*) : {InfoPage::ListboxFileUse_Open, InfoPage::ListboxSQLinfo_Open, InfoPage::ListboxPerf_Open}) {
        QTreeWidget list;
        open(&list);
        list.resize(700, 200);
        for (const QString& text : texts) list.addTopLevelItem(new QTreeWidgetItem(QStringList{text, text, text, text}));
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, 60000));
        const QFontMetrics metrics(list.font());
        for (int r = 0; r < list.topLevelItemCount(); ++r) {
            const QString text = list.topLevelItem(r)->text(0);
            const QRect ink = metrics.boundingRect(text);  // relative to the baseline
            const int above = std::max(0, -ink.top() - metrics.ascent());
            const int height = list.visualItemRect(list.topLevelItem(r)).height();
            EXPECT_GE(height, metrics.height()) << text.toStdString();
            EXPECT_GE(height, metrics.height() + 2 * above) << text.toStdString() << ": the marks reach " << above
                                                            << " px above the line";
        }
    }
}

class FileActivityListTest : public EngineTest {};

TEST_F(FileActivityListTest, RowsAreAppendedInOrderWithTheirFiveCells) {
    QTreeWidget list;
    InfoPage::ListboxFileUse_Open(&list);
    const QString path = writeFile("data/sales.csv", "a,b\n1,2\n");
    InfoPage::AddFileActivityRow(&list, FileActivity::rowFor(path, "Data Read"));
    InfoPage::AddFileActivityRow(&list, FileActivity::rowFor(path, "Data Read"));
    InfoPage::AddFileActivityRow(&list, FileActivity::rowFor(path, "Export Saved"));
    ASSERT_EQ(list.topLevelItemCount(), 3);
    const QTreeWidgetItem* row = list.topLevelItem(0);
    EXPECT_EQ(row->text(0), "sales.csv");
    EXPECT_EQ(row->text(1), "Data Read");
    EXPECT_FALSE(row->text(2).isEmpty());
    EXPECT_FALSE(row->text(3).isEmpty());
    EXPECT_EQ(row->text(4), QDir::toNativeSeparators(path));
    EXPECT_EQ(list.topLevelItem(2)->text(1), "Export Saved");
}

// The last row lies wholly inside the list's visible area.
bool lastRowInView(const QTreeWidget& list) {
    const int n = list.topLevelItemCount();
    if (n == 0) return false;
    const QRect row = list.visualItemRect(list.topLevelItem(n - 1));
    return row.isValid() && row.top() >= 0 && row.bottom() < list.viewport()->height();
}

// Both lists that only grow keep their newest row in view: at once while they are shown, and as
// soon as they are shown again after rows came in while another page was in front.
TEST_F(FileActivityListTest, NewestRowsOfTheActivityAndPerformanceListsAreScrolledTo) {
    const QString path = writeFile("data/sales.csv", "a,b\n1,2\n");
    const struct {
        const char* what;
        void (*open)(QTreeWidget*);
        void (*add)(QTreeWidget*, const QString&);
    } lists[] = {
        {"file activity", InfoPage::ListboxFileUse_Open,
         [](QTreeWidget* list, const QString& file) {
             InfoPage::AddFileActivityRow(list, FileActivity::rowFor(file, "Data Read"));
         }},
        {"performance", InfoPage::ListboxPerf_Open,
         [](QTreeWidget* list, const QString&) {
             list->addTopLevelItem(new QTreeWidgetItem(QStringList{"b", "e", "d", "0.001"}));
         }},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        QTabWidget tabs;
        auto* other = new QWidget;
        auto* page = new QWidget;
        tabs.addTab(other, "Query Editor");
        tabs.addTab(page, "Info");
        auto* list = new QTreeWidget(page);
        l.open(list);
        list->setGeometry(10, 10, 560, 130);
        tabs.resize(600, 300);
        tabs.setCurrentIndex(1);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs, 60000));

        for (int i = 0; i < 12; ++i) {
            l.add(list, path);
            EXPECT_TRUE(lastRowInView(*list)) << "row " << i;
        }

        // Rows that arrive while the page is hidden, at a smaller size than it will show.
        tabs.setCurrentIndex(0);
        list->setGeometry(10, 10, 560, 80);
        for (int i = 0; i < 10; ++i) l.add(list, path);
        tabs.setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(lastRowInView(*list));

        // Scrolled back up by the user, the list stays there until the next row comes.
        list->scrollToTop();
        tabs.setCurrentIndex(0);
        tabs.setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(lastRowInView(*list));
        l.add(list, path);
        EXPECT_TRUE(lastRowInView(*list));
    }
}

// Holds the statements of a connection at SQLite's progress callback until the test lets them go.
// A statement on a thread other than the window's waits there; one on the window's thread is only
// noted (it could never be let go: the test lets go from the window's own event loop).
class StatementHold {
public:
    explicit StatementHold(sqlite3* db) : db_(db) { sqlite3_progress_handler(db_, 1, &StatementHold::progress, this); }
    ~StatementHold() {
        release();
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    StatementHold(const StatementHold&) = delete;
    StatementHold& operator=(const StatementHold&) = delete;

    // A statement waits now.
    bool holding() const { return holding_.load(); }
    // A statement ran on the window's thread.
    bool ranOnWindowThread() const { return onWindowThread_.load(); }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        letGo_.notify_all();
    }

private:
    static int progress(void* self) {
        auto* hold = static_cast<StatementHold*>(self);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            hold->onWindowThread_ = true;
            return 0;
        }
        std::unique_lock lock(hold->mutex_);
        if (!hold->released_) {
            hold->holding_ = true;
            // Let go in the end, for good, even when the window's thread never comes back to do
            // it: far beyond any turn of a loaded machine, this only ends a hung test.
            hold->letGo_.wait_for(lock, std::chrono::seconds(120), [hold] { return hold->released_; });
            hold->released_ = true;
            hold->holding_ = false;
        }
        return 0;
    }

    sqlite3* db_;
    std::mutex mutex_;
    std::condition_variable letGo_;
    bool released_ = false;
    std::atomic<bool> holding_{false};
    std::atomic<bool> onWindowThread_{false};
};

class InfoPageWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        window = std::make_unique<Window1>();
        startedWithRoot(window->session());
        ASSERT_TRUE(window->session().MyDataBase->connect());
        window->AcceptDataDrops();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60000));
    }
    void exec(const QString& sql) {
        SQLiteDatabase* db = window->session().MyDataBase.get();
        db->execute(sql);
        ASSERT_FALSE(db->error()) << db->errorMessage().left(200).toStdString();
    }
    // A drop of the files on the window, as the window system delivers one.
    void drop(const QStringList& paths) {
        const auto mime = filesMime(paths);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
    }

    std::unique_ptr<Window1> window;
};

// Refresh reads the overview and the names lists of a table whose name is 10 MB long on another
// thread: while SQLite holds the read, the window's event loop turns, and the session is busy, so a
// file dropped meanwhile starts no load. Once the read is let go, the overview and the names show
// the table.
TEST_F(InfoPageWindowTest, RefreshReadsBesideTheWindowWhichTurnsAndTakesNoLoadMeanwhile) {
    const QString name = QString(10 * 1024 * 1024, u'n');
    exec(QStringLiteral("CREATE TABLE %1 (c)").arg(SQLiteDatabase::quoteName(name)));
    exec(QStringLiteral("INSERT INTO %1 VALUES ('v')").arg(SQLiteDatabase::quoteName(name)));
    const QString csv = writeFile(QStringLiteral("dropped.csv"), "a,b\n1,2\n");
    Session& session = window->session();
    window->TabPanelMain()->setCurrentIndex(3);

    ModalDriver driver;
    StatementHold hold(session.MyDataBase->handle());
    int turnsWhileHeld = 0;
    bool busyWhileHeld = true;
    bool looked = false;
    QTimer turn;
    turn.setInterval(5);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (!hold.holding() || looked) return;
        ++turnsWhileHeld;
        busyWhileHeld = busyWhileHeld && session.busyLoading();
        if (turnsWhileHeld == 1) drop({csv});
        // Once the drop has been taken up (it waits, or, wrongly, is loaded), and not before a few
        // turns more (a load it had started would have shown its window by then).
        const bool takenUp = !window->WaitingLoads().isEmpty() || !driver.seen.isEmpty() ||
                             window->ListboxFileUse()->topLevelItemCount() > 0;
        if (turnsWhileHeld < 10 || !takenUp) return;
        looked = true;
        EXPECT_EQ(window->WaitingLoads(), QList<QStringList>{QStringList{csv}});
        EXPECT_TRUE(driver.seen.isEmpty()) << driver.seen.join(", ").left(200).toStdString();
        EXPECT_EQ(window->ListboxFileUse()->topLevelItemCount(), 0);
        hold.release();
    });
    turn.start();
    QTest::mouseClick(window->PushButtonRefreshInfo(), Qt::LeftButton);
    turn.stop();

    EXPECT_TRUE(looked) << "the drop was never taken up while the read was held";
    EXPECT_FALSE(hold.ranOnWindowThread());
    EXPECT_GE(turnsWhileHeld, 10);
    EXPECT_TRUE(busyWhileHeld);
    EXPECT_FALSE(session.busyLoading());
    QTreeWidget* overview = window->ListboxSQLinfo();
    ASSERT_EQ(overview->topLevelItemCount(), 1);
    EXPECT_TRUE(rowTexts(overview, 0) == (QStringList{ShownText(name), "c", "1", "v"}));
    EXPECT_TRUE(session.KnownTables.qualifiedNames() == QStringList{name + QStringLiteral(".c")});
    EXPECT_EQ(session.MyDataBase->tableNames().size(), 1);  // nothing loaded from the drop
}

// After Load Database the SQL menu, MultiSelect and Replace offer the tables of the database
// loaded, not those of the one before.
TEST_F(InfoPageWindowTest, LoadDatabaseRenewsTheNamesTheMenusAndDialogsOffer) {
    Session& session = window->session();
    exec(QStringLiteral("CREATE TABLE before_t (old_c)"));
    ModuleCommon::RefreshKnownTables(session);
    const QString project = TestProjects::open(session, QDir(root).filePath(QStringLiteral("p")));
    const QString file = QDir(project).filePath(QStringLiteral("other.sqlite"));
    {
        SQLiteDatabase other;
        other.setDatabaseFile(file);
        ASSERT_TRUE(other.createDatabaseFile());
        ASSERT_TRUE(other.execute(QStringLiteral("CREATE TABLE loaded_t (new_c)")).ok());
    }
    {
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(file));
        ASSERT_TRUE(window->_OpenDB_Action());
        ASSERT_EQ(driver.seen, (QStringList{QStringLiteral("Select a file"), QStringLiteral("Connected")}));
    }
    ASSERT_EQ(session.MyDataBase->tableNames(), QStringList{QStringLiteral("loaded_t")});

    // The SQL menu, and MultiSelect chosen in it.
    QueryTextArea* editor = window->TextAreaQuery();
    QStringList menu;
    editor->setMenuRunner([&](QMenu& m, const QPoint&) {
        menu = editortest::describeMenu(&m);
        return editortest::findAction(&m, QStringLiteral("MultiSelect"));
    });
    QStringList multiSelect;
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            if (auto* list = w->findChild<QListWidget*>(QStringLiteral("ListboxMultiSelect")))
                for (int i = 0; i < list->count(); ++i) multiSelect << list->item(i)->text();
            w->close();
        });
        editor->TextAreaQuery_MouseDown(editor->mapToGlobal(QPoint(10, 10)), false);
    }
    EXPECT_TRUE(menu.contains(QStringLiteral("loaded_t>"))) << menu.join(" | ").toStdString();
    EXPECT_TRUE(menu.contains(QStringLiteral("  loaded_t.new_c"))) << menu.join(" | ").toStdString();
    EXPECT_FALSE(menu.join(QLatin1Char('\n')).contains(QStringLiteral("before_t"))) << menu.join(" | ").toStdString();
    EXPECT_EQ(multiSelect, QStringList{QStringLiteral("loaded_t.new_c")});

    // Replace, from the Edit menu.
    ASSERT_TRUE(window->_EditReplace_Action());
    auto* replace = window->findChild<WindowReplaceDialog*>();
    ASSERT_NE(replace, nullptr);
    QStringList offered;
    for (int i = 0; i < replace->ComboBoxReplace->count(); ++i) offered << replace->ComboBoxReplace->itemText(i);
    EXPECT_EQ(offered, QStringList{QStringLiteral("loaded_t.new_c")});
    replace->close();
}

}  // namespace
