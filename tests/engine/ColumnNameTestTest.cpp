#include "engine/ClassDataFile.h"
#include "engine/SqlNames.h"
#include "engine/UiYield.h"
#include "support/EngineTest.h"
#include "support/QtPrinters.h"

namespace {

class ColumnNameTestTest : public EngineTest {
protected:
    // A working database holding the user's own tables, to prove the test never touches it.
    SQLiteDatabase& workingDatabase() {
        ModuleLoadData::CreateDbObject(session);
        SQLiteDatabase& db = *session.MyDataBase;
        EXPECT_TRUE(db.connect());
        return db;
    }

    static QStringList tables(SQLiteDatabase& db) {
        QStringList names;
        for (RecordCursor rs(db.tableList()); !rs.eof(); rs.moveNext()) names << rs.field("tableName");
        return names;
    }

    static QStringList columns(SQLiteDatabase& db, const QString& table) {
        QStringList names;
        for (RecordCursor rs(db.fieldList(table)); !rs.eof(); rs.moveNext()) names << rs.field("ColumnName");
        return names;
    }
};

TEST_F(ColumnNameTestTest, ContainsSpaces) {
    const std::pair<QString, bool> cases[] = {
        {"a b", true},     {" a", true},     {"a ", true},    {"'a b'", false}, {"'a b", false},
        {"a b'", false},   {"ab", false},    {"", false},      {"'", false},
        // Any white space or control character counts as a blank.
        {"a\tb", true},    {"a\nb", true},   {"a\rb", true},   {"a\x01" "b", true}, {"a\xC2\xA0" "b", true},
        {"'a\tb'", false}, {"\xC3\xA9t\xC3\xA9", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ClassDataFile::subSqlColumnNameContainsSpaces(QString::fromUtf8(name.toUtf8())), expected)
            << name.toStdString();
}

TEST_F(ColumnNameTestTest, FormsOfNames) {
    const struct {
        const char* what;
        QStringList names;
        QStringList cured;
        QList<bool> exclude;
    } cases[] = {
        {"plain names", {"Name", "City"}, {"Name", "City"}, {false, false}},
        {"keyword needs quotes", {"order", "select", "total"}, {"'order'", "'select'", "total"}, {false, false, false}},
        {"duplicate gets its position", {"id", "id"}, {"id", "'id_1'"}, {false, true}},
        {"duplicate in any letter case", {"ID", "x", "Id"}, {"ID", "x", "'Id_2'"}, {false, false, true}},
        {"blank forces quotes, and the plain try left First behind",
         {"First Name", "First"},
         {"'First Name'", "'First_1'"},
         {false, true}},
        {"name already in single quotes", {"'x y'", "z"}, {"'x y'", "z"}, {false, false}},
        // SQLite takes first<Tab>name plainly as a column "first" of type "name": it must be quoted.
        {"a Tab forces quotes", {"first\tname", "city"}, {"'first\tname'", "city"}, {false, false}},
        {"blanks around a name are kept", {" Name", "Name "}, {"' Name'", "'Name '"}, {false, false}},
        {"names with other characters", {"N/A", "3D", "e-mail", "\xC3\xA9t\xC3\xA9"},
         {"'N/A'", "'3D'", "'e-mail'", QString::fromUtf8("\xC3\xA9t\xC3\xA9")}, {false, false, false, false}},
        {"empty list", {}, {}, {}},
    };
    for (const auto& c : cases) {
        ClassDataFile f;
        f.HeadersCured = {"stale"};
        f.HeadersExclude = {true, true, true, true, true, true};
        EXPECT_TRUE(f.subSqlColumnNameUsable(c.names)) << c.what;
        EXPECT_EQ(f.HeadersCured, c.cured) << c.what;
        EXPECT_EQ(f.HeadersExclude, c.exclude) << c.what;
    }
    EXPECT_TRUE(session.sqlLog.isEmpty());
    EXPECT_TRUE(host.sqlLogText.isEmpty());
}

TEST_F(ColumnNameTestTest, NameRefusedInEveryFormIsLogged) {
    session.sqlLog.append("earlier line");
    ClassDataFile f;
    EXPECT_FALSE(f.subSqlColumnNameUsable({"Name", "O'Brien", "City"}, &session.sqlLog));
    EXPECT_EQ(f.HeadersCured, QStringList{"Name"});
    EXPECT_EQ(f.HeadersExclude, (QList<bool>{false, false, false}));
    ASSERT_EQ(session.sqlLog.size(), 2);
    // SQLite's message for the last form tried, the suffixed one.
    EXPECT_EQ(session.sqlLog.lines()[1], "subSqlColumnNameUsable-1: unrecognized token: \"' VARCHAR\"");
    EXPECT_EQ(host.sqlLogText, "earlier line\r\nsubSqlColumnNameUsable-1: unrecognized token: \"' VARCHAR\"");
    EXPECT_TRUE(host.messages.isEmpty());

    // The next test starts afresh: nothing of the failed one is left to collide with.
    EXPECT_TRUE(f.subSqlColumnNameUsable({"Name", "City"}));
    EXPECT_EQ(f.HeadersCured, (QStringList{"Name", "City"}));
    EXPECT_EQ(f.HeadersExclude, (QList<bool>{false, false}));
    EXPECT_TRUE(f.subSqlColumnNameUsable({}));
    EXPECT_EQ(session.sqlLog.size(), 2);
}

TEST_F(ColumnNameTestTest, WorkingDatabaseIsNeverTouched) {
    SQLiteDatabase& db = workingDatabase();
    // The user's own table named like the scratch table, with a column a name will be tested as.
    db.execute("CREATE TABLE HEADERTEST (Name varchar)");
    db.execute("INSERT INTO HEADERTEST VALUES ('kept')");
    db.execute("CREATE TABLE sales (amount varchar)");
    ASSERT_FALSE(db.error());

    ClassDataFile f;
    EXPECT_TRUE(f.subSqlColumnNameUsable({"Name", "amount"}));
    EXPECT_EQ(f.HeadersCured, (QStringList{"Name", "amount"}));  // no clash with the user's table
    EXPECT_FALSE(f.subSqlColumnNameUsable({"x", "O'Brien"}));
    EXPECT_TRUE(f.subSqlColumnNameUsable({}));

    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(tables(db), (QStringList{"HEADERTEST", "sales"}));
    EXPECT_EQ(columns(db, "HEADERTEST"), QStringList{"Name"});
    auto rs = db.select("SELECT Name FROM HEADERTEST");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(0, 0), "kept");
}

TEST_F(ColumnNameTestTest, NoScratchTableInAFreshWorkingDatabase) {
    // Even an unconnected working database stays as it was.
    ModuleLoadData::CreateDbObject(session);
    ClassDataFile f;
    EXPECT_FALSE(f.subSqlColumnNameUsable({"O'Brien"}));
    EXPECT_FALSE(session.MyDataBase->isConnected());
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.connect());
    EXPECT_TRUE(tables(db).isEmpty());
}

TEST_F(ColumnNameTestTest, ANameNeverChainsASecondStatement) {
    // Without blanks the plain form is tried as it stands; if its second and third statements
    // ran, the scratch table would be gone and the next name could not be added.
    ClassDataFile f;
    const QString chained = "x/**/VARCHAR;DROP/**/TABLE/**/HEADERTEST;SELECT/**/1/**/AS/**/y";
    EXPECT_TRUE(f.subSqlColumnNameUsable({chained, "z"}));
    EXPECT_EQ(f.HeadersCured, (QStringList{"'" + chained + "'", "z"}));
    EXPECT_EQ(f.HeadersExclude, (QList<bool>{false, false}));
}

TEST_F(ColumnNameTestTest, HeaderLineWithStatementsLeavesTheUsersTablesAlone) {
    SQLiteDatabase& db = workingDatabase();
    db.execute("CREATE TABLE sales (amount varchar)");
    db.execute("INSERT INTO sales VALUES ('12')");
    ASSERT_FALSE(db.error());

    ClassDataFile f;
    f.FileLines = {"id\tx VARCHAR; DROP TABLE sales; SELECT 1 AS y", "1\t2", "3\t4"};
    f.AnalyseFile();
    EXPECT_EQ(f.DelimiterGuessed, "\t");
    EXPECT_TRUE(f.HasHeadersAtLineZero);
    EXPECT_EQ(f.HeadersCured, (QStringList{"id", "'x VARCHAR; DROP TABLE sales; SELECT 1 AS y'"}));

    EXPECT_EQ(tables(db), QStringList{"sales"});
    auto rs = db.select("SELECT amount FROM sales");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(0, 0), "12");
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(ColumnNameTestTest, AWideHeaderLetsTheWindowPaintBetweenNamesAndKeepsItsResult) {
    // 1,500 names take well over the ~50 ms after which the test yields; each yield comes between
    // two names, with the names before it already settled.
    QStringList names;
    for (int i = 0; i < 1500; ++i) names << (i % 500 == 7 ? QStringLiteral("dup") : QStringLiteral("c%1").arg(i));
    ClassDataFile plain;
    ASSERT_TRUE(plain.subSqlColumnNameUsable(names));

    ClassDataFile yielding;
    QList<qsizetype> settledAtYield;
    UiYield yield([&] { settledAtYield << yielding.HeadersCured.size(); });
    ASSERT_TRUE(yielding.subSqlColumnNameUsable(names, nullptr, &yield));
    EXPECT_EQ(yielding.HeadersCured, plain.HeadersCured);
    EXPECT_EQ(yielding.HeadersExclude, plain.HeadersExclude);
    EXPECT_EQ(plain.HeadersCured.count("'dup_507'"), 1);  // the repeated name took its suffixed form
    ASSERT_FALSE(settledAtYield.isEmpty());
    for (qsizetype settled : settledAtYield) {
        EXPECT_GT(settled, 0);
        EXPECT_LT(settled, names.size());
    }
}

TEST_F(ColumnNameTestTest, AHeaderOfAsManyNamesAsATableMayHaveColumnsIsUsable) {
    // SQLite's limit is 2,000 columns: a header of 2,000 names passes (the scratch table's own
    // first column must not take a place), one more is refused and logged. Plain names are
    // answered by one statement; names that need quotes are added one by one.
    for (const char* form : {"c%1", "c-%1"}) {
        SCOPED_TRACE(form);
        session.sqlLog.clear();
        QStringList names;
        for (int i = 0; i < 2000; ++i) names << QString::fromLatin1(form).arg(i);
        ClassDataFile widest;
        ASSERT_TRUE(widest.subSqlColumnNameUsable(names, &session.sqlLog));
        ASSERT_EQ(widest.HeadersCured.size(), 2000);
        EXPECT_EQ(widest.HeadersCured.last(), QString(form[1] == '-' ? "'c-1999'" : "c1999"));
        EXPECT_TRUE(session.sqlLog.isEmpty());
    }

    QStringList names;
    for (int i = 0; i <= 2000; ++i) names << QStringLiteral("c-%1").arg(i);
    ClassDataFile tooWide;
    EXPECT_FALSE(tooWide.subSqlColumnNameUsable(names, &session.sqlLog));
    EXPECT_EQ(tooWide.HeadersCured.size(), 2000);
    ASSERT_EQ(session.sqlLog.size(), 1);
    EXPECT_TRUE(session.sqlLog.lines()[0].contains(QStringLiteral("too many columns")))
        << session.sqlLog.lines()[0].toStdString();
}

}  // namespace
