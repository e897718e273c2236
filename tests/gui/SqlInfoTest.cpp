// The table and field overview list of the "Info" page: its headers, and its rows rebuilt whole
// from the working database at every refresh.

#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "workbench/InfoPage.h"
#include "engine/SqlInfo.h"

#include <QTreeWidget>

namespace {

class SqlInfoTest : public EngineTest {
protected:
    // SetUp asserts a connected working database before ListboxSQLinfo_Open prepares list; the
    // headers test checks the four columns it leaves there.
    void SetUp() override {
        EngineTest::SetUp();
        db = connectedWorkingDatabase();
        ASSERT_TRUE(db);
        InfoPage::ListboxSQLinfo_Open(&list);
    }
    // exec fails the test at once, with the statement and the engine's message, so later checks
    // never run against a half-built table.
    void exec(const char* sql) {
        db->execute(sql);
        ASSERT_FALSE(db->error()) << sql << ": " << db->errorMessage().toStdString();
    }
    // row gives the four cells' text of top-level item i; i must be below topLevelItemCount, which
    // callers assert first.
    QStringList row(int i) const {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << list.topLevelItem(i)->text(c);
        return cells;
    }

    std::shared_ptr<SQLiteDatabase> db;
    QTreeWidget list;
};

TEST_F(SqlInfoTest, HeadersOfTheOverview) {
    ASSERT_EQ(list.columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << list.headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({"Table Name", "Field Name", "Field ID", "Random Value"}));
}

TEST_F(SqlInfoTest, ValuesOfATableComeFromOneSampledRow) {
    exec("CREATE TABLE t (a varchar, b varchar, c varchar)");
    for (int i = 0; i < 50; ++i)
        exec(QStringLiteral("INSERT INTO t VALUES ('%1', '%1', '%1')").arg(i).toUtf8().constData());
    for (int refresh = 0; refresh < 5; ++refresh) {
        ModuleCommon::UpdateSQLinfo(&list, session.MyDataBase.get());
        ASSERT_EQ(list.topLevelItemCount(), 3);  // rebuilt whole, never appended to
        // Each row of t holds the same number in a, b and c, so equal column-3 cells across the
        // three field rows show one sampled row fed them all; sampling row 17 gives "17" three
        // times.
        EXPECT_EQ(row(1)[3], row(0)[3]);
        EXPECT_EQ(row(2)[3], row(0)[3]);
    }
}

// Each case starts from a stale row, so an empty count proves the refresh cleared it.
TEST_F(SqlInfoTest, NoTablesOrNoDatabaseEmptyTheOverview) {
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    ModuleCommon::UpdateSQLinfo(&list, session.MyDataBase.get());
    EXPECT_EQ(list.topLevelItemCount(), 0);

    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    ModuleLoadData::CreateDbObject(session);  // never connected
    ModuleCommon::UpdateSQLinfo(&list, session.MyDataBase.get());
    EXPECT_EQ(list.topLevelItemCount(), 0);

    // With no database object, SQLRecordNames must empty the stale name list.
    session.MyDataBase.reset();
    session.SQLRecordNamesList = QStringList{"stale.name"};
    ModuleCommon::UpdateSQLinfo(&list, session.MyDataBase.get());
    ModuleCommon::SQLRecordNames(session);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_TRUE(session.SQLRecordNamesList.isEmpty());
}

}  // namespace
