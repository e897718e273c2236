// The rows of the table and field overview and the list of qualified column names, on a real
// database that holds tables whose names need quoting.

#include "engine/SqlInfo.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"

#include <QSet>

namespace {

class SqlInfoRowsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db = connectedWorkingDatabase();
        ASSERT_TRUE(db);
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

// A TEMP table of a main table's name hides it from an unqualified name: the overview's columns
// and sampled value are the main table's all the same.
TEST_F(SqlInfoRowsTest, TheOverviewShowsTheMainTableNotATempTableOfItsName) {
    exec("CREATE TABLE t (a varchar)");
    exec("INSERT INTO t VALUES ('main row')");
    exec("CREATE TEMP TABLE t (b varchar, c varchar)");
    exec("INSERT INTO temp.t VALUES ('temp b', 'temp c')");
    const std::vector<SqlInfoRow> rows = ModuleCommon::SqlInfoRows(db.get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cells(rows[0]), QStringList({"t", "a", "1", "main row"}));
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

TEST_F(SqlInfoRowsTest, TheSampledRowIsOneWholeRowAndChangesBetweenRefreshes) {
    // b is always twice a, so values of one row belong together; 2,000 rows make a repeat of
    // the same row across forty refreshes next to impossible.
    exec("CREATE TABLE nums (a varchar, b varchar)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
         "INSERT INTO nums SELECT i, i * 2 FROM n");
    QSet<QString> seen;
    for (int refresh = 0; refresh < 40; ++refresh) {
        const std::vector<SqlInfoRow> rows = ModuleCommon::SqlInfoRows(db.get());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].field, "a");
        EXPECT_EQ(rows[1].field, "b");
        const qint64 a = rows[0].value.toLongLong();
        EXPECT_GE(a, 1);
        EXPECT_LE(a, 2000);
        EXPECT_EQ(rows[1].value.toLongLong(), 2 * a);
        seen.insert(rows[0].value);
    }
    EXPECT_GT(seen.size(), 1);
}

TEST_F(SqlInfoRowsTest, EveryKindOfTableGivesAValueFromOneOfItsRows) {
    // Rowids far apart and below zero; a table whose columns take all three names of the rowid;
    // a table without a rowid (its first row is shown); a deleted first row.
    exec("CREATE TABLE spread (v varchar)");
    exec("INSERT INTO spread (rowid, v) VALUES (-9223372036854775807, 'low'), (0, 'zero'), "
         "(9223372036854775807, 'high')");
    exec("CREATE TABLE named (rowid varchar, _rowid_ varchar, oid varchar)");
    exec("INSERT INTO named VALUES ('r1', 'u1', 'o1'), ('r2', 'u2', 'o2')");
    exec("CREATE TABLE keyed (k varchar PRIMARY KEY, v varchar) WITHOUT ROWID");
    exec("INSERT INTO keyed VALUES ('b', 'second'), ('a', 'first')");
    exec("CREATE TABLE gap (v varchar)");
    exec("INSERT INTO gap VALUES ('gone'), ('kept')");
    exec("DELETE FROM gap WHERE v = 'gone'");

    QSet<QString> spread;
    for (int refresh = 0; refresh < 60; ++refresh) {
        const std::vector<SqlInfoRow> rows = ModuleCommon::SqlInfoRows(db.get());
        ASSERT_EQ(rows.size(), 7u);
        spread.insert(rows[0].value);
        EXPECT_TRUE(QStringList({"low", "zero", "high"}).contains(rows[0].value)) << rows[0].value.toStdString();
        EXPECT_EQ(cells(rows[1]).mid(0, 3), QStringList({"named", "rowid", "1"}));
        const QString n = rows[1].value.mid(1);
        EXPECT_TRUE(n == "1" || n == "2") << rows[1].value.toStdString();
        EXPECT_EQ(rows[2].value, "u" + n);
        EXPECT_EQ(rows[3].value, "o" + n);
        EXPECT_EQ(cells(rows[4]), QStringList({"keyed", "k", "1", "a"}));
        EXPECT_EQ(cells(rows[5]), QStringList({"keyed", "v", "2", "first"}));
        EXPECT_EQ(cells(rows[6]), QStringList({"gap", "v", "1", "kept"}));
    }
    EXPECT_GE(spread.size(), 2);  // not always the same end of the table
}

// Exports often carry a column named like the rowid in a letter case of their own. SQLite reads
// names case-blind, so such a column hides that name of the rowid: the sample must go through a
// name the table leaves free, and still reach every row, the one with the highest rowid included.
// Four rows and 200 refreshes: a row that can be drawn is missed with a chance of (3/4)^200.
TEST_F(SqlInfoRowsTest, ColumnsNamedLikeTheRowidInAnyCaseLeaveEveryRowSampled) {
    const QStringList tables[] = {
        {"RowID", "v"},
        {"ROWID", "_RowId_", "v"},
        {"Oid", "_ROWID_", "v"},
        {"v", "OID", "rowId"},
    };
    for (const QStringList& columns : tables) {
        SCOPED_TRACE(columns.join(',').toStdString());
        exec("DROP TABLE IF EXISTS t");
        QStringList declared;
        for (const QString& c : columns) declared << SQLiteDatabase::quoteName(c) + " varchar";
        exec(("CREATE TABLE t (" + declared.join(", ") + ")").toUtf8().constData());
        // Every cell of row n holds the column's name and n, so a sample is one whole row.
        for (int n = 1; n <= 4; ++n) {
            QStringList values;
            for (const QString& c : columns) values << "'" + c + QString::number(n) + "'";
            exec(("INSERT INTO t VALUES (" + values.join(", ") + ")").toUtf8().constData());
        }
        QSet<int> sampled;
        for (int refresh = 0; refresh < 200; ++refresh) {
            const std::vector<SqlInfoRow> rows = ModuleCommon::SqlInfoRows(db.get());
            ASSERT_EQ(rows.size(), static_cast<size_t>(columns.size()));
            const int n = rows[0].value.mid(columns[0].size()).toInt();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                EXPECT_EQ(rows[c].field, columns[c]);
                EXPECT_EQ(rows[c].value, columns[c] + QString::number(n));
            }
            sampled.insert(n);
        }
        EXPECT_EQ(sampled, (QSet<int>{1, 2, 3, 4}));
    }
}

TEST_F(SqlInfoRowsTest, KnownTablesListTablesAndColumnsAsRead) {
    exec("CREATE TABLE sales (id varchar, amount varchar)");
    exec("CREATE TABLE \"a b\" (\"x\"\"y\" varchar)");
    const KnownTableList known = ModuleCommon::ReadKnownTables(db.get());
    EXPECT_TRUE(known.hasDatabase);
    ASSERT_EQ(known.tables.size(), 2u);
    EXPECT_EQ(known.tables[0].table, "sales");
    EXPECT_EQ(known.tables[0].columns, QStringList({"id", "amount"}));
    EXPECT_EQ(known.tables[1].table, "a b");
    EXPECT_EQ(known.qualifiedNames(), QStringList({"sales.id", "sales.amount", "a b.x\"y"}));

    // The session keeps what was read until the next refresh, whatever the database does meanwhile.
    ModuleCommon::RefreshKnownTables(session);
    exec("DROP TABLE sales");
    EXPECT_EQ(session.KnownTables.tables.size(), 2u);
    ModuleCommon::SQLRecordNames(session);  // the end of a load batch reads them again
    ASSERT_EQ(session.KnownTables.tables.size(), 1u);
    EXPECT_EQ(session.SQLRecordNamesList, QStringList({"a b.x\"y"}));

    session.MyDataBase.reset();
    ModuleCommon::RefreshKnownTables(session);
    EXPECT_FALSE(session.KnownTables.hasDatabase);
    EXPECT_TRUE(session.KnownTables.tables.empty());
}

}  // namespace
