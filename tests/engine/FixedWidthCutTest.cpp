// The one cut of a fixed-width field: what part of a line a start and a length cover, and that
// the line preparation stores exactly that text.
#include "engine/FixedWidthCut.h"

#include "engine/LinePreparation.h"
#include "engine/LineSplitter.h"
#include "support/EngineTest.h"
#include "support/ReferenceLoad.h"

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

std::string cut(std::string_view line, qint64 start, qint64 length) {
    return std::string(FixedWidth::cutField(line, start, length));
}

}  // namespace

TEST(FixedWidthCutTest, FieldsInsideAndOutsideTheLine) {
    const struct {
        const char* line;
        qint64 start;
        qint64 length;
        const char* field;
    } cases[] = {
        {"ABCDE  12  ", 1, 5, "ABCDE"},
        {"ABCDE  12  ", 6, 6, "12"},         // blanks at both ends removed
        {"ABCDE  12  ", 6, 100, "12"},       // reaching past the end: what is there
        {"ABCDE  12  ", 12, 3, ""},          // starting just past the end
        {"ABCDE  12  ", 500, 3, ""},         // far past the end
        {"ABCDE", 0, 3, "AB"},               // position 0 is not in the line: positions 1 and 2
        {"ABCDE", -5, 10, "ABCD"},           // positions -5..4: 1..4 are in the line
        {"ABCDE", -5, 3, ""},                // wholly before the line
        {"ABCDE", 2, 0, ""},                 // no length
        {"ABCDE", 2, -4, ""},                // negative length
        {"ABCDE", 3, kMax, "CDE"},           // start + length would overflow
        {"ABCDE", kMax, kMax, ""},
        {"ABCDE", kMin, kMax, ""},
        {"ABCDE", kMin, 5, ""},
        {"", 1, 5, ""},
        {"a\tb \"q\" ", 1, 8, "a\tb \"q\""},  // Tabs and quotes inside are kept
        {"\t x \t", 1, 5, "x"},               // Tabs at the ends are white space
        {"ÄÖÜ€x ñ  z", 4, 2, "€x"},           // characters, not bytes
        {"ÄÖÜ€x ñ  z", 6, 10, "ñ  z"},
        {"ÄÖÜ€x ñ  z", 0, 2, "Ä"},
        {"a\u00a0b\u00a0\u2003", 1, 9, "a\u00a0b"},  // no-break and em spaces at the end go
        {"𝄞𝄞ab", 2, 2, "𝄞a"},                 // a character outside the basic plane counts once
        {"é1234567", 2, 3, "123"},            // a non-ASCII character before the field
        {"ab€cd  ", 2, 3, "b€c"},             // inside it
        {"abcdef€", 2, 3, "bcd"},             // after it
        {"0123456789abcdefghij€", 18, 3, "hij"},  // ASCII except at its end
        {"0123456789abcdefghij€", 20, 5, "j€"},
        {"0123456789abcdefghij€", 21, 1, "€"},
        {"0123456789abcdefghij€", 22, 1, ""},  // just past the last character, not its last byte
        {"abc", 5, 2, ""},                    // a line shorter than the start
        {"äb", 3, 2, ""},
        {"äb", 4, 1, ""},                     // inside the line's bytes, past its characters
        {"ÄÖ", 2, kMax, "Ö"},
        {"ÄÖ", -3, 5, "Ä"},
        {"ÄÖ", kMax, kMax, ""},
        {"ÄÖ", kMin, kMax, ""},
        {"a𝄞b", 2, 1, "𝄞"},
        {"  Ä  ", 1, 5, "Ä"},
    };
    // The single cut and the cut of a line looked at once give the same field; one LineCut takes
    // every line in turn, so nothing learnt of a line may linger into the next.
    FixedWidth::LineCut lineCut;
    for (const auto& c : cases) {
        EXPECT_EQ(cut(c.line, c.start, c.length), c.field) << c.line << " start " << c.start << " length " << c.length;
        lineCut.reset(c.line);
        EXPECT_EQ(std::string(lineCut.field(c.start, c.length)), c.field)
            << "LineCut: " << c.line << " start " << c.start << " length " << c.length;
    }
}

TEST(FixedWidthCutTest, ALineCutGivesEveryFieldTheSingleCutGives) {
    // Every start and length around the lines' sizes, lines taken in turn by one LineCut: longer
    // and shorter, ASCII and not, the non-ASCII characters at the start, in the middle and at the
    // end, white space of every kind at the field ends.
    const std::string lines[] = {
        "ÄÖÜ€x ñ  z", "plain ascii line", "x", "", "ab\t€ \u00a0cd",
        "𝄞𝄞ab 𝄞", "0123456789abc€", "é  12 3 ", "  ascii  ",
    };
    FixedWidth::LineCut lineCut;
    for (const std::string& line : lines) {
        lineCut.reset(line);
        const auto size = static_cast<qint64>(line.size());
        for (qint64 start = -2; start <= size + 2; ++start)
            for (qint64 length = -1; length <= size + 2; ++length)
                ASSERT_EQ(lineCut.field(start, length), FixedWidth::cutField(line, start, length))
                    << line << " start " << start << " length " << length;
    }
}

TEST(FixedWidthCutTest, ClipSpanGivesOffsetAndCountWithinTheLine) {
    const struct {
        qint64 start, length, lineChars;
        qint64 offset, count;
    } cases[] = {
        {1, 4, 10, 0, 4},   {7, 10, 10, 6, 4},  {10, 1, 10, 9, 1}, {11, 1, 10, 0, 0}, {0, 3, 10, 0, 2},
        {-2, 2, 10, 0, 0},  {3, 0, 10, 0, 0},   {3, -1, 10, 0, 0}, {1, 5, 0, 0, 0},   {5, kMax, 10, 4, 6},
        {kMax, 1, 10, 0, 0}, {kMin, kMax, 10, 0, 0},
    };
    for (const auto& c : cases) {
        const FixedWidth::Span s = FixedWidth::clipSpan(c.start, c.length, c.lineChars);
        EXPECT_EQ(s.count, c.count) << c.start << "," << c.length << " in " << c.lineChars;
        if (c.count > 0) {
            EXPECT_EQ(s.offset, c.offset) << c.start << "," << c.length << " in " << c.lineChars;
        }
    }
}

class FixedWidthPreparationTest : public EngineTest {};

// The table gets exactly the cut text for every field, whatever the start and length and
// whatever the field holds (quotes, Tabs, single quotes, backslashes), and never an error text.
TEST_F(FixedWidthPreparationTest, PreparedLinesHoldExactlyTheCutOfEveryField) {
    const LineList lines = {
        "2024-01-02 O'BRIEN \"PUB\"\t  -45.20",
        "x",
        "",
        "ÄÖÜ€ \\\\n tab\there  \"\"  ",
        "                                  ",
        "2024-01-02 O'BRIEN  PUB       -45.20  𝄞 ü",  // ASCII but for its end
        "𝄞024-01-02 Ü'BRIEN  PUB       -4€.20",
    };
    const QList<qint64> starts = {1, 12, 26, 0, -3, 40, 5, 3};
    const QList<qint64> lengths = {10, 14, 9, 4, 5, 3, 0, kMax};
    ClassDataFile r;
    r.IsFixedWidth = true;
    r.IsFixedDefineFieldsStarts = starts;
    r.IsFixedDefineFieldsLengths = lengths;
    r.FileLines = lines;
    ReferenceLoad::PrepareLines(session, r);

    ASSERT_EQ(r.FileLines.size(), lines.size());  // no line lost for its field count
    EXPECT_TRUE(session.sqlLog.isEmpty());
    LineSplitter splitter;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& fields = splitter.split(r.FileLines[i], "\t");
        ASSERT_EQ(fields.size(), static_cast<size_t>(starts.size())) << "line " << i;
        for (qsizetype j = 0; j < starts.size(); ++j) {
            // The preparation doubles single quotes for the insertion, which stores them single.
            QString stored = TextLines::toQString(fields[static_cast<size_t>(j)]);
            stored.replace(QStringLiteral("''"), QStringLiteral("'"));
            EXPECT_EQ(stored, TextLines::toQString(FixedWidth::cutField(lines[i], starts[j], lengths[j])))
                << "line " << i << " field " << j;
            EXPECT_FALSE(stored.contains(QStringLiteral("Error"))) << "line " << i << " field " << j;
        }
    }
}
