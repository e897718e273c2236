// The lists of the "Info" page: their headers and the file activity row.

#include "engine/FileActivity.h"
#include "support/EngineTest.h"
#include "workbench/InfoPage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));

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

}  // namespace
