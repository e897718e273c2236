// The result list: its model over a record set, and the list's own commands (spotlight, cell
// menu, double-click to "Item Details") driven with real mouse events offscreen; cells that read
// as markup, and a value of megabytes shown by its beginning but copied and exported whole.

#include "support/RecordSets.h"
#include "engine/SqlNames.h"
#include "engine/UiYield.h"
#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "workbench/ResultExport.h"
#include "workbench/ResultListView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <thread>

namespace {


TEST(ResultListModel, HeadingsKeepDuplicatesAndNullReadsAsEmpty) {
    ResultListModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    model.setRecords(records({"id", "name", "id"}, {{"1", nullptr, "1"}, {"2", "", "2"}}));
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "id");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "id");
    EXPECT_EQ(model.index(0, 1).data().toString(), "");
    EXPECT_FALSE(model.index(0, 1).data().isNull());  // NULL shows as empty text, not as nothing
    EXPECT_EQ(model.index(1, 2).data().toString(), "2");
    EXPECT_FALSE(model.index(0, 0).flags() & Qt::ItemIsEditable);
}

TEST(ResultListModel, AMillionRowsAreCountedWithoutTouchingTheirCells) {
    // Eight columns of one million rows: the model answers from the record set as it stands.
    RecordSetBuilder rs(QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"});
    for (int r = 0; r < 1000000; ++r) {
        for (int c = 0; c < 8; ++c) rs.appendCell("v", 1, false);
        rs.finishRow();
    }
    ResultListView view;
    view.resultModel()->setRecords(rs.finish());
    EXPECT_EQ(view.model()->rowCount(), 1000000);
    EXPECT_EQ(view.model()->columnCount(), 8);
    EXPECT_EQ(view.model()->index(999999, 7).data().toString(), "v");
}

TEST(ResultListModel, ARecordSetHandedOverInPartsEndsUpWhole) {
    const auto set = records({"n"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}, {"10"}});
    ResultListView view;
    ResultListModel& model = *view.resultModel();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setRecords(set, 3);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.hasMoreRows());
    EXPECT_EQ(model.cellText(3, 0), "");  // not in the list yet
    model.showMoreRows(4);
    EXPECT_EQ(model.rowCount(), 7);
    model.showMoreRows(100);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_FALSE(model.hasMoreRows());
    EXPECT_EQ(model.cellText(9, 0), "10");
    model.showMoreRows(1);  // nothing left: nothing happens
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0].value(1).toInt(), 3);
    EXPECT_EQ(inserted[0].value(2).toInt(), 6);
    EXPECT_EQ(inserted[1].value(1).toInt(), 7);
    EXPECT_EQ(inserted[1].value(2).toInt(), 9);

    model.setRecords(set);  // no first part given: all at once
    EXPECT_EQ(model.rowCount(), 10);
    model.setRecords(nullptr, 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.hasMoreRows());
}

TEST(ResultListModel, ARecordSetLetGoIsFreedBesideTheCallerOnlyWhenGivenAYield) {
    int yields = 0;
    UiYield yield([&] { ++yields; });
    ResultListModel model;
    // Without a yield the list frees what it lets go of on the calling thread, as before.
    TrackedRecords plain = trackedRecords({"old"}, {{"1"}});
    model.setRecords(plain.set);
    plain.set.reset();
    model.setRecords(records({"new"}, {{"a"}, {"b"}}));
    ASSERT_TRUE(plain.freedOn->has_value());
    EXPECT_EQ(**plain.freedOn, std::this_thread::get_id());

    // With one, the record set replaced (by another, or by nothing) is freed on another thread,
    // and the list shows the new content.
    model.releaseBeside(&yield);
    for (bool byNothing : {false, true}) {
        TrackedRecords old = trackedRecords({"old"}, {{"1"}, {"2"}, {"3"}});
        model.setRecords(old.set, 2);
        old.set.reset();  // the list holds the last reference
        EXPECT_FALSE(old.freedOn->has_value());
        model.setRecords(byNothing ? nullptr : records({"n1", "n2"}, {{"x", "y"}}));
        ASSERT_TRUE(old.freedOn->has_value()) << byNothing;
        EXPECT_NE(**old.freedOn, std::this_thread::get_id()) << byNothing;
        EXPECT_EQ(model.rowCount(), byNothing ? 0 : 1);
        EXPECT_EQ(model.columnCount(), byNothing ? 0 : 2);
        EXPECT_FALSE(model.hasMoreRows());
        if (!byNothing) {
            EXPECT_EQ(model.cellText(0, 1), "y");
        }
    }
    // A record set someone else still holds is not freed by the list's letting go.
    const auto kept = records({"k"}, {{"1"}});
    model.setRecords(kept);
    model.setRecords(nullptr);
    EXPECT_EQ(kept->value(0, 0), "1");
}

// Equal texts; told by their lengths and where they first differ, as a text of megabytes printed
// whole would bury the failure.
::testing::AssertionResult sameText(const QString& actual, const QString& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " characters instead of " << expected.size()
                                         << ", first different at " << at << ": \""
                                         << actual.mid(at, 40).toStdString() << "\" instead of \""
                                         << expected.mid(at, 40).toStdString() << "\"";
}
::testing::AssertionResult sameText(const QString& actual, const std::string& expected) {
    return sameText(actual, QString::fromStdString(expected));
}

TEST(ResultListModel, AValueOfMoreThanTenThousandCharactersShowsItsBeginningAndItsLength) {
    // Characters, not bytes, count: "€" takes three bytes, "𝄞" four (and two UTF-16 units).
    const auto repeat = [](const std::string& unit, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += unit;
        return s;
    };
    const struct Case {
        std::string value;
        std::string shown;
    } cases[] = {
        {repeat("a", 10000), repeat("a", 10000)},
        {repeat("a", 10001), "(10,001 characters in all; the first 10,000 follow) " + repeat("a", 10000) + "\u2026"},
        {repeat("\u20ac", 10000), repeat("\u20ac", 10000)},
        {repeat("\u20ac", 10000) + "x",
         "(10,001 characters in all; the first 10,000 follow) " + repeat("\u20ac", 10000) + "\u2026"},
        {repeat("\U0001D11E", 1234567),
         "(1,234,567 characters in all; the first 10,000 follow) " + repeat("\U0001D11E", 10000) + "\u2026"},
        {repeat("ab\r\n", 2500) + "z",
         "(10,001 characters in all; the first 10,000 follow) " + repeat("ab\r\n", 2500) + "\u2026"},
        // A letter with 49,998 combining marks (slow to draw, however few its characters) shows its
        // beginning up to the 30 marks a character may have.
        {"e" + repeat("\u0301", 49998),
         "(49,999 characters in all; the first 31 follow) e" + repeat("\u0301", 30) + "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.size());
        ResultListModel model;
        model.setRecords(records({"v"}, {{c.value.c_str()}}));
        EXPECT_TRUE(sameText(model.index(0, 0).data().toString(), c.shown));
        // The whole value stays what the list's commands take.
        EXPECT_TRUE(sameText(model.cellText(0, 0), c.value));
    }
}

class ResultListTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* page : {"Query Editor", "Query Results", "Item Details", "Info"})
            tabs.addTab(new QWidget, QString::fromLatin1(page));
        list = new ResultListView(tabs.widget(1));
        spotlight = new QLabel(tabs.widget(1));
        inspector = new QPlainTextEdit(tabs.widget(2));
        list->setCompanions(spotlight, inspector, &tabs);
        list->resultModel()->setRecords(
            records({"a", "b", "c"}, {{"one", "", "three"}, {"two\rlines", "x\ny", "z"}, {"p", "q", "r"}}));
        tabs.resize(700, 500);
        list->setGeometry(0, 0, 600, 400);
        tabs.setCurrentIndex(1);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs, 60000));
        QGuiApplication::clipboard()->setText("untouched");
    }

    QPoint cellCenter(int row, int column) const {
        return list->visualRect(list->model()->index(row, column)).center();
    }
    // Moves the pointer onto a cell from off the cells, so it moves whatever test left it where.
    void pointAt(int row, int column) {
        QTest::mouseMove(list->viewport(), QPoint(5, list->viewport()->height() - 5));
        QTest::mouseMove(list->viewport(), cellCenter(row, column));
    }
    QPoint belowLastRow() const {
        const QRect last = list->visualRect(list->model()->index(2, 0));
        return QPoint(last.center().x(), last.bottom() + 30);
    }

    QTabWidget tabs;
    ResultListView* list = nullptr;
    QLabel* spotlight = nullptr;
    QPlainTextEdit* inspector = nullptr;
};

TEST_F(ResultListTest, OpeningSetUp) {
    EXPECT_TRUE(list->horizontalHeader()->isVisible());
    EXPECT_EQ(list->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_EQ(list->font().pixelSize(), 14);
    EXPECT_LE(QFontMetrics(list->font()).height(), 20);  // a row holds its text, descenders included
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(ResultListTest, CopyCommands) {
    struct Case {
        ResultListView::CellCommand command;
        int row, column;
        QString clipboard;
    } cases[] = {
        {ResultListView::CellCommand::CopyCell, 1, 0, "two\rlines"},
        {ResultListView::CellCommand::CopyRow, 0, 2, "one\t\tthree"},  // an empty cell counts
        {ResultListView::CellCommand::CopyRow, 1, 0, "two\rlines\tx\ny\tz"},
        {ResultListView::CellCommand::CopyColumn, 2, 2, "three\r\nz\r\nr"},
        {ResultListView::CellCommand::CopyColumn, 0, 1, "\r\nx\ny\r\nq"},
    };
    for (const Case& c : cases) {
        list->runCellCommand(c.command, c.row, c.column);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard) << c.row << "," << c.column;
    }
}

TEST_F(ResultListTest, CopyOnASingleCellListAddsNoSeparator) {
    list->resultModel()->setRecords(records({"only"}, {{"solo"}}));
    list->runCellCommand(ResultListView::CellCommand::CopyRow, 0, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "solo");
    QGuiApplication::clipboard()->setText("untouched");
    list->runCellCommand(ResultListView::CellCommand::CopyColumn, 0, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "solo");
}

TEST_F(ResultListTest, SpotlightShowsCrAsMarkerAndKeepsItsTextOffTheCells) {
    QTest::mouseMove(list->viewport(), cellCenter(1, 0));
    EXPECT_EQ(spotlight->text(), "two<CR>lines");
    QTest::mouseMove(list->viewport(), cellCenter(1, 1));
    EXPECT_EQ(spotlight->text(), "x\ny");
    QTest::mouseMove(list->viewport(), belowLastRow());
    EXPECT_EQ(spotlight->text(), "x\ny");
}

TEST_F(ResultListTest, TheLabelShowsMarkupAsItsCharactersAndOpensNoFileItNames) {
    // A FIFO named by an image tag: a label that read the cell as rich text would open it to load
    // the image, and wait there for a writer (the Fifo lets one in late and fails the test).
    const QString fifoPath = tmp.filePath(QStringLiteral("request.fifo"));
    const Fifo fifo(fifoPath);
    ASSERT_TRUE(fifo.made());
    const std::string image = "see <img src=\"" + fifoPath.toStdString() + "\"> here";
    const std::vector<std::string> cells = {"<b>x</b>", "&lt;", "a <br> b", image, "<i>two\rlines</i>"};
    std::vector<std::vector<const char*>> rows;
    for (const std::string& cell : cells) rows.push_back({cell.c_str()});
    list->resultModel()->setRecords(records({"request"}, rows));
    spotlight->setWordWrap(true);  // as under the window's list
    spotlight->setGeometry(0, 410, 500, 44);  // under the list

    for (int r = 0; r < static_cast<int>(cells.size()); ++r) {
        SCOPED_TRACE(cells[static_cast<size_t>(r)]);
        pointAt(r, 0);
        const QString shown = QString::fromStdString(cells[static_cast<size_t>(r)]).replace("\r", "<CR>");
        EXPECT_EQ(spotlight->text(), shown);
        EXPECT_EQ(spotlight->textFormat(), Qt::PlainText);
        // Laid out as those characters: the size of a plain-text label of the same text, not
        // that of bold, of "<", of two lines or of an image.
        QLabel plain;
        plain.setFont(spotlight->font());
        plain.setWordWrap(true);
        plain.setTextFormat(Qt::PlainText);
        plain.setText(shown);
        EXPECT_EQ(spotlight->sizeHint(), plain.sizeHint());
        spotlight->repaint();
    }
}

TEST_F(ResultListTest, DoubleClickSendsTheCellToItemDetails) {
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(0, 2));
    EXPECT_EQ(list->InspectWindowData(), "three");
    EXPECT_EQ(inspector->toPlainText(), "three");
    EXPECT_EQ(tabs.currentIndex(), 2);
}

TEST_F(ResultListTest, DoubleClickWhereNoCellLiesChangesNothing) {
    // A cell sent earlier: the text kept for "Item Details" must not be replaced by nothing.
    list->runCellCommand(ResultListView::CellCommand::ToItemDetails, 0, 2);
    tabs.setCurrentIndex(1);
    inspector->setPlainText("before");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, belowLastRow());
    EXPECT_EQ(inspector->toPlainText(), "before");
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(list->InspectWindowData(), "three");
}

TEST_F(ResultListTest, ToItemDetailsMatchesTheDoubleClick) {
    list->runCellCommand(ResultListView::CellCommand::ToItemDetails, 2, 1);
    EXPECT_EQ(inspector->toPlainText(), "q");
    EXPECT_EQ(list->InspectWindowData(), "q");
    EXPECT_EQ(tabs.currentIndex(), 2);
}

// ---- A value of megabytes ---------------------------------------------------------------------

// Records the longest text the list hands to its style to lay out.
class LaidOutText : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable qsizetype longest = 0;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        longest = std::max(longest, option->text.size());
    }
};

TEST_F(ResultListTest, AValueOfMegabytesIsShownByItsBeginningAndCopiedAndExportedWhole) {
    // 7,680,000 characters in 10,560,000 bytes: words, characters of two to four bytes, CR LF.
    const std::string unit = "lorem \u00e9\u20ac\U0001D11E ipsu\r\n";  // 16 characters, 22 bytes
    ASSERT_EQ(unit.size(), 22u);
    std::string value;
    value.reserve(unit.size() * 480000);
    for (int i = 0; i < 480000; ++i) value += unit;
    std::string beginning;
    for (int i = 0; i < 625; ++i) beginning += unit;  // its first 10,000 characters
    const QString shown = QStringLiteral("(7,680,000 characters in all; the first 10,000 follow) ") +
                          QString::fromStdString(beginning) + QChar(0x2026);
    list->resultModel()->setRecords(records({"id", "doc"}, {{"1", value.c_str()}}));

    // The list lays out the beginning and the note, however often it paints.
    auto* laidOut = new LaidOutText(list);
    list->setItemDelegate(laidOut);
    EXPECT_TRUE(sameText(list->model()->index(0, 1).data().toString(), shown));
    QElapsedTimer clock;
    clock.start();
    list->viewport()->repaint();
    (void)list->grab();
    RecordProperty("paint_ms", static_cast<int>(clock.elapsed()));
    EXPECT_EQ(laidOut->longest, shown.size());

    // The label under the list shows the same, CR as "<CR>".
    pointAt(0, 1);
    EXPECT_TRUE(sameText(spotlight->text(), QString(shown).replace("\r", "<CR>")));

    // "Item Details" shows it too (its text area keeps the lines, not their CR); the page's data
    // is the whole value.
    list->runCellCommand(ResultListView::CellCommand::ToItemDetails, 0, 1);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_TRUE(sameText(inspector->toPlainText(), QString(shown).replace("\r\n", "\n")));
    EXPECT_TRUE(sameText(list->InspectWindowData(), value));

    // The copy commands and the export take the whole value, byte for byte.
    const struct {
        ResultListView::CellCommand command;
        std::string clipboard;
    } copies[] = {
        {ResultListView::CellCommand::CopyCell, value},
        {ResultListView::CellCommand::CopyRow, "1\t" + value},
        {ResultListView::CellCommand::CopyColumn, value},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(static_cast<int>(copy.command));
        QGuiApplication::clipboard()->setText("untouched");
        list->runCellCommand(copy.command, 0, 1);
        EXPECT_TRUE(QGuiApplication::clipboard()->text().toUtf8().toStdString() == copy.clipboard)
            << QGuiApplication::clipboard()->text().size() << " characters";
    }
    QBuffer exported;
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    ASSERT_TRUE(ModuleCommon::BuildReport(*list).writeTo(exported, QLatin1Char('\t')));
    // A field holding CR or LF is enclosed in double quotes.
    EXPECT_TRUE(exported.data().toStdString() == "id\tdoc\r\n1\t\"" + value + "\"\r\n")
        << exported.data().size() << " bytes";
}

// ---- Column widths -----------------------------------------------------------------------------

// The width a cell needs to be drawn whole (not elided) by the list.
int neededWidth(const ResultListView& list, int row, int column) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    option.fontMetrics = QFontMetrics(list.font());
    return list.itemDelegate()->sizeHint(option, list.model()->index(row, column)).width();
}

TEST_F(ResultListTest, ColumnsFitTheirHeadingsAndTheValuesOnScreen) {
    list->resultModel()->setRecords(records({"id", "count(DISTINCT customer_name)", "note"},
                                            {{"1", "3", "27698546117.25000001"}, {"2", "14", "short"}, {"31", "2", "x"}}));
    QHeaderView* header = list->horizontalHeader();
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(list->columnWidth(c), header->sectionSizeHint(c));  // the heading reads whole
        for (int r = 0; r < 3; ++r) EXPECT_GE(list->columnWidth(c), neededWidth(*list, r, c)) << r;
        EXPECT_LE(list->columnWidth(c), list->fittedColumnLimit());
    }
    // A narrow column stays narrow: "id" is not given the width of the long heading.
    EXPECT_LT(list->columnWidth(0), list->columnWidth(1));

    // The user may still resize a column.
    EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Interactive);
    header->resizeSection(2, 37);
    EXPECT_EQ(list->columnWidth(2), 37);
}

TEST_F(ResultListTest, AColumnIsNeverWiderThanTheLimit) {
    // One value too long to measure; one of several lines whose second line is the wide one.
    const std::string longText(5000, 'w');
    const std::string lines = "short\n" + std::string(300, 'm');
    list->resultModel()->setRecords(records({"a", "b"}, {{longText.c_str(), lines.c_str()}}));
    EXPECT_EQ(list->columnWidth(0), list->fittedColumnLimit());
    EXPECT_EQ(list->columnWidth(1), list->fittedColumnLimit());
}

TEST_F(ResultListTest, AWideListLetsALongValueReadWhole) {
    // On a wide list a value wider than 400 pixels but narrower than half the list reads whole.
    list->resize(1400, 400);
    const std::string value = "a note of some sixty characters that reads whole on a wide list";
    list->resultModel()->setRecords(records({"note"}, {{value.c_str()}}));
    ASSERT_GT(neededWidth(*list, 0, 0), ResultListView::kMinFittedColumnLimit);
    ASSERT_LT(neededWidth(*list, 0, 0), list->viewport()->width() / 2);
    EXPECT_GE(list->columnWidth(0), neededWidth(*list, 0, 0));
}

TEST_F(ResultListTest, OnlyTheRowsOnScreenAreMeasured) {
    // Short values on the first screen; a long one far below it does not widen the column.
    std::vector<std::vector<const char*>> rows(20000, std::vector<const char*>{"7"});
    const std::string far(600, 'w');
    rows[15000][0] = far.c_str();
    list->resultModel()->setRecords(records({"n"}, rows));
    EXPECT_LT(list->columnWidth(0), 60);
    EXPECT_GE(list->columnWidth(0), neededWidth(*list, 0, 0));

    // A new result starts at its first row, whatever row the last one was scrolled to.
    list->scrollTo(list->model()->index(15000, 0), QAbstractItemView::PositionAtTop);
    ASSERT_GT(list->rowAt(0), 0);
    list->resultModel()->setRecords(records({"n"}, rows));
    EXPECT_EQ(list->rowAt(0), 0);
}

// Right-clicks a cell and, once the menu is up, picks the item with the caption (or dismisses
// the menu when the caption is empty). Returns the captions the menu offered.
QStringList rightClickAndChoose(ResultListView* list, QPoint at, const QString& caption) {
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) offered << a->text();
        if (caption.isEmpty()) {
            menu->close();
            return;
        }
        for (QAction* a : menu->actions())
            if (a->text() == caption) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
    });
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    return offered;
}

TEST_F(ResultListTest, RightClickMenuCopiesTheChosenPart) {
    const QStringList offered = rightClickAndChoose(list, cellCenter(2, 1), "Copy Row");
    EXPECT_EQ(offered, QStringList({"Copy Cell", "Copy Row", "Copy Column", "To Item Details"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "p\tq\tr");
}

TEST_F(ResultListTest, DismissedMenuAndLeftClickCopyNothing) {
    const QStringList offered = rightClickAndChoose(list, cellCenter(0, 0), QString());
    EXPECT_EQ(offered.size(), 4);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    QStringList leftOffered;
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            leftOffered << "menu";
            popup->close();
        }
    });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(leftOffered.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
}

}  // namespace
