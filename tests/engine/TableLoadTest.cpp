// The loading road's table statements for a file read as it is inserted (SqlTableLoad): the same
// table, log and messages as preparing the file's lines whole and inserting them (the reference
// road, support/ReferenceLoad), and one transaction that a refused row leaves open and an error
// undoes.

#include "engine/LineSplitter.h"
#include "engine/LoadRefused.h"
#include "engine/LoadPipeline.h"
#include "engine/QuotedRecords.h"
#include "engine/SqlNames.h"
#include "engine/TableStatements.h"
#include "support/EngineTest.h"
#include "support/ReferenceLoad.h"

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

using namespace ModuleFileProcess;

// The message a refused row adds after its own SQLite message, as the refusal test expects it word
// for word.
const QString kColumnsAdded = "Columns have probably been added recently. Delete ini for table and recreate.";

// One run of the engine with its own database, host and log.
struct Road {
    // CreateDbObject gives the session its working database; the log line written first lets each
    // test check that a load only adds lines after it.
    Road() {
        ModuleLoadData::CreateDbObject(session);
        session.sqlLog.append("earlier entry");
    }
    QList<QStringList> rows(const QString& sql) {
        QList<QStringList> out;
        auto rs = session.MyDataBase->select(sql);
        // A failed query gives one row holding the error, so a comparison fails with the reason
        // instead of matching two empty lists.
        if (!rs) return {{"error: " + session.MyDataBase->errorMessage()}};
        for (qint64 i = 0; i < rs->recordCount(); ++i) {
            QStringList row;
            for (int c = 0; c < rs->fieldCount(); ++c) row << rs->value(i, c);
            out << row;
        }
        return out;
    }
    QStringList tables() {
        QStringList names;
        // The names keep the order of tableList, which the name test relies on when it expects x
        // before t.
        for (RecordCursor rs(session.MyDataBase->tableList()); !rs.eof(); rs.moveNext()) names << rs.field("tableName");
        return names;
    }
    // The host is declared before the session because the session is built with its address, and
    // members are built in declaration order.
    ScriptHost host;
    Session session{&host};
};

// The record as the analysis or a settings file leaves it, before its lines are read.
using Settings = std::function<void(ClassDataFile&)>;

ClassDataFile settled(const Settings& settings) {
    ClassDataFile r;
    // The table name is set before the settings run, so a settings function, such as the name
    // tests' one, can still change it.
    r.TableNameChosen = "t";
    settings(r);
    return r;
}

// The file's lines read whole, joined and prepared, then inserted.
bool loadWhole(Road& road, const QString& path, const Settings& settings) {
    ClassDataFile r = settled(settings);
    r.FileLines = TextLines::readDataFile(path);
    // Quoted records that span lines are joined only when the record reads quoted records, using
    // the delimiter character that the guessed delimiter stands for.
    if (r.ReadsQuotedRecords()) QuotedRecords::join(r.FileLines, LineSplitter::delimiterOf(r.DelimiterGuessed));
    // The reference road's order is to prepare every line, drop the old table, create the new one,
    // then insert; the insert's result is the load's result.
    ReferenceLoad::PrepareLines(road.session, r);
    ReferenceLoad::SqlTableDrop(road.session, r);
    ReferenceLoad::SqlTableCreate(road.session, r);
    return ReferenceLoad::SqlTableInsertInto(road.session, r);
}

// The loading road: the head read, the rest of the file straight into the table.
bool loadStreamed(Road& road, const QString& path, const Settings& settings, bool replace = true) {
    ClassDataFile r = settled(settings);
    AnalysisWindow window;
    // The head stops where the analysis window says it has enough lines; the rest of the file is
    // left to SqlTableLoad.
    TextLines::FileHead head = TextLines::readHead(path, [&](const LineList& lines) { return window.enough(lines); });
    r.FileLines = std::move(head.lines);
    // The head's encoding, whether it is settled, and its stamp go to the row source, so the rest
    // of the file is read the same way and a file grown since the head is noticed, as the mid-way
    // error test shows.
    RowSource source{path, head.encoding, head.encodingSettled, head.stamp, {}};
    if (r.ReadsQuotedRecords()) {
        // The record delimiter is set only for quoted records, so the rest of the file is joined
        // like the head; otherwise it stays empty.
        source.recordDelimiter = LineSplitter::delimiterOf(r.DelimiterGuessed);
        QuotedRecords::join(r.FileLines, source.recordDelimiter);
    }
    // The refusal test passes replace as false, to load into a table it made beforehand.
    return SqlTableLoad(road.session, r, source, replace);
}

Settings delimited(const QString& delimiter, QList<bool> include, bool header = true) {
    return [=](ClassDataFile& r) {
        r.DelimiterGuessed = delimiter;
        // The field upper bound is the last field's index: {true, true} gives 1, meaning two
        // fields to a line.
        r.DelimiterGuessedFieldUbound = include.size() - 1;
        r.HasHeadersAtLineZero = header;
        r.HeadersInclude = include;
        // One cured name per include entry (c0, c1 and so on), so the column count matches the
        // include list.
        for (qsizetype i = 0; i < include.size(); ++i) r.HeadersCured << QString("c%1").arg(i);
    };
}

class TableLoadTest : public EngineTest {};

TEST_F(TableLoadTest, TheStreamedRoadLoadsWhatTheWholeFileRoadLoads) {
    QByteArray many("id,note\r\n");
    for (int i = 0; i < 120000; ++i) {
        // Every 997th row, row 0 among them, has a quoted field with a CRLF, a comma and
        // apostrophes inside it.
        many += QByteArray::number(i) + (i % 997 == 0 ? ",\"two\r\nlines, 'quoted'\"\r\n" : ",plain 'x'\r\n");
        // After rows 0, 50000 and 100000 comes a line with one field, a wrong line that both roads
        // must treat alike.
        if (i % 50000 == 0) many += "wrong\r\n";
    }
    // The last quote never closes, so the final record runs to the end of the file.
    many += "999,\"never closed\r\n1000,after";
    QByteArray wrongMany("a,b\n");
    // Every other line has one field, 2500 wrong lines in all.
    for (int i = 0; i < 2500; ++i) wrongMany += "1,2\nbad " + QByteArray::number(i) + "\n";
    QByteArray lateCp1252("name,city\n");
    for (int i = 0; i < 150000; ++i) lateCp1252 += "row" + QByteArray::number(i) + ",x\n";  // past the first chunk
    // High bytes appear only in these last two lines, far past the head.
    lateCp1252 += "caf\xE9,K\xF6ln\nlast,\x80\n";
    // A row the working database refuses (a value longer than it takes), with rows before it, a
    // quote in it and lines left out after it.
    QByteArray tooLong("name,note\n");
    // Five thousand good rows come before the refused one, so rows are pending when it is refused.
    for (int i = 0; i < 5000; ++i) tooLong += "row" + QByteArray::number(i) + ",x\n";
    tooLong += "O'Neil," + QByteArray(2000, 'v') + "\nwrong after it\nlast,y\n";
    // The database must be connected to have a handle; SQLite's length limit of 1000 makes it
    // refuse the 2000-character value.
    const auto lengthLimit = [](Road& road) {
        ASSERT_TRUE(road.session.MyDataBase->connect());
        sqlite3_limit(road.session.MyDataBase->handle(), SQLITE_LIMIT_LENGTH, 1000);
    };
    const auto oldTableAndLengthLimit = [&](Road& road) {
        lengthLimit(road);
        // An existing table t with one row, so the refused load is one that replaces a table.
        ASSERT_TRUE(road.session.MyDataBase->execute("CREATE TABLE t (old varchar)").ok());
        ASSERT_TRUE(road.session.MyDataBase->execute("INSERT INTO t VALUES ('old row')").ok());
    };
    QByteArray utf16("\xFF\xFE");
    // The bytes are UTF-16 little-endian after the FF FE mark: each character is written low byte
    // first, then high byte.
    for (QChar c : QStringLiteral("k\tv\r\nZo\u00eb\t\"a\r\nb\"\r\nx\ty"))
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));

    const struct {
        const char* what;
        QByteArray bytes;
        Settings settings;
        // By default a case changes nothing before the load and is expected to load.
        std::function<void(Road&)> before = [](Road&) {};  // the working database before the load
        bool loads = true;
    } cases[] = {
        {"quotes, escapes and a wrong line", "name,note\nO'Brien,\"a, b\"\nx,tab\t\\\\nnext\nbad line\n\"q\"\"q\",'' \n",
         delimited(",", {true, true})},
        {"Tab: share paths and a quoted break", "host\tpath\nnas\t\\\\nas01\\share\n\"multi\nline\"\tx\r\nlast\tno end",
         delimited("\t", {true, true})},
        {"blank-delimited, no join", "a b c\n1 2 3\nit's \"5 6\n7 8\n9 \"x y\"\n", delimited(" ", {true, true, true})},
        {"no header line: records are not joined", "1,\"a\nb\",2\n3,4,5\n", delimited(",", {true, true, true}, false)},
        {"excluded columns", "a,b,c\n1,2,3\n4,5,6\n", delimited(",", {true, false, true})},
        {"repeated headers and ignored lines", "Date,Time,a\n1,2,3\nDATE,TIME,A\n#note,x,y\n4,5,6\n#short\n",
         [](ClassDataFile& r) {
             delimited(",", {true, true, true})(r);
             // A header line known in lower case, a repeat of it in upper case, and lines starting
             // with "#": both roads must handle them alike.
             r.HeaderLineKnown = "date,time,a";
             r.IgnoreLinesBeginningWith = "#";
         }},
        {"fixed width with a header line", "ID NAME \n01 Ann  \n02 Bo\"b \n03 O'Ne\tl\n",
         [](ClassDataFile& r) {
             r.IsFixedWidth = true;
             r.HasHeadersAtLineZero = true;
             // Starts count from 1: column one is characters 1 to 2 and column two characters 4 to
             // 8, so "01 Ann  " gives "01" and "Ann  ".
             r.IsFixedDefineFieldsStarts = {1, 4};
             r.IsFixedDefineFieldsLengths = {2, 5};
             r.HeadersInclude = {true, true};
             r.HeadersCured = {"id", "name"};
         }},
        {"over a thousand wrong lines", wrongMany, delimited(",", {true, true})},
        {"many rows, quoted breaks over chunks, a quote never closed", many, delimited(",", {true, true})},
        {"Windows-1252 found past the head", lateCp1252, delimited(",", {true, true})},
        {"UTF-16", utf16, delimited("\t", {true, true})},
        {"header only", "a,b\n", delimited(",", {true, true})},
        {"a refused row in a new table", tooLong, delimited(",", {true, true}), lengthLimit, false},
        {"a refused row in a table that replaces another", tooLong, delimited(",", {true, true}),
         oldTableAndLengthLimit, false},
        {"a refused first row", "a,b\n" + QByteArray(2000, 'v') + ",1\n2,3\n", delimited(",", {true, true}), lengthLimit,
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case writes its own file, numbered by n, so no case reads another case's bytes.
        const QString path = writeFile(QStringLiteral("case%1.txt").arg(n++), c.bytes);
        // Two roads, each with its own database, host and log, so the streamed run is compared
        // with a reference run that shares nothing with it.
        Road whole, streamed;
        c.before(whole);
        // Both roads start from the same database state, with the same limit or old table.
        c.before(streamed);
        const bool wholeIn = loadWhole(whole, path, c.settings);
        const bool streamedIn = loadStreamed(streamed, path, c.settings);
        // The reference road must give the expected result, and the streamed road the same result
        // as the reference.
        EXPECT_EQ(wholeIn, c.loads) << c.what;
        EXPECT_EQ(streamedIn, wholeIn) << c.what;
        EXPECT_EQ(streamed.tables(), whole.tables()) << c.what;
        // Rows are compared only where the reference left a table t.
        if (whole.tables().contains("t")) {
            EXPECT_EQ(streamed.rows("SELECT * FROM t ORDER BY rowid"), whole.rows("SELECT * FROM t ORDER BY rowid")) << c.what;
        }
        EXPECT_EQ(streamed.session.sqlLog.lines(), whole.session.sqlLog.lines()) << c.what;
        EXPECT_EQ(streamed.host.messages, whole.host.messages) << c.what;
        // A refused row leaves a transaction open on the reference road, so the streamed road must
        // leave one open too.
        EXPECT_EQ(streamed.session.MyDataBase->inTransaction(), whole.session.MyDataBase->inTransaction()) << c.what;
        EXPECT_EQ(streamed.host.updateSQLinfoCount, whole.host.updateSQLinfoCount) << c.what;
        // The overview refresh and the log display must be asked for as many times on both roads.
        EXPECT_EQ(streamed.host.calls.count("sqlLog"), whole.host.calls.count("sqlLog")) << c.what;
    }
}

TEST_F(TableLoadTest, TheValuesAreStoredAsWritten) {
    Road road;
    // An apostrophe, a quoted field holding a comma and apostrophes, and a doubled apostrophe:
    // only the double quotes around the second name are removed.
    const QString path = writeFile("names.csv", "name,n\nO'Brien,1\n\"Doe, 'J'\",2\nit''s,3\n");
    ASSERT_TRUE(loadStreamed(road, path, delimited(",", {true, true})));
    EXPECT_EQ(road.rows("SELECT * FROM t ORDER BY rowid"),
              (QList<QStringList>{{"O'Brien", "1"}, {"Doe, 'J'", "2"}, {"it''s", "3"}}));
    // A load that succeeds leaves no transaction open.
    EXPECT_FALSE(road.session.MyDataBase->inTransaction());
}

TEST_F(TableLoadTest, ARefusedRowLeavesTheRowsBeforeItPendingAndTheRestOfTheFileLogged) {
    Road road;
    ASSERT_TRUE(road.session.MyDataBase->connect());
    // The CHECK makes SQLite refuse the row whose first field is "bad", which comes after 20000
    // good rows.
    ASSERT_TRUE(road.session.MyDataBase->execute("CREATE TABLE t (c0 varchar CHECK (c0 <> 'bad'), c1 varchar)").ok());
    QByteArray bytes("a,b\n");
    for (int i = 0; i < 20000; ++i) bytes += QByteArray::number(i) + ",x\n";
    bytes += "bad,O'Neil\n";
    for (int i = 0; i < 20000; ++i) bytes += "later,y\n";
    bytes += "wrong after the refused row\n";
    const QString path = writeFile("refused.csv", bytes);

    // Passing replace as false loads into the table made here, so its CHECK stays in force.
    EXPECT_FALSE(loadStreamed(road, path, delimited(",", {true, true}), false));
    // The message names the table, SQLite's reason and the insert, with the apostrophe of O'Neil
    // doubled; the columns message follows it.
    EXPECT_EQ(road.host.messages,
              (QStringList{"t - CHECK constraint failed: c0 <> 'bad' - SQL was: INSERT INTO t (c0,c1) VALUES ('bad','O''Neil')",
                           kColumnsAdded}));
    // A count of 20000 shows that no row after the refused one went in; the highest number shows
    // that the last row before it did.
    EXPECT_EQ(road.rows("SELECT count(*), max(CAST(c0 AS INTEGER)) FROM t"), (QList<QStringList>{{"20000", "19999"}}));
    EXPECT_TRUE(road.session.MyDataBase->inTransaction());  // no commit after a refusal
    // The rows after the refused one are not inserted; of the rest of the file, only the wrong
    // line is logged, after the Skipped line.
    EXPECT_EQ(road.session.sqlLog.lines(), (QStringList{"earlier entry", "Skipped - Columns <>", "wrong after the refused row"}));
    // A refused load does not ask the host to refresh its table overview.
    EXPECT_EQ(road.host.updateSQLinfoCount, 0);

    // The next load keeps those rows, even when it fails itself: here SQLite refuses its table
    // (the connection's authorizer denies making it; the list of tables is still read).
    sqlite3_set_authorizer(
        road.session.MyDataBase->handle(),
        [](void*, int action, const char* table, const char*, const char*, const char*) {
            // Only the creation of table w is denied, and every other action is allowed, so the
            // load can still read the list of tables.
            return action == SQLITE_CREATE_TABLE && table && std::string_view(table) == "w" ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    const QString wider = writeFile("wider.csv", "a,b,c\n1,2,3\n");
    // The second load throws LoadRefused.
    EXPECT_THROW(loadStreamed(road, wider,
                              [](ClassDataFile& r) {
                                  delimited(",", {true, true, true})(r);
                                  r.TableNameChosen = "w";
                              }),
                 LoadRefused);
    // The authorizer is removed so the checks below run without it.
    sqlite3_set_authorizer(road.session.MyDataBase->handle(), nullptr, nullptr);
    EXPECT_FALSE(road.session.MyDataBase->inTransaction());
    EXPECT_EQ(road.rows("SELECT count(*) FROM t"), (QList<QStringList>{{"20000"}}));
    EXPECT_EQ(road.tables(), QStringList{"t"});  // the failed table is undone
}

TEST_F(TableLoadTest, AnErrorMidWayUndoesTheTableAndItsRows) {
    Road road;
    // Settings that fit the file's head, and a file that grows once the head was read.
    QByteArray bytes("a,b\n");
    // There are 300000 rows, so much of the file is read after the head.
    for (int i = 0; i < 300000; ++i) bytes += "1,2\n";
    const QString path = writeFile("grows.csv", bytes);
    ClassDataFile r = settled(delimited(",", {true, true}));
    AnalysisWindow window;
    TextLines::FileHead head = TextLines::readHead(path, [&](const LineList& lines) { return window.enough(lines); });
    r.FileLines = head.lines;
    // A line is added after the head was read, so the file no longer matches the head's stamp.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("3,4\n");
    f.close();
    // The source is built by hand here, with "," as the record delimiter.
    const RowSource source{path, head.encoding, head.encodingSettled, head.stamp, ","};
    // The change surfaces as FileChangedError; afterwards no table, no open transaction, no new
    // log line and no message remain.
    EXPECT_THROW(SqlTableLoad(road.session, r, source, true), TextLines::FileChangedError);
    EXPECT_TRUE(road.tables().isEmpty());
    EXPECT_FALSE(road.session.MyDataBase->inTransaction());
    EXPECT_EQ(road.session.sqlLog.lines(), QStringList{"earlier entry"});
    EXPECT_TRUE(road.host.messages.isEmpty());

    // Settings that cannot be carried out: nothing changes, not even the table of that name.
    ASSERT_TRUE(road.session.MyDataBase->execute("CREATE TABLE t (old varchar)").ok());
    ClassDataFile fixed = settled([](ClassDataFile& x) {
        x.IsFixedWidth = true;
        x.IsFixedDefineFieldsStarts = {1, 2};
        // There are two starts but only one length, so column b has no length and the settings
        // cannot be carried out.
        x.IsFixedDefineFieldsLengths = {1};
        x.HeadersInclude = {true, true};
        x.HeadersCured = {"a", "b"};
    });
    fixed.FileLines = {"ab", "cd"};
    // LoadRefused comes before the table t made above is touched.
    EXPECT_THROW(SqlTableLoad(road.session, fixed, RowSource{path, TextLines::Encoding::Utf8, true, head.stamp, {}}, true),
                 LoadRefused);
    EXPECT_EQ(road.tables(), QStringList{"t"});
    EXPECT_TRUE(road.host.messages.isEmpty());
}

// Settings the rows cannot be written with: an include entry missing for a column or a field
// (refused before anything is done, with the reason), or a header line to leave out of a file
// without lines. The load stops, and the table it was to replace is as it was, with nothing beside
// it and no transaction left open.
TEST_F(TableLoadTest, SettingsOutOfRangeOfTheFileLeaveTheReplacedTableAsItWas) {
    const struct {
        const char* what;
        QByteArray bytes;
        Settings settings;
        QString refusal;  // empty: no reason the program can give
    } cases[] = {
        {"a column without an include entry", "a,b,c\n1,2,3\n",
         [](ClassDataFile& r) {
             delimited(",", {true, true, true})(r);
             // With this entry removed there are three names, two include entries and three
             // fields: the mismatch the refusal text spells out.
             r.HeadersInclude.removeLast();
         },
         "its settings do not agree with each other: 3 column names, 2 include entries and 3 fields to a line"},
        {"rows with more fields than include entries", "a,b,c\n1,2,3\n4,5,6\n",
         [](ClassDataFile& r) {
             delimited(",", {true, true})(r);
             // An upper bound of 2 means three fields to a line, against two names and two include
             // entries.
             r.DelimiterGuessedFieldUbound = 2;
         },
         "its settings do not agree with each other: 2 column names, 2 include entries and 3 fields to a line"},
        {"a fixed-width header line to leave out of an empty file", "",
         [](ClassDataFile& r) {
             // An empty file cannot supply the header line to leave out; this case expects
             // std::out_of_range, not LoadRefused.
             r.IsFixedWidth = true;
             r.HasHeadersAtLineZero = true;
             r.IsFixedDefineFieldsStarts = {1, 3};
             r.IsFixedDefineFieldsLengths = {2, 2};
             r.HeadersInclude = {true, true};
             r.HeadersCured = {"id", "name"};
         },
         {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        Road road;
        SQLiteDatabase& db = *road.session.MyDataBase;
        ASSERT_TRUE(db.connect());
        ASSERT_TRUE(db.execute("CREATE TABLE t (old varchar)").ok());
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES ('kept')").ok());
        const QString path = writeFile(QStringLiteral("range%1.csv").arg(n++), c.bytes);
        if (c.refusal.isEmpty()) {
            EXPECT_THROW(loadStreamed(road, path, c.settings), std::out_of_range) << c.what;
        } else {
            // A load that returns instead of throwing fails the case; a refusal's reason must
            // match word for word.
            try {
                loadStreamed(road, path, c.settings);
                ADD_FAILURE() << c.what << ": loaded";
            } catch (const LoadRefused& refused) {
                EXPECT_EQ(refused.reason(), c.refusal) << c.what;
            }
        }
        // Whatever the failure, the old table keeps its row, nothing is added beside it, no
        // transaction stays open, and the log and host are untouched.
        EXPECT_EQ(road.tables(), QStringList{"t"}) << c.what;
        EXPECT_EQ(road.rows("SELECT * FROM t"), QList<QStringList>{{"kept"}}) << c.what;
        EXPECT_FALSE(db.inTransaction()) << c.what;
        EXPECT_TRUE(road.host.messages.isEmpty()) << c.what;
        EXPECT_EQ(road.session.sqlLog.lines(), QStringList{"earlier entry"}) << c.what;
        EXPECT_EQ(road.host.updateSQLinfoCount, 0) << c.what;
    }

    // Without a working database there is nothing to load into.
    Road none;
    // Without a working database the load throws std::runtime_error and sends the host no message.
    none.session.MyDataBase.reset();
    EXPECT_THROW(loadStreamed(none, writeFile("none.csv", "a\n1\n"), delimited(",", {true})), std::runtime_error);
    EXPECT_TRUE(none.host.messages.isEmpty());
}

// Names with which no insert can be written (a column its insert cannot name, no column at all, a
// table name that would chain a statement) are refused before anything changes, the reason in
// plain words; the same names written as the column-name test writes them load.
TEST_F(TableLoadTest, NamesNoInsertCanBeWrittenWithAreRefusedBeforeAnythingChanges) {
    // Each case gives the table name, the cured column names, the include list and the exact
    // reason expected.
    const struct {
        const char* what;
        QString table;
        QStringList names;
        QList<bool> include;
        QString reason;
    } refused[] = {
        // SQLite would take the empty name's "varchar" for the column's name.
        {"an empty column name", "t", {"Ao", "Ciudad", ""}, {true, true, true},
         "the column name \"\" cannot be used (near \")\": syntax error): please rename the column or leave it out"},
        // Read as a column "first" of the type "name varchar".
        {"a column name with a Tab, unquoted", "t", {"id", "first\tname"}, {true, true},
         "the column name \"first\tname\" cannot be used (near \"name\": syntax error): please rename the column or "
         "leave it out"},
        {"a column name with a blank, unquoted", "t", {"id", "first name"}, {true, true},
         "the column name \"first name\" cannot be used (near \"name\": syntax error): please rename the column or "
         "leave it out"},
        {"no column included", "t", {"a", "b"}, {false, false},
         "no column is included: please include at least one column"},
        {"a table name chaining a statement", "t (a varchar); DROP TABLE x; --", {"a"}, {true},
         "the table name \"t (a varchar); DROP TABLE x; --\" cannot be used (only one SQL statement may be run at a "
         "time): please choose another name"},
    };
    for (const auto& c : refused) {
        Road road;
        SQLiteDatabase& db = *road.session.MyDataBase;
        ASSERT_TRUE(db.connect());
        ASSERT_TRUE(db.execute("CREATE TABLE t (old varchar)").ok());
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES ('kept')").ok());
        // Table x is there so that a chained DROP TABLE x would show: the tables must still be t
        // and x afterwards.
        ASSERT_TRUE(db.execute("CREATE TABLE x (a varchar)").ok());
        // One header line and one value line with as many fields as names; the cured names set
        // below take the place of the header's.
        const QString path = writeFile("names.csv", (QStringList(c.names.size(), "h").join(",") + "\n" +
                                                     QStringList(c.names.size(), "v").join(",") + "\n").toUtf8());
        // The reason stays empty when no LoadRefused is thrown, so a load that goes ahead fails
        // the comparison below.
        QString reason;
        try {
            loadStreamed(road, path, [&](ClassDataFile& r) {
                delimited(",", c.include)(r);
                r.HeadersCured = c.names;
                r.TableNameChosen = c.table;
            });
        } catch (const LoadRefused& e) {
            reason = e.reason();
        }
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(road.tables(), (QStringList{"t", "x"})) << c.what;
        EXPECT_EQ(road.rows("SELECT * FROM t"), QList<QStringList>{{"kept"}}) << c.what;
        EXPECT_FALSE(db.inTransaction()) << c.what;
        EXPECT_TRUE(road.host.messages.isEmpty()) << c.what << ": " << road.host.messages.join("|").toStdString();
    }

    // Names in apostrophes load, and the table stores them without the apostrophes.
    const struct {
        const char* what;
        QStringList names;
        QStringList stored;  // the column names as the table has them
    } loaded[] = {
        {"quoted names with a Tab", {"id", "'first\tname'", "field_name2"}, {"id", "first\tname", "field_name2"}},
        {"a quoted name holding statements", {"'x VARCHAR; DROP TABLE x; SELECT 1 AS y'", "b"},
         {"x VARCHAR; DROP TABLE x; SELECT 1 AS y", "b"}},
    };
    for (const auto& c : loaded) {
        Road road;
        ASSERT_TRUE(road.session.MyDataBase->connect());
        // Table x is made again, so a statement inside a quoted name that ran would drop it.
        ASSERT_TRUE(road.session.MyDataBase->execute("CREATE TABLE x (a varchar)").ok());
        QStringList values;
        for (qsizetype i = 0; i < c.names.size(); ++i) values << QStringLiteral("v%1").arg(i);
        const QString path = writeFile("loaded.csv", (QStringList(c.names.size(), "h").join(",") + "\n" +
                                                      values.join(",") + "\n").toUtf8());
        EXPECT_TRUE(loadStreamed(road, path, [&](ClassDataFile& r) {
            delimited(",", QList<bool>(c.names.size(), true))(r);
            r.HeadersCured = c.names;
        })) << c.what;
        EXPECT_TRUE(road.host.messages.isEmpty()) << c.what;
        // x was made first; t follows it, and x still exists.
        EXPECT_EQ(road.tables(), (QStringList{"x", "t"})) << c.what;
        QList<QStringList> columns;
        for (const QString& name : c.stored) columns << QStringList{name};
        EXPECT_EQ(road.rows("SELECT name FROM pragma_table_info('t')"), columns) << c.what;
        // The table holds one row: v0, v1 and so on, one value per column.
        EXPECT_EQ(road.rows("SELECT * FROM t"), QList<QStringList>{values}) << c.what;
    }
}

}  // namespace
