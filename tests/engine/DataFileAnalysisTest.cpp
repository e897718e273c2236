#include "engine/ClassDataFile.h"
#include "engine/LineSplitter.h"
#include "support/EngineTest.h"
#include "support/QtPrinters.h"

#include <stdexcept>

namespace {

using DataFileAnalysisTest = EngineTest;

// count copies of one line.
LineList repeated(size_t count, const std::string& line) { return LineList(count, line); }

std::string numbered(size_t i) { return "row" + std::to_string(i) + ",x," + std::to_string(i * 7); }

TEST_F(DataFileAnalysisTest, EmptyFileThrowsBeforeAnythingChanges) {
    ClassDataFile f;
    f.IsFixedWidthSize = 9;
    f.DelimiterGuessedFieldUbound = 7;
    f.DelimiterGuessed = ";";
    f.HeadersGuessed = {"kept"};
    EXPECT_THROW(f.AnalyseFile(), std::out_of_range);
    EXPECT_FALSE(f.IsFixedWidth);
    EXPECT_EQ(f.IsFixedWidthSize, 9);
    EXPECT_EQ(f.DelimiterGuessedFieldUbound, 7);
    EXPECT_EQ(f.DelimiterGuessed, ";");
    EXPECT_EQ(f.HeadersGuessed, QStringList{"kept"});
    EXPECT_THROW(f.subGuessDelimiter({}), std::out_of_range);
    EXPECT_EQ(f.DelimiterGuessedFieldUbound, 7);
    EXPECT_THROW(f.subGuessIfHeader({}, ","), std::out_of_range);
    EXPECT_EQ(f.HeadersGuessed, QStringList{"kept"});
}

TEST_F(DataFileAnalysisTest, FixedWidthWindow) {
    const std::string same = "ab,cd,ef";  // holds commas, yet the lengths decide first
    struct Case {
        const char* what;
        LineList lines;
        bool fixed;
        qint64 size;
    };
    std::vector<Case> cases;
    cases.push_back({"one line", {"Name,City"}, true, 9});
    cases.push_back({"one empty line", {""}, true, 0});
    cases.push_back({"lines 0 to 500 alike", repeated(501, same), true, 8});
    {
        LineList l = repeated(502, same);
        l[501] = "other";
        cases.push_back({"line 501 differs: outside the window", l, true, 8});
    }
    {
        LineList l = repeated(501, same);
        l[500] = "other";
        cases.push_back({"line 500 differs", l, false, 0});
    }
    {
        LineList l = repeated(10, same);
        l[5] = "";
        cases.push_back({"an empty line among them", l, false, 0});
    }
    // Lengths in characters: "é,b" has three characters in four bytes.
    cases.push_back({"characters, not bytes", {"\xC3\xA9,b", "abc"}, true, 3});
    cases.push_back({"same bytes, other characters", {"\xC3\xA9,b", "abcd"}, false, 0});

    for (const auto& c : cases) {
        ClassDataFile f;
        f.FileLines = c.lines;
        f.AnalyseFile();
        EXPECT_EQ(f.IsFixedWidth, c.fixed) << c.what;
        EXPECT_EQ(f.IsFixedWidthSize, c.size) << c.what;
        if (c.fixed) {
            EXPECT_TRUE(f.DelimiterGuessed.isEmpty()) << c.what;
            EXPECT_FALSE(f.HasHeadersAtLineZero) << c.what;
            EXPECT_TRUE(f.HeadersGuessed.isEmpty()) << c.what;
        }
    }
}

TEST_F(DataFileAnalysisTest, DelimiterGuess) {
    struct Case {
        const char* what;
        LineList lines;
        QString delimiter;
        qint64 ubound;
    };
    std::vector<Case> cases;
    {
        LineList l{"id,name,city"};
        for (size_t i = 1; i <= 100; ++i) l.push_back(numbered(i));
        l.push_back("a,b,c,d,e");  // line 101: outside the window
        cases.push_back({"comma within 100 lines", l, ",", 2});
    }
    {
        LineList l{"id,name,city"};
        for (size_t i = 1; i <= 100; ++i) l.push_back(numbered(i));
        l[100] = "a,b";
        cases.push_back({"line 100 still counts", l, "", 0});
    }
    cases.push_back({"comma before blank", {"a b,c d", "e f,g hh"}, ",", 1});
    cases.push_back({"blank", {"a b c", "dd e f", "g h ii"}, " ", 2});
    cases.push_back({"tab", {"a\tb", "dd\tee"}, "\t", 1});
    // A Tab-delimited export whose values hold one blank each splits consistently on both.
    cases.push_back({"Tab before blank", {"a\tb c", "dd\te f"}, "\t", 1});
    cases.push_back({"blank when Tab is missing from line 0", {"a b", "c\td e"}, " ", 1});
    // Comma and Tab count records: a quoted field may hold line breaks.
    cases.push_back({"comma records over several lines",
                     {"id,note,n", "1,\"two", "lines\",3", "2,\"x, \"\"y\"\"", "", "z\",4", "3,w,5"}, ",", 2});
    cases.push_back({"Tab records over several lines", {"id\tnote\tn", "1\t\"two", "lines\"\t3", "2\tx\t4"}, "\t", 2});
    cases.push_back({"a quote open to the end leaves plain lines", {"a,b", "1,\"x", "2,y"}, ",", 1});
    cases.push_back({"candidate missing from line 0 fails at once", {"ab", "cde"}, "", 0});
    cases.push_back({"empty lines are passed over", {"a,b", "", "cc,d", ""}, ",", 1});
    cases.push_back({"no examined line: comma with upper bound 0", {"a b c", ""}, ",", 0});
    cases.push_back({"quoted delimiters do not count", {"id,\"name, full\",city", "1,\"Smith, J\",Paris", "2,x,y"}, ",", 2});
    cases.push_back({"no candidate holds", {"a,b c", "d,e,f g h", "x"}, "", 0});

    for (const auto& c : cases) {
        ClassDataFile f;
        f.DelimiterGuessedFieldUbound = 42;
        EXPECT_EQ(f.subGuessDelimiter(c.lines), c.delimiter) << c.what;
        EXPECT_EQ(f.DelimiterGuessedFieldUbound, c.ubound) << c.what;
    }
}

TEST_F(DataFileAnalysisTest, HeaderRefusals) {
    // Each line 0 is refused by one of the five passes (empty field; number once "/", "\", "-",
    // ":" and blanks are gone; true/false; number once trimmed; a lone dash once trimmed).
    const char* refused[] = {
        "Name,,City",       // empty field
        "Name,City,",       // empty last field
        "Name,2024-01-15",  // a date
        "1/2/2024,Name",
        "Name,12:30",  // a time
        "Name,-5",     // a signed number
        "Name,+5",
        "Name,1 000",  // a number written with blanks
        "Name,3.5",
        "Name,.5",
        "Name,1e3",
        "Name,TRUE",
        "Name,False",
        "Name,\t42\t",  // a number once trimmed
        "Name,\xC2\xA0" "7",  // no-break space trimmed
        "Name, - ",         // a dash with blanks around
        "Name,\t-\t",
    };
    for (const char* line0 : refused) {
        ClassDataFile f;
        const LineList lines{line0};
        EXPECT_FALSE(f.subGuessIfHeader(lines, ",")) << line0;
        // The raw fields are kept either way, and the column-name test was not reached.
        EXPECT_EQ(f.HeadersGuessed, SplitCommaSeparatedValuesMBS(QString::fromUtf8(line0), ",")) << line0;
        EXPECT_TRUE(f.HeadersCured.isEmpty()) << line0;
    }
}

TEST_F(DataFileAnalysisTest, HeaderAcceptedFields) {
    // Texts that are no number, Boolean or dash pass to the column-name test.
    const struct {
        const char* line0;
        QStringList cured;
    } cases[] = {
        {"Date,Amount,Comment", {"Date", "Amount", "Comment"}},
        {"3D,1.2.3,N/A", {"'3D'", "'1.2.3'", "'N/A'"}},
        {"e5,.,+,--x", {"e5", "'.'", "'+'", "'--x'"}},
        {"/,:", {"'/'", "':'"}},  // nothing left after the removal: no number
        {"C:\\12,10-B", {"'C:\\12'", "'10-B'"}},  // letters stay after the removal
        {"truth,no", {"truth", "no"}},
        {" Name,City ", {"' Name'", "'City '"}},  // raw fields, untrimmed
    };
    for (const auto& c : cases) {
        ClassDataFile f;
        EXPECT_TRUE(f.subGuessIfHeader({c.line0}, ",")) << c.line0;
        EXPECT_EQ(f.HeadersCured, c.cured) << c.line0;
    }
}

TEST_F(DataFileAnalysisTest, HeaderRefusedByTheColumnNameTest) {
    ClassDataFile f;
    EXPECT_FALSE(f.subGuessIfHeader({"Name,O'Brien,City"}, ",", &session.sqlLog));
    EXPECT_EQ(f.HeadersGuessed, (QStringList{"Name", "O'Brien", "City"}));
    EXPECT_EQ(f.HeadersCured, QStringList{"Name"});
    ASSERT_EQ(session.sqlLog.size(), 1);
    EXPECT_TRUE(session.sqlLog.lines()[0].startsWith("subSqlColumnNameUsable-1: "));
}

TEST_F(DataFileAnalysisTest, WholeAnalysis) {
    struct Case {
        const char* what;
        LineList lines;
        QString delimiter;
        qint64 ubound;
        bool header;
        QStringList guessed;
    };
    const Case cases[] = {
        {"comma file with header", {"Date,Amount,Comment", "2024-01-01,3.5,ok", "2024-01-02,4,\"a, b\""}, ",", 2, true,
         {"Date", "Amount", "Comment"}},
        {"comma file without header", {"2024-01-01,3.5,ok", "2024-01-02,4,fine", "2024-01-03,-1,"}, ",", 2, false,
         {"2024-01-01", "3.5", "ok"}},
        {"tab file with header", {"first name\tcity", "Ann\tParis", "Bob\tRome"}, "\t", 1, true, {"first name", "city"}},
        {"no delimiter: no header guess", {"a,b c", "d,e,f g h", "x"}, "", 0, false, {}},
        {"line 0 alone among empty lines", {"a b c", ""}, ",", 0, true, {"a b c"}},
        {"records with quoted line breaks", {"id,note", "1,\"a", "b\"", "2,c"}, ",", 1, true, {"id", "note"}},
        {"header record with a quoted line break", {"id,\"long", "name\"", "1,x"}, ",", 1, true, {"id", "long\nname"}},
    };
    for (const auto& c : cases) {
        ClassDataFile f;
        f.FileLines = c.lines;
        f.AnalyseFile();
        EXPECT_FALSE(f.IsFixedWidth) << c.what;
        EXPECT_EQ(f.IsFixedWidthSize, 0) << c.what;
        EXPECT_EQ(f.DelimiterGuessed, c.delimiter) << c.what;
        EXPECT_EQ(f.DelimiterGuessedFieldUbound, c.ubound) << c.what;
        EXPECT_EQ(f.HasHeadersAtLineZero, c.header) << c.what;
        EXPECT_EQ(f.HeadersGuessed, c.guessed) << c.what;
        EXPECT_EQ(f.FileLines, c.lines) << c.what;  // the lines are only read
    }
}

TEST_F(DataFileAnalysisTest, TheAnalysisWindowWantsTheWidthLinesAndTheDelimiterRecords) {
    AnalysisWindow window;
    LineList lines = repeated(500, "a,b");
    EXPECT_FALSE(window.enough(lines));  // lines 0 to 500 make the width test
    lines.push_back("a,b");
    EXPECT_TRUE(window.enough(lines));

    // A comma record from line 50 to line 700: record 100 is the one ending at line 750.
    AnalysisWindow comma;
    LineList open = repeated(50, "a,b");
    open.push_back("1,\"starts");
    for (int i = 51; i < 700; ++i) open.push_back("inside");
    open.push_back("ends\"");
    while (open.size() < 750) open.push_back("c,d");
    EXPECT_FALSE(comma.enough(open));
    open.push_back("c,d");
    EXPECT_TRUE(comma.enough(open));

    // The same for Tab, and a list read again from its start is looked at anew.
    AnalysisWindow tab;
    LineList tabbed = repeated(600, "a\tb");
    tabbed[10] = "x\t\"open";
    EXPECT_FALSE(tab.enough(tabbed));
    EXPECT_FALSE(tab.enough({}));  // as when the file is read again as Windows-1252
    EXPECT_TRUE(tab.enough(repeated(600, "a\tb")));
}

TEST_F(DataFileAnalysisTest, TheFirstLinesReadGiveTheAnalysisOfTheWholeFile) {
    // Records of many lines each: the delimiter guess needs lines far past the width test's.
    QByteArray bytes("id,note,n\n");
    for (int i = 0; i < 3000; ++i) {
        bytes += QByteArray::number(i) + ",\"";
        for (int k = 0; k < 9; ++k) bytes += "part " + QByteArray::number(k) + "\n";
        bytes += "end\"," + QByteArray::number(i * 3) + "\n";
    }
    const QString path = writeFile("long records.csv", bytes);
    ClassDataFile whole;
    whole.FileLines = TextLines::readDataFile(path);
    whole.AnalyseFile();
    AnalysisWindow window;
    ClassDataFile head;
    head.FileLines = TextLines::readHead(path, [&](const LineList& lines) { return window.enough(lines); }).lines;
    EXPECT_LT(head.FileLines.size(), whole.FileLines.size());
    EXPECT_GT(head.FileLines.size(), 1000u);
    head.AnalyseFile();
    EXPECT_EQ(head.DelimiterGuessed, ",");
    EXPECT_EQ(head.DelimiterGuessed, whole.DelimiterGuessed);
    EXPECT_EQ(head.DelimiterGuessedFieldUbound, whole.DelimiterGuessedFieldUbound);
    EXPECT_EQ(head.HasHeadersAtLineZero, whole.HasHeadersAtLineZero);
    EXPECT_TRUE(head.HasHeadersAtLineZero);
    EXPECT_EQ(head.HeadersCured, whole.HeadersCured);
}

}  // namespace
