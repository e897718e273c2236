// Names, values and SQLite's words another program made, as the main window shows them: the Info
// page, the query editor's SQL menu, the result list's header, an error box, the SQL log, the
// MultiSelect and Replace dialogs. Each reads as it stands, never as markup (an image tag naming a
// FIFO opens nothing), and one of megabytes by its beginning and length, which the window lays out
// at once; what goes into SQL, the editor or an export stays whole.

#include "gui/ShellFixture.h"
#include "gui/ShownBoxes.h"
#include "ui/EditorText.h"
#include "support/Fifo.h"

#include "EditorTestSupport.h"
#include "dialogs/WindowMultiSelect.h"
#include "dialogs/WindowReplaceDialog.h"
#include "engine/SqlInfo.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultExport.h"
#include "workbench/ResultListView.h"
#include "workbench/SQLPickerContextMenu.h"
#include "workbench/SqlLogDisplay.h"
#include "workbench/Window1.h"
#include "workbench/WorkbenchHost.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <vector>

using editortest::describeMenu;

namespace {

// The most characters a shown text may have: 10,000 of the text and the note of its length.
constexpr qsizetype kMostShown = 10100;

// "10485760" as "10,485,760".
QString grouped(qsizetype n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

// What the window shows of a text of one UTF-16 unit per character: the text itself, or for one
// of more than 10,000 characters its length and its first 10,000 characters.
QString bounded(const QString& text) {
    if (text.size() <= 10000) return text;
    return QStringLiteral("(") + grouped(text.size()) + QStringLiteral(" characters in all; the first 10,000 follow) ") +
           text.left(10000) + QChar(0x2026);
}

// A name of 10 MB (10,485,760 characters) that reads as markup wherever it is taken for HTML.
QString tenMegabyteName() {
    const QString unit = QStringLiteral("<b>x</b> &lt; _.");  // 16 characters
    QString name;
    name.reserve(unit.size() * 655360);
    for (int i = 0; i < 655360; ++i) name += unit;
    return name;
}

// A text compared in a failure message by its length and beginning, never by its megabytes.
::testing::AssertionResult same(const QString& actual, const QString& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.size() << " characters (\"" << actual.left(80).toStdString()
                                         << "\"), expected " << expected.size() << " (\""
                                         << expected.left(80).toStdString() << "\")";
}
::testing::AssertionResult same(const QStringList& actual, const QStringList& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " texts, expected " << expected.size();
    for (qsizetype i = 0; i < actual.size(); ++i)
        if (auto r = same(actual[i], expected[i]); !r) return r << " at " << i;
    return ::testing::AssertionSuccess();
}

// Runs SQL on the window's working database.
void exec(Session& session, const QString& sql) {
    session.MyDataBase->execute(sql);
    ASSERT_FALSE(session.MyDataBase->error()) << session.MyDataBase->errorMessage().left(200).toStdString();
}

}  // namespace

class ShownNamesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        fifoPath = tmp.filePath(QStringLiteral("fifo"));
    }

    // Texts that Qt would take for HTML (an image tag naming the FIFO among them) and one of
    // 10 MB.
    QStringList texts() const {
        return {QStringLiteral("<img src=") + fifoPath + QLatin1Char('>'), QStringLiteral("<b>x</b>"),
                QStringLiteral("&lt;"), tenMegabyteName()};
    }

    // A main window over a working database in memory, started as the program starts.
    std::unique_ptr<Window1> openWindow() {
        auto window = std::make_unique<Window1>();
        startedWithRoot(window->session());
        EXPECT_TRUE(window->session().MyDataBase->connect());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60'000));
        return window;
    }

    QString fifoPath;
};

// The Info page's table and field overview, its file activity and the footer: a table, a column
// and a sample value of each text, a file and a project folder of that name.
TEST_F(ShownNamesTest, TheInfoPageShowsNamesValuesAndFilesByWhatTheyHoldOrTheirBeginning) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        const std::unique_ptr<Window1> window = openWindow();
        Session& session = window->session();
        const QString name = SQLiteDatabase::quoteName(text);
        exec(session, QStringLiteral("CREATE TABLE %1 (%1, \"n\")").arg(name));
        exec(session, QStringLiteral("INSERT INTO %1 VALUES ('%2', 'short')").arg(name, text));

        window->TabPanelMain()->setCurrentIndex(3);
        window->PushButtonRefreshInfo_Action();
        QTreeWidget* overview = window->ListboxSQLinfo();
        ASSERT_EQ(overview->topLevelItemCount(), 2);
        EXPECT_TRUE(same(rowTexts(overview, 0), {bounded(text), bounded(text), "1", bounded(text)}));
        EXPECT_TRUE(same(rowTexts(overview, 1), {bounded(text), "n", "2", "short"}));

        const QString path = QStringLiteral("/data/") + text;
        window->host().addFileActivityRow({text, "Data Read", "1/2/25 9:00", "1/2/25 9:00", path});
        ASSERT_EQ(window->ListboxFileUse()->topLevelItemCount(), 1);
        EXPECT_TRUE(same(rowTexts(window->ListboxFileUse(), 0),
                         {bounded(text), "Data Read", "1/2/25 9:00", "1/2/25 9:00", bounded(path)}));

        window->host().setProjectLabel(path);
        EXPECT_TRUE(same(window->LabelInfo()->text(), bounded(path)));
        EXPECT_EQ(window->LabelInfo()->textFormat(), Qt::PlainText);

        for (const QTreeWidget* list : {overview, window->ListboxFileUse()})
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                for (int c = 0; c < list->columnCount(); ++c) EXPECT_LE(list->topLevelItem(r)->text(c).size(), kMostShown);
        (void)window->grab();  // the page painted, the labels laid out
    }
}

// The query editor's SQL menu offers a table of each name, its column and its SELECT, and a stored
// snippet of the text; each item's caption shows the name ("&" doubled, as a menu needs it) and
// inserts the whole of it.
TEST_F(ShownNamesTest, TheSqlMenuShowsNamesByTheirBeginningAndInsertsThemWhole) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    startedWithRoot(session);
    ASSERT_TRUE(session.MyDataBase->connect());
    const auto caption = [](const QString& whole) { return bounded(whole).replace(QLatin1Char('&'), QStringLiteral("&&")); };
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        const QString name = SQLiteDatabase::quoteName(text);
        exec(session, QStringLiteral("CREATE TABLE %1 (%1)").arg(name));
        ModuleCommon::RefreshKnownTables(session);
        const QString snippet = QStringLiteral("stored ") + text;
        session.SavedSQLPicker = QStringList{snippet};

        SQLPickerContextMenu picker(session);
        const QStringList items = describeMenu(&picker.menu());
        const QString qualified = text + QLatin1Char('.') + text;
        const QString select = QStringLiteral("SELECT * FROM ") + name;
        // Table submenu, its column, the table, the stored snippet, the statement.
        const struct {
            QString shown;
            QString inserted;
        } offered[] = {
            {caption(text) + QLatin1Char('>'), QString()},
            {QStringLiteral("  ") + caption(qualified), qualified},
            {caption(text), text},
            {QStringLiteral("  ") + caption(snippet), snippet},
            {caption(select), select},
        };
        qsizetype from = 0;
        for (const auto& item : offered) {
            const qsizetype at = items.indexOf(item.shown, from);
            ASSERT_GE(at, 0) << "not offered: " << item.shown.left(60).toStdString();
            from = at + 1;
        }
        for (const QString& shown : items) EXPECT_LE(QString(shown).replace("&&", "&").trimmed().size(), kMostShown);

        // Chosen, each item inserts the whole name or statement.
        for (const auto& item : offered) {
            if (item.inserted.isEmpty()) continue;
            QAction* action = editortest::findAction(&picker.menu(), item.shown.trimmed());
            ASSERT_NE(action, nullptr);
            const SQLPickerContextMenu::Outcome outcome = picker.dispatch(action, QString(), false, nullptr);
            EXPECT_EQ(outcome.kind, SQLPickerContextMenu::Outcome::ReplaceSelection);
            EXPECT_TRUE(same(outcome.text, item.inserted));
        }

        // The menu and its table submenu open, laid out.
        picker.menu().popup(QPoint(10, 10));
        for (QAction* a : picker.menu().actions())
            if (a->menu()) (void)a->menu()->sizeHint();
        QCoreApplication::processEvents();
        picker.menu().hide();
        exec(session, QStringLiteral("DROP TABLE %1").arg(name));
    }
}

// A column of each name in a result: the list's header shows it, its column is sized without
// measuring megabytes, and the export writes the whole name.
TEST_F(ShownNamesTest, TheResultHeaderShowsColumnNamesByTheirBeginningAndExportsThemWhole) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        const std::unique_ptr<Window1> window = openWindow();
        Session& session = window->session();
        exec(session, QStringLiteral("CREATE TABLE t (id, %1)").arg(SQLiteDatabase::quoteName(text)));
        exec(session, QStringLiteral("INSERT INTO t VALUES ('1', 'v')"));
        window->TextAreaQuery()->setPlainText(QStringLiteral("SELECT * FROM t"));
        ModalDriver driver;
        window->queryRunner()->PushButtonRunQuery_Action();
        EXPECT_TRUE(driver.seen.isEmpty());

        ResultListView* list = window->ListboxQueryResults();
        ASSERT_EQ(list->model()->columnCount(), 2);
        EXPECT_EQ(window->TabPanelMain()->currentIndex(), 1);
        EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "id");
        EXPECT_TRUE(same(list->model()->headerData(1, Qt::Horizontal).toString(), bounded(text)));
        EXPECT_LE(list->columnWidth(1), list->fittedColumnLimit());
        (void)window->grab();  // the header painted

        QBuffer exported;
        ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
        ASSERT_TRUE(ModuleCommon::BuildReport(*list).writeTo(exported, QLatin1Char('\t')));
        EXPECT_TRUE(same(QString::fromUtf8(exported.data()), QStringLiteral("id\t") + text + QStringLiteral("\r\n1\tv\r\n")));
    }
}

// A query refused with SQLite's words of each length (a CHECK constraint named by the text): the
// error box and the SQL log show them by their beginning and length, the log keeps them whole.
TEST_F(ShownNamesTest, AnErrorBoxAndTheSqlLogShowSqliteWordsByTheirBeginning) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        const std::unique_ptr<Window1> window = openWindow();
        Session& session = window->session();
        exec(session, QStringLiteral("CREATE TABLE c (v, CONSTRAINT %1 CHECK (v > 0))").arg(SQLiteDatabase::quoteName(text)));
        window->TextAreaQuery()->setPlainText(QStringLiteral("INSERT INTO c VALUES (0)"));
        window->TabPanelMain()->setCurrentIndex(3);
        std::vector<ShownBox> boxes;
        {
            ModalDriver driver;
            driver.then(readBox(boxes));
            window->queryRunner()->PushButtonRunQuery_Action();
        }
        const QString words = QStringLiteral("CHECK constraint failed: ") + text;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(same(boxes[0].text, bounded(QStringLiteral("Query Error - ") + words)));
        EXPECT_EQ(boxes[0].format, Qt::PlainText);
        EXPECT_LE(boxes[0].text.size(), kMostShown);

        ASSERT_EQ(session.sqlLog.size(), 1);
        const QString line = session.sqlLog.lines().constFirst();
        EXPECT_TRUE(line.endsWith(QStringLiteral(")  ") + words)) << line.left(80).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->queryRunner()->sqlLogDisplay()->upToDate(); }, 60000));
        EXPECT_TRUE(same(window->TextAreaSqlLog()->toPlainText(), bounded(line)));

        // A second line is added under the first, each shown by itself.
        session.sqlLog.append(QStringLiteral("next ") + text);
        window->queryRunner()->SqlLogUpdateDisplay();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->queryRunner()->sqlLogDisplay()->upToDate(); }, 60000));
        EXPECT_TRUE(same(window->TextAreaSqlLog()->toPlainText(),
                         bounded(line) + QLatin1Char('\n') + bounded(QStringLiteral("next ") + text)));
        EXPECT_TRUE(same(session.sqlLog.text(), line + QStringLiteral("\r\nnext ") + text));
        (void)window->grab();  // the log laid out
    }
}

// MultiSelect and Replace list the columns by what their names hold or their beginning, hand back
// and put in the whole name, and Replace's search field shows the selection the same way.
TEST_F(ShownNamesTest, MultiSelectAndReplaceShowNamesByTheirBeginningAndPutThemInWhole) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    startedWithRoot(session);
    ASSERT_TRUE(session.MyDataBase->connect());
    exec(session, QStringLiteral("CREATE TABLE a (x)"));
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        exec(session, QStringLiteral("CREATE TABLE b (%1)").arg(SQLiteDatabase::quoteName(text)));
        ModuleCommon::RefreshKnownTables(session);
        const QString whole = QStringLiteral("b.") + text;
        const QStringList names = session.KnownTables.qualifiedNames();
        ASSERT_TRUE(same(names, {"a.x", whole}));

        {
            WindowMultiSelect dialog(names);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60'000));
            ASSERT_EQ(dialog.ListboxMultiSelect->count(), 2);
            EXPECT_EQ(dialog.ListboxMultiSelect->item(0)->text(), "a.x");
            EXPECT_TRUE(same(dialog.ListboxMultiSelect->item(1)->text(), bounded(whole)));
            // The long name dragged to the top, both ticked.
            dialog.ListboxMultiSelect->insertItem(0, dialog.ListboxMultiSelect->takeItem(1));
            for (int i = 0; i < 2; ++i) dialog.ListboxMultiSelect->item(i)->setCheckState(Qt::Checked);
            QTest::mouseClick(dialog.PushButtonListClose, Qt::LeftButton);
            EXPECT_TRUE(same(dialog.ReturnSelections, QStringLiteral("    ") + whole + QStringLiteral("\n  , a.x\n")));
        }

        for (const bool wrap : {false, true}) {
            // The text was selected in the editor; "it" stands in its place there.
            QPlainTextEdit editor;
            editor.setPlainText(QStringLiteral("SELECT it FROM b"));
            QTextCursor selection(editor.document());
            selection.setPosition(7);
            selection.setPosition(9, QTextCursor::KeepAnchor);
            editor.setTextCursor(selection);
            WindowReplaceDialog dialog(text, &editor, names);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60'000));
            EXPECT_TRUE(same(dialog.SearchFieldFind->text(), bounded(text)));
            ASSERT_EQ(dialog.ComboBoxReplace->count(), 2);
            EXPECT_EQ(dialog.ComboBoxReplace->itemText(0), "a.x");
            EXPECT_TRUE(same(dialog.ComboBoxReplace->itemText(1), bounded(whole)));
            dialog.ComboBoxReplace->setCurrentIndex(1);
            (void)dialog.ComboBoxReplace->sizeHint();
            EXPECT_TRUE(same(dialog.ComboBoxReplace->currentText(), bounded(whole)));
            dialog.CheckBoxWrapForEmbed->setChecked(wrap);
            std::vector<ShownBox> boxes;
            {
                ModalDriver driver;
                driver.then(readBox(boxes));
                QTest::mouseClick(dialog.PushButtonReplace, Qt::LeftButton);
            }
            const QString put = wrap ? QStringLiteral("' || ") + whole + QStringLiteral(" || '") : whole;
            const QString after = QStringLiteral("SELECT ") + put + QStringLiteral(" FROM b");
            if (!FirstOverlongRun(after)) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_TRUE(same(editor.toPlainText(), after));
            } else {
                // A name that would make a run longer than the editor takes: refused, as a paste of
                // it is, in plain words, and the editor stays as it was.
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].format, Qt::PlainText);
                EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Can't insert: line 1 would hold ")));
                EXPECT_EQ(editor.toPlainText(), QStringLiteral("SELECT it FROM b"));
                EXPECT_TRUE(dialog.isVisible());
            }
        }
        exec(session, QStringLiteral("DROP TABLE b"));
    }
}
