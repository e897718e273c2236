// The rows of the table and field overview and the list of qualified column names, on a real
// database that holds tables whose names need quoting.

#include "engine/SqlInfo.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"

namespace {

class SqlInfoRowsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ModuleLoadData::CreateDbObject(session);
        db = session.MyDataBase;
        ASSERT_TRUE(db->connect());
    }
    void exec(const char* sql) {
        const DbStatus status = db->execute(sql);
        ASSERT_TRUE(status.ok()) << sql << ": " << status.errorMessage.toStdString();
    }
    static QStringList cells(const SqlInfoRow& r) { return {r.table, r.field, r.position, r.value}; }

    std::shared_ptr<SQLiteDatabase> db;
};

TEST_F(SqlInfoRowsTest, AwkwardNamesAreListedAndLaterTablesFollow) {
    exec("CREATE TABLE \"a b\" (\"first col\" varchar, two varchar)");
    exec("INSERT INTO \"a b\" VALUES ('v1', NULL)");
    exec("CREATE TABLE \"x\"\"y\" (q varchar)");
    exec("INSERT INTO \"x\"\"y\" VALUES ('quoted')");
    exec("CREATE TABLE \"select\" (k varchar)");
    exec("CREATE TABLE plain (id varchar, amount varchar, note varchar)");
    exec("INSERT INTO plain VALUES ('7', '70', 'seven')");

    const std::vector<SqlInfoRow> rows = ModuleCommon::SqlInfoRows(db.get());
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(cells(rows[0]), QStringList({"a b", "first col", "1", "v1"}));
    EXPECT_EQ(cells(rows[1]), QStringList({"a b", "two", "2", ""}));  // NULL as empty text
    EXPECT_EQ(cells(rows[2]), QStringList({"x\"y", "q", "1", "quoted"}));
    EXPECT_EQ(cells(rows[3]), QStringList({"select", "k", "1", ""}));  // a table without rows
    EXPECT_EQ(cells(rows[4]), QStringList({"plain", "id", "1", "7"}));
    EXPECT_EQ(cells(rows[5]), QStringList({"plain", "amount", "2", "70"}));
    EXPECT_EQ(cells(rows[6]), QStringList({"plain", "note", "3", "seven"}));
    EXPECT_TRUE(session.sqlLog.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
}

// SQLite's own tables ("sqlite_sequence" here) stay out of every list; a user's table whose name
// merely begins with "sqlite" is the user's and is listed everywhere.
TEST_F(SqlInfoRowsTest, ATableNamedLikeSQLitesOwnIsListed) {
    exec("CREATE TABLE counter (id INTEGER PRIMARY KEY AUTOINCREMENT, v varchar)");
    exec("INSERT INTO counter (v) VALUES ('c')");
    exec("CREATE TABLE sqliteXdata (x varchar)");
    exec("INSERT INTO sqliteXdata VALUES ('kept')");
    exec("CREATE TABLE \"sqlite data\" (y varchar)");
    auto internal = db->select("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'");
    ASSERT_TRUE(internal);
    ASSERT_EQ(internal->value(0, 0), "1");  // SQLite made its own table

    QStringList listed;
    for (RecordCursor c(db->tableList()); !c.eof(); c.moveNext()) listed << c.field("tableName");
    EXPECT_EQ(listed, (QStringList{"counter", "sqliteXdata", "sqlite data"}));

    QStringList overview;
    for (const SqlInfoRow& r : ModuleCommon::SqlInfoRows(db.get())) overview << r.table + "." + r.field + "=" + r.value;
    EXPECT_EQ(overview, (QStringList{"counter.id=1", "counter.v=c", "sqliteXdata.x=kept", "sqlite data.y="}));

    ModuleCommon::SQLRecordNames(session);
    EXPECT_EQ(session.SQLRecordNamesList, (QStringList{"counter.id", "counter.v", "sqliteXdata.x", "sqlite data.y"}));
}

TEST_F(SqlInfoRowsTest, NoDatabaseOrNoTablesGiveNoRows) {
    EXPECT_TRUE(ModuleCommon::SqlInfoRows(db.get()).empty());
    EXPECT_TRUE(ModuleCommon::SqlInfoRows(nullptr).empty());
    SQLiteDatabase unconnected;
    EXPECT_TRUE(ModuleCommon::SqlInfoRows(&unconnected).empty());
}

TEST_F(SqlInfoRowsTest, RecordNamesAreTableDotColumnInOrderUnquoted) {
    exec("CREATE TABLE sales (id varchar, amount varchar)");
    exec("CREATE TABLE \"a b\" (\"x\"\"y\" varchar)");
    session.SQLRecordNamesList = QStringList{"stale.name"};
    ModuleCommon::SQLRecordNames(session);
    EXPECT_EQ(session.SQLRecordNamesList, QStringList({"sales.id", "sales.amount", "a b.x\"y"}));

    session.MyDataBase.reset();
    ModuleCommon::SQLRecordNames(session);
    EXPECT_TRUE(session.SQLRecordNamesList.isEmpty());
}

}  // namespace
