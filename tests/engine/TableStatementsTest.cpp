// The whole-file road the loading road is compared with (support/ReferenceLoad): the table,
// rows, log, messages and transaction it leaves are what TableLoadTest expects of the program's
// streamed road, so they are pinned here. The program's own road for these cases is tested in
// TableLoadTest, ReplaceTableTest and LoadQueueTest.

#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "support/ReferenceLoad.h"

#include <stdexcept>

namespace {

using namespace ReferenceLoad;

// Fixed text the insertion shows after a refused row; RefusedRowInTheMiddle and NoColumnIncluded
// compare it exactly as the last message, so its wording cannot change without them.
const QString kColumnsAdded = "Columns have probably been added recently. Delete ini for table and recreate.";

// Each test starts from the session EngineTest sets up. db is a raw pointer into
// session.MyDataBase and is valid only while the session still owns that object;
// WithoutAWorkingDatabase resets it and does not use db afterwards.
class TableStatementsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The database object has to exist before the next line takes its address.
        ModuleLoadData::CreateDbObject(session);
        db = session.MyDataBase.get();
    }

    // Fills only the fields the table statements read. DelimiterGuessedFieldUbound is the last
    // field index the include flags cover, so four flags give 3, and a line must split into four
    // fields to fit. The lines are moved in.
    static ClassDataFile record(const QString& table, const QStringList& names, const QList<bool>& include,
                                LineList lines, const QString& delimiter = ",") {
        ClassDataFile r;
        r.TableNameChosen = table;
        r.HeadersCured = names;
        r.HeadersInclude = include;
        r.DelimiterGuessed = delimiter;
        r.DelimiterGuessedFieldUbound = include.size() - 1;
        r.FileLines = std::move(lines);
        return r;
    }

    // Sets up tables and rows with plain SQL, outside the statements under test; ASSERT ends the
    // test at once, with the database's message, when the connection or the statement fails.
    void run(const QString& sql) {
        ASSERT_TRUE(db->connect());
        db->execute(sql);
        ASSERT_FALSE(db->error()) << db->errorMessage().toStdString();
    }

    // Returns every value as text, row by row and column by column, so results compare against
    // string lists. A failed select records a test failure and returns an empty list, so the
    // caller's comparison also fails instead of reading a null result.
    QList<QStringList> rows(const QString& sql) {
        QList<QStringList> out;
        auto rs = db->select(sql);
        if (!rs) {
            ADD_FAILURE() << sql.toStdString() << ": " << db->errorMessage().toStdString();
            return out;
        }
        for (qint64 i = 0; i < rs->recordCount(); ++i) {
            QStringList row;
            for (int c = 0; c < rs->fieldCount(); ++c) row << rs->value(i, c);
            out << row;
        }
        return out;
    }

    // Lists table names in the order tableList gives them; tests compare whole lists, so that
    // order is part of what they pin.
    QStringList tables() {
        QStringList names;
        for (RecordCursor rs(db->tableList()); !rs.eof(); rs.moveNext()) names << rs.field("tableName");
        return names;
    }

    // Reads the CREATE text SQLite stored for the table, or an empty string when no single row
    // matches.
    QString createStatement(const QString& table) {
        auto rs = db->select("SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
        return rs && rs->recordCount() == 1 ? rs->value(0, 0) : QString();
    }

    // Runs the three statements in the order a load uses, drop, create, insert, and checks only
    // the insertion's result, which is true unless told otherwise.
    void load(const ClassDataFile& r, bool expected = true) {
        SqlTableDrop(session, r);
        SqlTableCreate(session, r);
        EXPECT_EQ(SqlTableInsertInto(session, r), expected);
    }

    SQLiteDatabase* db = nullptr;
};

// The excluded "secret" column is missing both from the CREATE text and from each stored row, and
// the other columns keep their file order. A successful insertion commits, updates the SQL info
// once and hands the log to the host.
TEST_F(TableStatementsTest, IncludedColumnsOnlyInColumnOrder) {
    ClassDataFile r = record("customers", {"id", "secret", "name", "city"}, {true, false, true, true},
                             {"7,x,Smith,Oslo", "8,y,Jones,Rome"});
    load(r);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(createStatement("customers"), "CREATE TABLE customers (id varchar ,name varchar ,city varchar)");
    EXPECT_EQ(rows("SELECT * FROM customers ORDER BY rowid"),
              (QList<QStringList>{{"7", "Smith", "Oslo"}, {"8", "Jones", "Rome"}}));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(host.updateSQLinfoCount, 1);
    EXPECT_TRUE(host.calls.contains("sqlLog"));
}

TEST_F(TableStatementsTest, StoredValuesAreThoseOfTheQuotedLiterals) {
    struct Case {
        std::string line;
        QString a;
        QString b;
    };
    const Case cases[] = {
        {"\"Smith, John\",x", "Smith, John", "x"},   // the delimiter inside double quotes
        {"O''Brien,5", "O'Brien", "5"},               // a quote the preparation doubled
        {"O'Brien,5", "O'Brien", "5"},                // a quote that was never doubled
        {"'''',''", "''", "'"},
        {"  padded  , b ", "  padded  ", " b "},      // blanks are kept
        {"\"say \"\"hi\"\"\",", "say \"hi\"", ""},
        {"ÄÖÜ,€", "ÄÖÜ", "€"},
    };
    // One file line per case, in order, so row i of the table answers case i.
    LineList lines;
    for (const Case& c : cases) lines.push_back(c.line);
    load(record("t", {"a", "b"}, {true, true}, lines));
    const auto got = rows("SELECT a, b FROM t ORDER BY rowid");
    // ASSERT before indexing, so a short result stops the test instead of reading past the end of
    // got.
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(got[i], (QStringList{cases[i].a, cases[i].b})) << cases[i].line;
    // An empty field is stored as empty text, never as NULL.
    EXPECT_EQ(rows("SELECT count(*) FROM t WHERE typeof(a) <> 'text' OR typeof(b) <> 'text'"),
              (QList<QStringList>{{"0"}}));
    // No message: every quoting case is stored without a refused statement.
    EXPECT_TRUE(host.messages.isEmpty());
}

// PrepareLines runs before the statements, as in a load. The header at line zero is dropped, and
// each line that does not split into two fields is logged and left out, so the insertion sees only
// fitting lines. The log joins its lines with CR LF.
TEST_F(TableStatementsTest, PreparedFileLoadsWithOneQuoteAndLogsSkippedLines) {
    ClassDataFile r = record("people", {"name", "n"}, {true, true},
                             {"name,n", "O'Brien,5", "\"Doe, Jane\",6", "broken", "x,y,z"});
    r.HasHeadersAtLineZero = true;
    PrepareLines(session, r);
    load(r);
    EXPECT_EQ(rows("SELECT name, n FROM people ORDER BY rowid"),
              (QList<QStringList>{{"O'Brien", "5"}, {"Doe, Jane", "6"}}));
    EXPECT_EQ(host.sqlLogText, "Skipped - Columns <>\r\nbroken\r\nSkipped - Columns <>\r\nx,y,z");
}

TEST_F(TableStatementsTest, WrongFieldCountAtInsertionIsSkippedAndLogged) {
    // An entry already in the log stays, because the insertion appends to the log rather than
    // starting a new one.
    session.sqlLog.append("before");
    // Two of the four lines miss the three-field count, one short and one long. Each adds a
    // heading line and the line itself to the log, and the fitting rows keep their order.
    ClassDataFile r = record("t", {"a", "b", "c"}, {true, true, true}, {"1,2,3", "1,2", "4,5,6", "1,2,3,4"});
    load(r);
    EXPECT_EQ(rows("SELECT * FROM t ORDER BY rowid"), (QList<QStringList>{{"1", "2", "3"}, {"4", "5", "6"}}));
    EXPECT_EQ(session.sqlLog.lines(),
              (QStringList{"before", "Skipped - Columns <>", "1,2", "Skipped - Columns <>", "1,2,3,4"}));
    EXPECT_EQ(host.sqlLogText, session.sqlLog.lines().join("\r\n"));
    EXPECT_TRUE(host.messages.isEmpty());
}

// 1003 one-field lines against two columns. Each of the first 1000 adds two log lines, 2000 in
// all; the last three are only counted, giving a heading at index 2000 and the count at 2001, so
// the log has 2002 lines. The closing fitting line is still stored.
TEST_F(TableStatementsTest, InsertionLogsTheFirst1000WrongLinesAndCountsTheRest) {
    LineList lines;
    for (int i = 0; i < 1003; ++i) lines.push_back("only" + std::to_string(i));
    lines.push_back("1,2");
    load(record("t", {"a", "b"}, {true, true}, lines));
    EXPECT_EQ(rows("SELECT * FROM t"), (QList<QStringList>{{"1", "2"}}));
    const QStringList& log = session.sqlLog.lines();
    ASSERT_EQ(log.size(), 2002);
    EXPECT_EQ(log[0], "Skipped - Columns <>");
    EXPECT_EQ(log[1], "only0");
    // log[1999] holds the thousandth skipped line, the last one logged in full.
    EXPECT_EQ(log[1999], "only999");
    EXPECT_EQ(log[2000], "Skipped - Columns <>");
    EXPECT_EQ(log[2001], "3 further lines skipped");
}

// In each case the creation's own statement does not fail, but the INSERT its columns would need
// does. Creation reports that INSERT, leaves no table t and no open transaction, and the later
// insertion is refused.
TEST_F(TableStatementsTest, NoTableIsMadeWithAColumnItsInsertCannotName) {
    const struct {
        const char* what;
        QStringList names;
    } cases[] = {
        // SQLite takes the empty name's "varchar" for the column's name.
        {"an empty name", {"Ao", "Ciudad", ""}},
        // Read as a column "first" of type "name varchar".
        {"a name with a Tab, unquoted", {"id", "first\tname"}},
        {"a name with a blank, unquoted", {"id", "first name"}},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        // A table t exists beforehand in every case, so the drop's replacing message is always the
        // first of the two.
        run("CREATE TABLE t (old varchar)");
        // One line of "v" values per column, e.g. three names give "v,v,v", so the line fits the
        // field count and only the names can make the insertion fail.
        ClassDataFile r = record("t", c.names, QList<bool>(c.names.size(), true),
                                 {QStringList(c.names.size(), "v").join(",").toStdString()});
        SqlTableDrop(session, r);
        SqlTableCreate(session, r);
        EXPECT_FALSE(tables().contains("t")) << c.what;
        ASSERT_EQ(host.messages.size(), 2) << c.what;
        EXPECT_EQ(host.messages[0], "Replacing existing Table: t");
        EXPECT_TRUE(host.messages[1].startsWith("t - ")) << host.messages[1].toStdString();
        EXPECT_TRUE(host.messages[1].contains(" - SQL was: INSERT INTO t (")) << host.messages[1].toStdString();
        EXPECT_FALSE(db->inTransaction()) << c.what;
        EXPECT_FALSE(SqlTableInsertInto(session, r)) << c.what;
        db->commit();  // a refused insertion leaves its transaction open
    }
    // The same names in the forms the column-name test gives load.
    host.messages.clear();
    // Quoted in single quotes, the name with a Tab becomes one column, and its stored name has no
    // quotes.
    load(record("t", {"id", "'first\tname'", "field_name2"}, {true, true, true}, {"1,Ann,x"}));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(rows("SELECT name FROM pragma_table_info('t')"),
              (QList<QStringList>{{"id"}, {"first\tname"}, {"field_name2"}}));
    EXPECT_EQ(rows("SELECT * FROM t"), (QList<QStringList>{{"1", "Ann", "x"}}));
}

// An empty file, and lines of one and of three fields, fit no two-column table. No INSERT runs,
// the table stays empty and the insertion returns true.
TEST_F(TableStatementsTest, NoFittingLineGivesAnEmptyTableAndTrue) {
    for (const LineList& lines : {LineList{}, LineList{"1", "1,2,3"}}) {
        // Messages are cleared on each pass, so the final check sees only the second pass, where
        // the t left by the first pass is replaced.
        host.messages.clear();
        load(record("t", {"a", "b"}, {true, true}, lines));
        EXPECT_TRUE(rows("SELECT * FROM t").isEmpty());
        EXPECT_EQ(tables(), QStringList{"t"});
    }
    EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: t"});
}

// The table comes from run, with a CHECK, and the insertion is called on its own, so the
// constraint stays in force. The third row is refused; the two before it are stored and the fourth
// is never tried. The message repeats the statement as sent, with the quote doubled, and neither
// the SQL info nor the log reaches the host.
TEST_F(TableStatementsTest, RefusedRowInTheMiddle) {
    run("CREATE TABLE t (a varchar CHECK (a <> 'bad'), b varchar)");
    ClassDataFile r = record("t", {"a", "b"}, {true, true}, {"1,x", "2,y", "bad,O''Neil", "4,w"});
    EXPECT_FALSE(SqlTableInsertInto(session, r));
    EXPECT_EQ(rows("SELECT * FROM t ORDER BY rowid"), (QList<QStringList>{{"1", "x"}, {"2", "y"}}));
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.messages[0],
              "t - CHECK constraint failed: a <> 'bad' - SQL was: INSERT INTO t (a,b) VALUES ('bad','O''Neil')");
    EXPECT_EQ(host.messages[1], kColumnsAdded);
    EXPECT_EQ(host.updateSQLinfoCount, 0);
    EXPECT_FALSE(host.calls.contains("sqlLog"));
    // No commit: the rows before the refused one wait in the open transaction, which the next
    // table statement's commit ends.
    EXPECT_TRUE(db->inTransaction());
    host.messages.clear();
    load(record("other", {"c"}, {true}, {"z"}));
    EXPECT_FALSE(db->inTransaction());
    // The earlier failure adds nothing to this load's messages.
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(rows("SELECT count(*) FROM t"), (QList<QStringList>{{"2"}}));
    EXPECT_EQ(rows("SELECT c FROM other"), (QList<QStringList>{{"z"}}));
}

// The existing table is found whatever its letter case. The message names it as stored, Sales,
// while the DROP uses the chosen spelling, which SQLite matches regardless of case. The new table
// keeps the spelling SALES and is still found as sales.
TEST_F(TableStatementsTest, NameExistingInAnotherLetterCaseIsReplaced) {
    run("CREATE TABLE Sales (old varchar)");
    run("INSERT INTO Sales VALUES ('gone')");
    run("CREATE TABLE keep (k varchar)");
    const ClassDataFile r = record("SALES", {"a"}, {true}, {"new"});
    SqlTableDrop(session, r);
    EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: Sales"});
    // errorStatement holds the last statement the database recorded, which here is the DROP.
    EXPECT_EQ(db->errorStatement(), "DROP TABLE SALES");
    EXPECT_EQ(tables(), QStringList{"keep"});
    SqlTableCreate(session, r);
    EXPECT_TRUE(SqlTableInsertInto(session, r));
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_EQ(tables(), (QStringList{"keep", "SALES"}));
    EXPECT_EQ(rows("SELECT * FROM sales"), (QList<QStringList>{{"new"}}));
}

// A chosen name with a blank goes into the DROP unquoted, and SQLite refuses it as a syntax error.
// The host is shown that error, the table stays, and no transaction is left open.
TEST_F(TableStatementsTest, FailedDropShowsTheMessageAndCommits) {
    run("CREATE TABLE \"my table\" (a varchar)");
    ClassDataFile r = record("my table", {"a"}, {true}, {});
    SqlTableDrop(session, r);
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.messages[0], "Replacing existing Table: my table");
    EXPECT_EQ(host.messages[1], db->errorMessage());
    EXPECT_TRUE(host.messages[1].contains("syntax error"));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(tables(), QStringList{"my table"});
}

// With no column included, the CREATE has empty parentheses and fails, so no table exists
// afterwards.
TEST_F(TableStatementsTest, NoColumnIncluded) {
    // With a fitting line, the creation's message and then the refused first row.
    load(record("t", {"a", "b"}, {false, false}, {"1,2", "3,4"}), false);
    ASSERT_EQ(host.messages.size(), 3);
    EXPECT_EQ(host.messages[0], "near \")\": syntax error");
    EXPECT_EQ(host.messages[1], "t - near \")\": syntax error - SQL was: INSERT INTO t () VALUES ()");
    EXPECT_EQ(host.messages[2], kColumnsAdded);
    EXPECT_TRUE(tables().isEmpty());

    // Without one, only the creation's message, and the insertion reports success.
    host.messages.clear();
    // Ends the transaction the refused insertion left open before loading again.
    db->commit();
    // A single-field line does not fit the two fields the flags cover, so no INSERT is tried and
    // the insertion returns true.
    load(record("t", {"a", "b"}, {false, false}, {"1"}));
    EXPECT_EQ(host.messages, QStringList{"near \")\": syntax error"});
    EXPECT_TRUE(tables().isEmpty());
}

// A chosen table name that carries a second statement makes the load fail without dropping x. A
// header quoted in single quotes becomes one column name, semicolons included, and sales keeps its
// row.
TEST_F(TableStatementsTest, ChosenNamesCannotChainAStatement) {
    run("CREATE TABLE x (a varchar)");
    run("CREATE TABLE sales (a varchar)");
    run("INSERT INTO sales VALUES ('kept')");

    ClassDataFile byTable = record("t (a varchar); DROP TABLE x; --", {"a"}, {true}, {"1"});
    load(byTable, false);
    EXPECT_EQ(tables(), (QStringList{"x", "sales"}));
    // Closes the transaction the refused insertion left open.
    db->commit();

    const QString header = "'x VARCHAR; DROP TABLE sales; SELECT 1 AS y'";
    ClassDataFile byHeader = record("h", {header, "b"}, {true, true}, {"v1,v2"});
    host.messages.clear();
    load(byHeader);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(tables(), (QStringList{"x", "sales", "h"}));
    EXPECT_EQ(rows("SELECT name FROM pragma_table_info('h')"),
              (QList<QStringList>{{"x VARCHAR; DROP TABLE sales; SELECT 1 AS y"}, {"b"}}));
    EXPECT_EQ(rows("SELECT * FROM h"), (QList<QStringList>{{"v1", "v2"}}));
    EXPECT_EQ(rows("SELECT * FROM sales"), (QList<QStringList>{{"kept"}}));
}

// Include flags are looked up by index for each name and each field, and an index past the last
// flag throws std::out_of_range.
TEST_F(TableStatementsTest, MissingIncludeEntriesThrow) {
    // Fewer include flags than names: creation and insertion stop before any statement.
    ClassDataFile fewerFlags = record("t", {"a", "b", "c"}, {true, true}, {"1,2"});
    EXPECT_THROW(SqlTableCreate(session, fewerFlags), std::out_of_range);
    EXPECT_THROW(SqlTableInsertInto(session, fewerFlags), std::out_of_range);
    EXPECT_TRUE(tables().isEmpty());

    // Lines with more fields than include flags.
    ClassDataFile widerLines = record("w", {"a", "b"}, {true, true}, {"1,2,3"});
    // Raises the field count to three, so the line fits and the insertion reaches the include
    // lookup for its third field.
    widerLines.DelimiterGuessedFieldUbound = 2;
    SqlTableCreate(session, widerLines);
    EXPECT_THROW(SqlTableInsertInto(session, widerLines), std::out_of_range);
    EXPECT_TRUE(rows("SELECT * FROM w").isEmpty());
}

// Creation and insertion throw rather than report, so no message reaches the host.
TEST_F(TableStatementsTest, WithoutAWorkingDatabase) {
    session.MyDataBase.reset();
    ClassDataFile r = record("t", {"a"}, {true}, {"1"});
    SqlTableDrop(session, r);  // nothing to drop from: ends quietly
    EXPECT_THROW(SqlTableCreate(session, r), std::exception);
    EXPECT_THROW(SqlTableInsertInto(session, r), std::exception);
    EXPECT_TRUE(host.messages.isEmpty());
}

// A later file reuses the chosen table and include flags and is only inserted, with no drop and no
// create. Its rows are appended after the first file's row and committed, and column b stays
// excluded.
TEST_F(TableStatementsTest, LaterFileOfABatchAddsRowsToTheSameTable) {
    ClassDataFile first = record("t", {"a", "b"}, {true, false}, {"1,x"});
    load(first);
    ClassDataFile second = first;
    second.FileLines = {"2,y", "3,z"};
    EXPECT_TRUE(SqlTableInsertInto(session, second));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(rows("SELECT a FROM t ORDER BY rowid"), (QList<QStringList>{{"1"}, {"2"}, {"3"}}));
}

}  // namespace
