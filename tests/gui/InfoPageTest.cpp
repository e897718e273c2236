// The lists of the "Info" page: their headers and the file activity row.

#include "engine/FileActivity.h"
#include "support/EngineTest.h"
#include "workbench/InfoPage.h"

#include <QLabel>
#include <QTreeWidget>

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

}  // namespace
