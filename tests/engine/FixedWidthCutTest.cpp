// The one cut of a fixed-width field: what part of a line a start and a length cover, and that
// the line preparation stores exactly that text.
#include "engine/FixedWidthCut.h"

#include "engine/LinePreparation.h"
#include "engine/LineSplitter.h"
#include "support/EngineTest.h"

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
    };
    for (const auto& c : cases)
        EXPECT_EQ(cut(c.line, c.start, c.length), c.field) << c.line << " start " << c.start << " length " << c.length;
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
    };
    const QList<qint64> starts = {1, 12, 26, 0, -3, 40, 5, 3};
    const QList<qint64> lengths = {10, 14, 9, 4, 5, 3, 0, kMax};
    ClassDataFile r;
    r.IsFixedWidth = true;
    r.IsFixedDefineFieldsStarts = starts;
    r.IsFixedDefineFieldsLengths = lengths;
    r.FileLines = lines;
    ModuleFileProcess::PrepareLines(session, r);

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
