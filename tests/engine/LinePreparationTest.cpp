/*
 * Checks how the line preparation step rewrites a record's FileLines before a load. Fixed-width
 * lines are cut into Tab-joined fields, and known header lines and lines with an ignored prefix
 * are removed. Escape sequences and single quotes are rewritten, and lines with the wrong field
 * count are dropped and logged to session.sqlLog. Each test builds a ClassDataFile with the
 * fixture helpers, runs PrepareLines on the fixture's session, then compares the lines, delimiter
 * fields and log entries. One test also loads a fixed-width file through SqlTableLoad to check the
 * stored values, and the last checks that impossible settings throw.
 */
#include "engine/LinePreparation.h"
#include "engine/LineSplitter.h"
#include "engine/LoadPipeline.h"
#include "engine/LoadRefused.h"
#include "engine/SkippedLines.h"
#include "engine/SqlNames.h"
#include "engine/TableStatements.h"
#include "support/EngineTest.h"
#include "support/ReferenceLoad.h"

#include <stdexcept>

namespace {

// The record's lines prepared whole with the program's LinePreparer.
using ReferenceLoad::PrepareLines;

class LinePreparationTest : public EngineTest {
protected:
    // Builds a delimited record; ubound is the highest field index, so a line is expected to hold
    // ubound + 1 fields (ubound 2 keeps "1,2,3" and logs "1,2" in the tests below).
    static ClassDataFile delimited(const QString& delimiter, qint64 ubound, LineList lines) {
        ClassDataFile r;
        r.DelimiterGuessed = delimiter;
        r.DelimiterGuessedFieldUbound = ubound;
        r.FileLines = std::move(lines);
        return r;
    }
    // Builds a fixed-width record; starts are 1-based character positions paired by index with
    // lengths, so starts {1, 6} and lengths {5, 3} cut characters 1 to 5 and 6 to 8.
    static ClassDataFile fixedWidth(QList<qint64> starts, QList<qint64> lengths, LineList lines) {
        ClassDataFile r;
        r.IsFixedWidth = true;
        r.IsFixedDefineFieldsStarts = std::move(starts);
        r.IsFixedDefineFieldsLengths = std::move(lengths);
        r.FileLines = std::move(lines);
        return r;
    }
    // Copies each view into a string before the local splitter goes out of scope, since the views
    // may point into its buffers.
    static std::vector<std::string> fieldsOf(const std::string& line, const std::string& delimiter) {
        LineSplitter s;
        const auto& views = s.split(line, delimiter);
        return {views.begin(), views.end()};
    }
};

// Traces: "ABCDE 12  " cuts to "ABCDE" and " 12", trimmed to "12"; "a  b  c  d" gives "a  b " and
// " c ", trimmed to "a  b" and "c"; "XY" and the empty line have nothing at position 6, so their
// second field is empty.
TEST_F(LinePreparationTest, FixedWidthCutTrimsFieldsAndSetsTabDelimiter) {
    ClassDataFile r = fixedWidth({1, 6}, {5, 3}, {"ABCDE 12  ", "XY", "a  b  c  d", "", "ABCDEFGHIJKLMNOP"});
    PrepareLines(session, r);
    // A start past the end of a short line gives an empty field, not an error.
    EXPECT_EQ(r.FileLines, (LineList{"ABCDE\t12", "XY\t", "a  b\tc", "\t", "ABCDE\tFGH"}));
    // After the cut the record reads as Tab-delimited with ubound 1, that is two fields, so later
    // steps split it like any delimited file.
    EXPECT_EQ(r.DelimiterGuessed, "\t");
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 1);
}

// Positions count characters: the first three characters fill field one, the next two field two,
// and field three, from 6 for 10, takes " ñ  z" and is trimmed to "ñ  z" with its inner blanks
// kept.
TEST_F(LinePreparationTest, FixedWidthCountsCharactersNotBytes) {
    ClassDataFile r = fixedWidth({1, 4, 6}, {3, 2, 10}, {"ÄÖÜ€x ñ  z"});
    PrepareLines(session, r);
    EXPECT_EQ(r.FileLines, (LineList{"ÄÖÜ\t€x\tñ  z"}));
}

// The header line is dropped without being cut. Start 0 with length 3 covers positions 0 to 2, of
// which only 1 and 2 lie in the line, so the second field repeats "01" and "02".
TEST_F(LinePreparationTest, FixedWidthHeaderStaysUncutAndIsRemoved) {
    ClassDataFile r = fixedWidth({1, 0}, {2, 3}, {"ID  NAME", "01  Ann", "02  Bob"});
    r.HasHeadersAtLineZero = true;
    PrepareLines(session, r);
    // A field starting before the first character covers what lies inside the line (here the
    // first two characters): never an error text as a value.
    EXPECT_EQ(r.FileLines, (LineList{"01\t01", "02\t02"}));
}

TEST_F(LinePreparationTest, FixedWidthFieldsKeepTabsQuotesAndEscapesExactly) {
    // Fields of width 6: a Tab, double quotes, a single quote and an escape sequence inside them
    // must neither change the field count nor lose a character.
    const std::vector<std::vector<std::string>> rows = {
        {"a\tb", "\"q\"", "x"},
        {"O'Ann", "\\\\nz", "x\t\\\\n"},
        {"\"", "say \"", "c\"\"d"},
    };
    LineList lines;
    for (const auto& row : rows) {
        std::string line;
        // Pads each field with blanks to six characters, so fields begin at positions 1, 7 and 13;
        // the trailing blanks are trimmed off again when cut.
        for (const auto& f : row) line += f + std::string(6 - f.size(), ' ');
        lines.push_back(line);
    }
    ClassDataFile r = fixedWidth({1, 7, 13}, {6, 6, 6}, lines);
    PrepareLines(session, r);
    ASSERT_EQ(r.FileLines.size(), 3u);
    // An empty log shows the field count check removed no line, so Tabs and quotes inside fields
    // did not change the count.
    EXPECT_TRUE(session.sqlLog.isEmpty());

    // The prepared lines split into the same three fields; single quotes are doubled for the
    // insertion, which stores them single again.
    const std::vector<std::vector<std::string>> expected = {
        {"a\tb", "\"q\"", "x"},
        {"O''Ann", "\\\\nz", "x\t\\\\n"},
        {"\"", "say \"", "c\"\"d"},
    };
    // The splitter must give back exactly three fields, so a Tab or a leading double quote inside
    // a field cannot stand bare in the prepared line.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(fieldsOf(r.FileLines[i], "\t"), expected[i]) << i;

    // The loading road stores each field exactly as it stood in the file.
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    // The same lines are written as a UTF-8 file so the load reads its rows from disk rather than
    // from the prepared record.
    const QString path = writeFile("fixed.txt", QByteArray::fromStdString(bytes));
    ClassDataFile file = fixedWidth({1, 7, 13}, {6, 6, 6}, lines);
    file.TableNameChosen = "fw";
    file.HeadersCured = {"a", "b", "c"};
    file.HeadersInclude = {true, true, true};
    // The session's database object is made before the load, which creates the fw table in it.
    ModuleLoadData::CreateDbObject(session);
    ASSERT_TRUE(ModuleFileProcess::SqlTableLoad(
        session, file, RowSource{path, TextLines::Encoding::Utf8, true, TextLines::FileStamp::of(path), {}}, true));
    auto rs = session.MyDataBase->select("SELECT a, b, c FROM fw ORDER BY rowid");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 3);
    // The stored values equal the fields as written, with the single quote back to one, so the
    // doubling in FileLines serves only the insertion.
    const char* stored[3][3] = {{"a\tb", "\"q\"", "x"}, {"O'Ann", "\\\\nz", "x\t\\\\n"}, {"\"", "say \"", "c\"\"d"}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(rs->value(i, j), QString::fromUtf8(stored[i][j])) << i << "," << j;
}

// The known header text matches anywhere in a line, ignoring case: "x,DATE,TIME" and
// "Ärger,dAtE,tImE" contain it and go, while in "Date;Time,a,b" the semicolon breaks the match, so
// it stays. Line zero goes as the header without a log entry.
TEST_F(LinePreparationTest, HeaderLineKnownRemovesContainingLinesIgnoringCase) {
    ClassDataFile r = delimited(",", 2,
                                {"Date,Time,Value", "2024-01-01,10:00,5", "x,DATE,TIME", "date,time,again",
                                 "Ärger,dAtE,tImE", "2024-01-02,11:00,6", "Date;Time,a,b"});
    r.HasHeadersAtLineZero = true;
    r.HeaderLineKnown = "Date,Time";
    PrepareLines(session, r);
    EXPECT_EQ(r.FileLines, (LineList{"2024-01-01,10:00,5", "2024-01-02,11:00,6", "Date;Time,a,b"}));
    // Each removed line is logged with its reason, in file order; the header line itself is not.
    EXPECT_EQ(session.sqlLog.lines(), (QStringList{"Skipped - Header line", "x,DATE,TIME", "Skipped - Header line",
                                                 "date,time,again", "Skipped - Header line", "Ärger,dAtE,tImE"}));
}

// With a blank delimiter and ubound 2, "#Version: 1.0" splits into two fields and is logged for
// its count, while "#Fields: a b c" contains "a b c" and is logged as a header; the log
// interleaves both kinds in file order.
TEST_F(LinePreparationTest, RepeatedHeaderAndWrongCountRemovalsAreLoggedInFileOrder) {
    // A web-server log: directive lines at the top and again in the middle.
    ClassDataFile r = delimited(" ", 2,
                                {"#Version: 1.0", "#Fields: a b c", "1 2 3", "it's 5 6", "#Version: 1.0",
                                 "#Fields: a b c", "7 8 9"});
    r.HeaderLineKnown = "a b c";
    PrepareLines(session, r);
    EXPECT_EQ(r.FileLines, (LineList{"1 2 3", "it''s 5 6", "7 8 9"}));
    EXPECT_EQ(session.sqlLog.lines(),
              (QStringList{"Skipped - Columns <>", "#Version: 1.0", "Skipped - Header line", "#Fields: a b c",
                           "Skipped - Columns <>", "#Version: 1.0", "Skipped - Header line", "#Fields: a b c"}));
}

// The match runs on the raw line: "it's" and "IT'S" contain the known header, and would not once
// the quote had become "''".
TEST_F(LinePreparationTest, HeaderLineKnownMatchesBeforeQuotesAreDoubled) {
    ClassDataFile r = delimited(",", 1, {"it's,1", "IT'S,2", "its,3"});
    r.HeaderLineKnown = "it's";
    PrepareLines(session, r);
    EXPECT_EQ(r.FileLines, (LineList{"its,3"}));
}

TEST_F(LinePreparationTest, EscapeSequenceAndQuoteDoubling) {
    struct Case {
        QString delimiter;
        qint64 ubound;
        std::string in;
        // The expected fields hold a single element, the whole prepared line; an empty vector
        // means the line is removed.
        std::vector<std::string> out;  // empty: the line is removed
    };
    // Two backslashes followed by n or N, preceded by a Tab: a comma-delimited line drops that Tab
    // and writes the letter lower-case, while a Tab-delimited line keeps everything; one backslash
    // or another letter is left alone.
    const Case cases[] = {
        // In a Tab-delimited file every Tab is a delimiter and stays.
        {"\t", 1, "a\t\\\\nb", {"a\t\\\\nb"}},
        {"\t", 2, "x\t\\\\Ny\tz", {"x\t\\\\Ny\tz"}},
        {"\t", 2, "1\t\\\\nas01\\finance\\q1.xlsx\tAnn", {"1\t\\\\nas01\\finance\\q1.xlsx\tAnn"}},
        {"\t", 2, "x\t\\\\y\tz", {"x\t\\\\y\tz"}},             // no n: untouched
        {"\t", 2, "a\t\\n\tb", {"a\t\\n\tb"}},                 // one backslash: untouched
        {",", 1, "O'Brien,5", {"O''Brien,5"}},
        {",", 1, "'',x", {"'''',x"}},
        {",", 1, "\"it's, here\",x", {"\"it''s, here\",x"}},
        {",", 0, "a\t\\\\nb", {"a\\\\nb"}},                    // comma-delimited lines lose the Tab
        {",", 1, "a,b\t\\\\n", {"a,b\\\\n"}},                  // at the very end of the line too
        {",", 1, "x\t\\\\Ny,z", {"x\\\\ny,z"}},                 // upper-case N matches, lower-case written
    };
    for (const Case& c : cases) {
        session.sqlLog.clear();
        ClassDataFile r = delimited(c.delimiter, c.ubound, {c.in});
        PrepareLines(session, r);
        EXPECT_EQ(r.FileLines, c.out) << c.in;
        // A removed line would leave two log entries, the reason and the line; kept lines leave
        // none.
        EXPECT_EQ(session.sqlLog.size(), c.out.empty() ? 2 : 0) << c.in;
    }
}

// The prefix is matched only at a line's start and ignoring case ("rem" removes "REM x,y,z").
// Ignored lines are not logged; "4,5" is still logged for its count, and "#comment" goes for its
// single field when no prefix is set.
TEST_F(LinePreparationTest, IgnoreLinesBeginningWithRemovesPrefixedLines) {
    const LineList lines = {"a,b,c", "#comment", "1,2,3", "#1,2,3", "4,5", "REM x,y,z", "7,8,9"};
    ClassDataFile r = delimited(",", 2, lines);
    r.IgnoreLinesBeginningWith = "#";
    PrepareLines(session, r);
    EXPECT_EQ(r.FileLines, (LineList{"a,b,c", "1,2,3", "REM x,y,z", "7,8,9"}));
    EXPECT_EQ(session.sqlLog.lines(), (QStringList{"Skipped - Columns <>", "4,5"}));

    ClassDataFile rem = delimited(",", 2, lines);
    rem.IgnoreLinesBeginningWith = "rem";
    PrepareLines(session, rem);
    EXPECT_EQ(rem.FileLines, (LineList{"a,b,c", "1,2,3", "#1,2,3", "7,8,9"}));

    ClassDataFile none = delimited(",", 2, lines);
    PrepareLines(session, none);
    EXPECT_EQ(none.FileLines, (LineList{"a,b,c", "1,2,3", "#1,2,3", "REM x,y,z", "7,8,9"}));
}

// Counting honours quotes: "\"1,2\",3,4" and "\"x\" , y ,z" hold three fields and stay unchanged.
// The empty line has one field and is logged with empty text, after the earlier entry, which stays
// first.
TEST_F(LinePreparationTest, FieldCountFilterKeepsOrderAndLogsRemovalsInFileOrder) {
    session.sqlLog.append("earlier entry");
    ClassDataFile r = delimited(",", 2,
                                {"h1,h2,h3", "1,2,3", "\"1,2\",3,4", "1,2", "a,b,c", "1,2,3,4", "", "\"x\" , y ,z"});
    r.HasHeadersAtLineZero = true;
    PrepareLines(session, r);
    EXPECT_EQ(r.FileLines, (LineList{"1,2,3", "\"1,2\",3,4", "a,b,c", "\"x\" , y ,z"}));
    EXPECT_EQ(session.sqlLog.lines(), (QStringList{"earlier entry", "Skipped - Columns <>", "1,2", "Skipped - Columns <>",
                                                 "1,2,3,4", "Skipped - Columns <>", ""}));
}

TEST_F(LinePreparationTest, AfterTheFirst1000SkippedLinesTheRestAreCountedOnce) {
    for (const int wrong : {1000, 1001, 2500}) {
        session.sqlLog.clear();
        LineList lines{"h1,h2"};
        // Each "badN" line has one field, and every even i adds a good line, so (wrong + 1) / 2
        // lines are kept; 1001 wrong lines keep 501.
        for (int i = 0; i < wrong; ++i) {
            lines.push_back("bad" + std::to_string(i));
            if (i % 2 == 0) lines.push_back(std::to_string(i) + ",ok");
        }
        ClassDataFile r = delimited(",", 1, lines);
        r.HasHeadersAtLineZero = true;
        PrepareLines(session, r);
        EXPECT_EQ(r.FileLines.size(), static_cast<size_t>((wrong + 1) / 2)) << wrong;

        // The first 1,000 in file order, each with its line; then one entry with the count.
        QStringList expected;
        // The first 1,000 skips are logged one by one; past that a single entry carries the rest,
        // so 2500 wrong lines give 1000 entries and "1500 further lines skipped".
        for (int i = 0; i < std::min(wrong, 1000); ++i) expected << "Skipped - Columns <>" << QString("bad%1").arg(i);
        if (wrong > 1000) expected << "Skipped - Columns <>" << QString("%1 further lines skipped").arg(wrong - 1000);
        EXPECT_EQ(session.sqlLog.lines(), expected) << wrong;
        // countIn must add the summary's number to the single entries to give back the full total.
        EXPECT_EQ(SkippedLines::countIn(session.sqlLog.lines()), wrong);
    }
}

TEST_F(LinePreparationTest, HeaderOnlyFileEndsEmpty) {
    ClassDataFile r = delimited(",", 1, {"a,b"});
    r.HasHeadersAtLineZero = true;
    PrepareLines(session, r);
    EXPECT_TRUE(r.FileLines.empty());
}

// Fewer lengths than starts refuse the load before any line changes; a header flag with no lines
// throws for either kind of file.
TEST_F(LinePreparationTest, ImpossibleSettingsThrowWithoutTouchingTheLines) {
    ClassDataFile shortLengths = fixedWidth({1, 3}, {2}, {"abcd", "efgh"});
    EXPECT_THROW(PrepareLines(session, shortLengths), LoadRefused);
    EXPECT_EQ(shortLengths.FileLines, (LineList{"abcd", "efgh"}));

    ClassDataFile noLines = delimited(",", 0, {});
    noLines.HasHeadersAtLineZero = true;
    EXPECT_THROW(PrepareLines(session, noLines), std::exception);

    ClassDataFile fixedNoLines = fixedWidth({1}, {2}, {});
    fixedNoLines.HasHeadersAtLineZero = true;
    EXPECT_THROW(PrepareLines(session, fixedNoLines), std::exception);
}

}  // namespace
