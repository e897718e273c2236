// The table and field overview and the list of qualified column names, on a real database that
// holds tables whose names need quoting.

#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "workbench/InfoPage.h"
#include "workbench/SqlInfo.h"

#include <QTreeWidget>

namespace {

class SqlInfoTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ModuleLoadData::CreateDbObject();
        db = ModuleLoadData::MyDataBase;
        ASSERT_TRUE(db->connect());
        InfoPage::ListboxSQLinfo_Open(&list);
    }
    void exec(const char* sql) {
        db->execute(sql);
        ASSERT_FALSE(db->error()) << sql << ": " << db->errorMessage().toStdString();
    }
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

TEST_F(SqlInfoTest, AwkwardNamesAreListedAndLaterTablesFollow) {
    exec("CREATE TABLE \"a b\" (\"first col\" varchar, two varchar)");
    exec("INSERT INTO \"a b\" VALUES ('v1', NULL)");
    exec("CREATE TABLE \"x\"\"y\" (q varchar)");
    exec("INSERT INTO \"x\"\"y\" VALUES ('quoted')");
    exec("CREATE TABLE \"select\" (k varchar)");
    exec("CREATE TABLE plain (id varchar, amount varchar, note varchar)");
    exec("INSERT INTO plain VALUES ('7', '70', 'seven')");

    ModuleCommon::UpdateSQLinfo(&list);
    ASSERT_EQ(list.topLevelItemCount(), 7);
    EXPECT_EQ(row(0), QStringList({"a b", "first col", "1", "v1"}));
    EXPECT_EQ(row(1), QStringList({"a b", "two", "2", ""}));  // NULL as empty text
    EXPECT_EQ(row(2), QStringList({"x\"y", "q", "1", "quoted"}));
    EXPECT_EQ(row(3), QStringList({"select", "k", "1", ""}));  // a table without rows
    EXPECT_EQ(row(4), QStringList({"plain", "id", "1", "7"}));
    EXPECT_EQ(row(5), QStringList({"plain", "amount", "2", "70"}));
    EXPECT_EQ(row(6), QStringList({"plain", "note", "3", "seven"}));
    EXPECT_TRUE(ModuleCommon::sqlLog.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(SqlInfoTest, ValuesOfATableComeFromOneSampledRow) {
    exec("CREATE TABLE t (a varchar, b varchar, c varchar)");
    for (int i = 0; i < 50; ++i)
        exec(QStringLiteral("INSERT INTO t VALUES ('%1', '%1', '%1')").arg(i).toUtf8().constData());
    for (int refresh = 0; refresh < 5; ++refresh) {
        ModuleCommon::UpdateSQLinfo(&list);
        ASSERT_EQ(list.topLevelItemCount(), 3);  // rebuilt whole, never appended to
        EXPECT_EQ(row(1)[3], row(0)[3]);
        EXPECT_EQ(row(2)[3], row(0)[3]);
    }
}

TEST_F(SqlInfoTest, NoTablesOrNoDatabaseEmptyTheOverview) {
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    ModuleCommon::UpdateSQLinfo(&list);
    EXPECT_EQ(list.topLevelItemCount(), 0);

    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    ModuleLoadData::CreateDbObject();  // never connected
    ModuleCommon::UpdateSQLinfo(&list);
    EXPECT_EQ(list.topLevelItemCount(), 0);

    ModuleLoadData::MyDataBase.reset();
    ModuleCommon::SQLRecordNamesList = QStringList{"stale.name"};
    ModuleCommon::UpdateSQLinfo(&list);
    ModuleCommon::SQLRecordNames();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_TRUE(ModuleCommon::SQLRecordNamesList.isEmpty());
}

TEST_F(SqlInfoTest, RecordNamesAreTableDotColumnInOrderUnquoted) {
    exec("CREATE TABLE sales (id varchar, amount varchar)");
    exec("CREATE TABLE \"a b\" (\"x\"\"y\" varchar)");
    ModuleCommon::SQLRecordNamesList = QStringList{"stale.name"};
    ModuleCommon::SQLRecordNames();
    EXPECT_EQ(ModuleCommon::SQLRecordNamesList, QStringList({"sales.id", "sales.amount", "a b.x\"y"}));
}

}  // namespace
