// The loading road's table statements for a file read as it is inserted (SqlTableLoad): the same
// table, log and messages as preparing the file's lines whole and inserting them (PrepareLines,
// SqlTableDrop, SqlTableCreate, SqlTableInsertInto), and one transaction that a refused row leaves
// open and an error undoes.

#include "engine/LinePreparation.h"
#include "engine/LineSplitter.h"
#include "engine/LoadRefused.h"
#include "engine/LoadPipeline.h"
#include "engine/QuotedRecords.h"
#include "engine/SqlNames.h"
#include "engine/TableStatements.h"
#include "support/EngineTest.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using namespace ModuleFileProcess;

const QString kColumnsAdded = "Columns have probably been added recently. Delete ini for table and recreate.";

// One run of the engine with its own database, host and log.
struct Road {
    Road() {
        ModuleLoadData::CreateDbObject(session);
        session.sqlLog.append("earlier entry");
    }
    QList<QStringList> rows(const QString& sql) {
        QList<QStringList> out;
        auto rs = session.MyDataBase->select(sql);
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
        for (RecordCursor rs(session.MyDataBase->tableList()); !rs.eof(); rs.moveNext()) names << rs.field("tableName");
        return names;
    }
    ScriptHost host;
    Session session{&host};
};

// The record as the analysis or a settings file leaves it, before its lines are read.
using Settings = std::function<void(ClassDataFile&)>;

ClassDataFile settled(const Settings& settings) {
    ClassDataFile r;
    r.TableNameChosen = "t";
    settings(r);
    return r;
}

// The file's lines read whole, joined and prepared, then inserted.
bool loadWhole(Road& road, const QString& path, const Settings& settings) {
    ClassDataFile r = settled(settings);
    r.FileLines = TextLines::readDataFile(path);
    if (r.ReadsQuotedRecords()) QuotedRecords::join(r.FileLines, LineSplitter::delimiterOf(r.DelimiterGuessed));
    PrepareLines(road.session, r);
    SqlTableDrop(road.session, r);
    SqlTableCreate(road.session, r);
    return SqlTableInsertInto(road.session, r);
}

// The loading road: the head read, the rest of the file straight into the table.
bool loadStreamed(Road& road, const QString& path, const Settings& settings, bool replace = true) {
    ClassDataFile r = settled(settings);
    AnalysisWindow window;
    TextLines::FileHead head = TextLines::readHead(path, [&](const LineList& lines) { return window.enough(lines); });
    r.FileLines = std::move(head.lines);
    RowSource source{path, head.encoding, head.encodingSettled, head.stamp, {}};
    if (r.ReadsQuotedRecords()) {
        source.recordDelimiter = LineSplitter::delimiterOf(r.DelimiterGuessed);
        QuotedRecords::join(r.FileLines, source.recordDelimiter);
    }
    return SqlTableLoad(road.session, r, source, replace);
}

Settings delimited(const QString& delimiter, QList<bool> include, bool header = true) {
    return [=](ClassDataFile& r) {
        r.DelimiterGuessed = delimiter;
        r.DelimiterGuessedFieldUbound = include.size() - 1;
        r.HasHeadersAtLineZero = header;
        r.HeadersInclude = include;
        for (qsizetype i = 0; i < include.size(); ++i) r.HeadersCured << QString("c%1").arg(i);
    };
}

class TableLoadTest : public EngineTest {};

TEST_F(TableLoadTest, TheStreamedRoadLoadsWhatTheWholeFileRoadLoads) {
    QByteArray many("id,note\r\n");
    for (int i = 0; i < 120000; ++i) {
        many += QByteArray::number(i) + (i % 997 == 0 ? ",\"two\r\nlines, 'quoted'\"\r\n" : ",plain 'x'\r\n");
        if (i % 50000 == 0) many += "wrong\r\n";
    }
    many += "999,\"never closed\r\n1000,after";
    QByteArray wrongMany("a,b\n");
    for (int i = 0; i < 2500; ++i) wrongMany += "1,2\nbad " + QByteArray::number(i) + "\n";
    QByteArray lateCp1252("name,city\n");
    for (int i = 0; i < 150000; ++i) lateCp1252 += "row" + QByteArray::number(i) + ",x\n";  // past the first chunk
    lateCp1252 += "caf\xE9,K\xF6ln\nlast,\x80\n";
    QByteArray utf16("\xFF\xFE");
    for (QChar c : QStringLiteral("k\tv\r\nZo\u00eb\t\"a\r\nb\"\r\nx\ty"))
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));

    const struct {
        const char* what;
        QByteArray bytes;
        Settings settings;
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
             r.HeaderLineKnown = "date,time,a";
             r.IgnoreLinesBeginningWith = "#";
         }},
        {"fixed width with a header line", "ID NAME \n01 Ann  \n02 Bo\"b \n03 O'Ne\tl\n",
         [](ClassDataFile& r) {
             r.IsFixedWidth = true;
             r.HasHeadersAtLineZero = true;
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
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = writeFile(QStringLiteral("case%1.txt").arg(n++), c.bytes);
        Road whole, streamed;
        const bool wholeIn = loadWhole(whole, path, c.settings);
        const bool streamedIn = loadStreamed(streamed, path, c.settings);
        EXPECT_EQ(streamedIn, wholeIn) << c.what;
        EXPECT_EQ(streamed.tables(), whole.tables()) << c.what;
        if (whole.tables().contains("t")) {
            EXPECT_EQ(streamed.rows("SELECT * FROM t ORDER BY rowid"), whole.rows("SELECT * FROM t ORDER BY rowid")) << c.what;
        }
        EXPECT_EQ(streamed.session.sqlLog.lines(), whole.session.sqlLog.lines()) << c.what;
        EXPECT_EQ(streamed.host.messages, whole.host.messages) << c.what;
        EXPECT_EQ(streamed.session.MyDataBase->inTransaction(), whole.session.MyDataBase->inTransaction()) << c.what;
        EXPECT_EQ(streamed.host.updateSQLinfoCount, whole.host.updateSQLinfoCount) << c.what;
    }
}

TEST_F(TableLoadTest, TheValuesAreStoredAsWritten) {
    Road road;
    const QString path = writeFile("names.csv", "name,n\nO'Brien,1\n\"Doe, 'J'\",2\nit''s,3\n");
    ASSERT_TRUE(loadStreamed(road, path, delimited(",", {true, true})));
    EXPECT_EQ(road.rows("SELECT * FROM t ORDER BY rowid"),
              (QList<QStringList>{{"O'Brien", "1"}, {"Doe, 'J'", "2"}, {"it''s", "3"}}));
    EXPECT_FALSE(road.session.MyDataBase->inTransaction());
}

TEST_F(TableLoadTest, ARefusedRowLeavesTheRowsBeforeItPendingAndTheRestOfTheFileLogged) {
    Road road;
    ASSERT_TRUE(road.session.MyDataBase->connect());
    ASSERT_TRUE(road.session.MyDataBase->execute("CREATE TABLE t (c0 varchar CHECK (c0 <> 'bad'), c1 varchar)").ok());
    QByteArray bytes("a,b\n");
    for (int i = 0; i < 20000; ++i) bytes += QByteArray::number(i) + ",x\n";
    bytes += "bad,O'Neil\n";
    for (int i = 0; i < 20000; ++i) bytes += "later,y\n";
    bytes += "wrong after the refused row\n";
    const QString path = writeFile("refused.csv", bytes);

    EXPECT_FALSE(loadStreamed(road, path, delimited(",", {true, true}), false));
    EXPECT_EQ(road.host.messages,
              (QStringList{"t - CHECK constraint failed: c0 <> 'bad' - SQL was: INSERT INTO t (c0,c1) VALUES ('bad','O''Neil')",
                           kColumnsAdded}));
    EXPECT_EQ(road.rows("SELECT count(*), max(CAST(c0 AS INTEGER)) FROM t"), (QList<QStringList>{{"20000", "19999"}}));
    EXPECT_TRUE(road.session.MyDataBase->inTransaction());  // no commit after a refusal
    EXPECT_EQ(road.session.sqlLog.lines(), (QStringList{"earlier entry", "Skipped - Columns <>", "wrong after the refused row"}));
    EXPECT_EQ(road.host.updateSQLinfoCount, 0);

    // The next load keeps those rows, even when it fails itself.
    const QString wider = writeFile("wider.csv", "a,b,c\n1,2,3\n");
    EXPECT_THROW(loadStreamed(road, wider,
                              [](ClassDataFile& r) {
                                  delimited(",", {true, true})(r);
                                  r.TableNameChosen = "w";
                                  r.DelimiterGuessedFieldUbound = 2;  // rows wider than the include entries
                              }),
                 std::out_of_range);
    EXPECT_FALSE(road.session.MyDataBase->inTransaction());
    EXPECT_EQ(road.rows("SELECT count(*) FROM t"), (QList<QStringList>{{"20000"}}));
    EXPECT_EQ(road.tables(), QStringList{"t"});  // the failed table is undone
}

TEST_F(TableLoadTest, AnErrorMidWayUndoesTheTableAndItsRows) {
    Road road;
    // Settings that fit the file's head, and a file that grows once the head was read.
    QByteArray bytes("a,b\n");
    for (int i = 0; i < 300000; ++i) bytes += "1,2\n";
    const QString path = writeFile("grows.csv", bytes);
    ClassDataFile r = settled(delimited(",", {true, true}));
    AnalysisWindow window;
    TextLines::FileHead head = TextLines::readHead(path, [&](const LineList& lines) { return window.enough(lines); });
    r.FileLines = head.lines;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("3,4\n");
    f.close();
    const RowSource source{path, head.encoding, head.encodingSettled, head.stamp, ","};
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
        x.IsFixedDefineFieldsLengths = {1};
        x.HeadersInclude = {true, true};
        x.HeadersCured = {"a", "b"};
    });
    fixed.FileLines = {"ab", "cd"};
    EXPECT_THROW(SqlTableLoad(road.session, fixed, RowSource{path, TextLines::Encoding::Utf8, true, head.stamp, {}}, true),
                 LoadRefused);
    EXPECT_EQ(road.tables(), QStringList{"t"});
    EXPECT_TRUE(road.host.messages.isEmpty());
}

}  // namespace
