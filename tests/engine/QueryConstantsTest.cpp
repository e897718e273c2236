// Constants declared in a query's comment lines, substituted before the query runs.

#include "engine/QueryConstants.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <ostream>

namespace {

struct ConstantsCase {
    const char* name;
    QString query;
    QString expected;
    friend void PrintTo(const ConstantsCase& c, std::ostream* os) { *os << c.name; }
};

class PreprocessConstantsTest : public ::testing::TestWithParam<ConstantsCase> {};

TEST_P(PreprocessConstantsTest, Substitutes) {
    const ModuleQueryProcess::ConstantsOutcome out = ModuleQueryProcess::PreprocessConstants(GetParam().query);
    EXPECT_FALSE(out.refused()) << out.refusal.toStdString();
    EXPECT_EQ(out.text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreprocessConstantsTest,
    ::testing::Values(
        ConstantsCase{"LimitKeepsTheKeyword", "/* DECLARE Limit = 10 */\nSELECT * FROM t LIMIT Limit",
                      "/* DECLARE 10 = 10 */\nSELECT * FROM t LIMIT 10"},
        ConstantsCase{"SnippetDeclaresConstant", "/* DECLARE Constant = Value */\nSELECT Constant",
                      "/* DECLARE Value = Value */\nSELECT Value"},
        ConstantsCase{"SpacesInValueRemoved", "/* declare name = 'New York' */\nWHERE city = name",
                      "/* declare 'NewYork' = 'New York' */\nWHERE city = 'NewYork'"},
        ConstantsCase{"TwoEqualsChangeNothing", "/* DECLARE a = b = c */\nSELECT a", "/* DECLARE a = b = c */\nSELECT a"},
        ConstantsCase{"NoEqualsChangesNothing", "/* DECLARE nothing */\nSELECT nothing", "/* DECLARE nothing */\nSELECT nothing"},
        ConstantsCase{"SpreadOverLinesNotRecognised", "/*\nDECLARE x = 1 */\nSELECT x", "/*\nDECLARE x = 1 */\nSELECT x"},
        ConstantsCase{"DashCommentNotRecognised", "-- DECLARE x = 1\nSELECT x", "-- DECLARE x = 1\nSELECT x"},
        ConstantsCase{"NameInsideAWord", "/* DECLARE id = 7 */\nSELECT valid", "/* DECLARE 7 = 7 */\nSELECT val7"},
        ConstantsCase{"EarlierDeclarationEatsLaterName", "/* DECLARE x = 1 */\n/* DECLARE xy = 2 */\nSELECT x, xy",
                      "/* DECLARE 1 = 1 */\n/* DECLARE 1y = 2 */\nSELECT 1, 1y"},
        ConstantsCase{"OtherOrderBothApply", "/* DECLARE xy = 2 */\n/* DECLARE x = 1 */\nSELECT x, xy",
                      "/* DECLARE 2 = 2 */\n/* DECLARE 1 = 1 */\nSELECT 1, 2"},
        ConstantsCase{"MarkersInAnyOrder", "Declare /* x = 1 */\nSELECT x", "Declare /* 1 = 1 */\nSELECT 1"},
        ConstantsCase{"CaseSignificantInNames", "/* DECLARE Abc = 5 */\nSELECT abc, Abc", "/* DECLARE 5 = 5 */\nSELECT abc, 5"},
        ConstantsCase{"CommentWordAfterSql", "SELECT * FROM t WHERE a=1 /* Declare */", "SELECT * FROM t WHERE a=1 /* Declare */"},
        ConstantsCase{"TabsStayInTheValue", "/* DECLARE v =\t1 */\nSELECT v", "/* DECLARE \t1 =\t1 */\nSELECT \t1"},
        ConstantsCase{"EmptyNameChangesNothing", "/* DECLARE = 5 */\nSELECT 1", "/* DECLARE = 5 */\nSELECT 1"},
        ConstantsCase{"NoDeclarations", "SELECT 1\nFROM t", "SELECT 1\nFROM t"},
        ConstantsCase{"EmptyText", "", ""},
        ConstantsCase{"CrLfLinesAreLinesToo", "/* DECLARE x = 1 */\r\n/* DECLARE y = 2 */\r\nSELECT x, y",
                      "/* DECLARE 1 = 1 */\r\n/* DECLARE 2 = 2 */\r\nSELECT 1, 2"}),
    [](const ::testing::TestParamInfo<ConstantsCase>& info) { return std::string(info.param.name); });

using ModuleQueryProcess::ConstantsTextLimit;
using ModuleQueryProcess::PreprocessConstants;

QString repeated(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ConstantsLimit, HundredTimesTheInputBetweenOneAndSixteenMebiCharacters) {
    constexpr qsizetype Mi = qsizetype(1) << 20;
    EXPECT_EQ(ConstantsTextLimit(0), Mi);
    EXPECT_EQ(ConstantsTextLimit(388), Mi);
    EXPECT_EQ(ConstantsTextLimit(100000), 10000000);
    EXPECT_EQ(ConstantsTextLimit(Mi), 16 * Mi);
    EXPECT_EQ(ConstantsTextLimit(20 * Mi), 20 * Mi);  // never below the input itself
}

// A constant whose value holds its own name doubles the text with each declaration: 20 of them
// would make 85 million characters, 24 would never end.
TEST(ConstantsLimit, SelfGrowingConstantIsStoppedWithAMessage) {
    for (int declarations : {20, 24, 64}) {
        const QString query = repeated("/* Declare a=aa */\n", declarations) + "select a";
        const ModuleQueryProcess::ConstantsOutcome out = PreprocessConstants(query);
        ASSERT_TRUE(out.refused()) << declarations;
        EXPECT_TRUE(out.text.isEmpty());
        EXPECT_EQ(out.refusal, "Query not run: the constant \"a\" would make the query text longer than 1048576 "
                               "characters. Check whether its value holds its own name.");
    }
}

TEST(ConstantsLimit, GrowthBelowTheLimitIsSubstitutedInFull) {
    // Five doublings of the declarations and the select: 2^5 = 32 times "a" in the select.
    const QString query = repeated("/* Declare a=aa */\n", 5) + "select a";
    const ModuleQueryProcess::ConstantsOutcome out = PreprocessConstants(query);
    ASSERT_FALSE(out.refused()) << out.refusal.toStdString();
    EXPECT_TRUE(out.text.endsWith("\nselect " + QString(32, 'a'))) << out.text.right(80).toStdString();
}

TEST(ConstantsLimit, TextOfExactlyTheLimitIsAllowedOneMoreCharacterIsNot) {
    // One declaration of Q with a value of 1,025 characters and 1,014 uses: one replacement that
    // grows the text by 1,015 x 1,024 characters (the declaration line holds Q too). A trailing
    // comment pads the result to exactly the limit, then one character past it.
    const QString value(1025, 'v');
    const QString head = "/* Declare Q=" + value + " */\nSELECT " + QString(1014, 'Q') + " -- ";
    const qsizetype growth = 1015 * 1024;
    const qsizetype limit = qsizetype(1) << 20;
    const qsizetype pad = limit - growth - head.size();
    ASSERT_GT(pad, 0);
    ASSERT_EQ(ConstantsTextLimit(head.size() + pad), limit);
    ASSERT_EQ(ConstantsTextLimit(head.size() + pad + 1), limit);

    const ModuleQueryProcess::ConstantsOutcome fits = PreprocessConstants(head + QString(pad, 'x'));
    ASSERT_FALSE(fits.refused()) << fits.refusal.toStdString();
    EXPECT_EQ(fits.text.size(), limit);
    EXPECT_EQ(fits.text.count(QLatin1Char('v')), 1016 * 1025);  // the declared value itself, and 1,015 copies
    EXPECT_FALSE(fits.text.contains(QLatin1Char('Q')));

    const ModuleQueryProcess::ConstantsOutcome over = PreprocessConstants(head + QString(pad + 1, 'x'));
    EXPECT_TRUE(over.refused());
    EXPECT_TRUE(over.text.isEmpty());
}

TEST(ConstantsLimit, ASelfOverlappingNameCountsAsTheReplacementFindsIt) {
    // QQ in a run of 2,028 Q: the replacement finds 1,014 occurrences side by side, plus the one
    // of the declaration line, and the text grows by 1,015 x 1,024 characters to exactly the
    // limit. Counted with overlaps, the run would hold 2,027 and the query be refused.
    const QString value(1026, 'v');
    const QString head = "/* Declare QQ=" + value + " */\nSELECT " + QString(2028, 'Q') + " -- ";
    const qsizetype limit = qsizetype(1) << 20;
    const qsizetype pad = limit - 1015 * 1024 - head.size();
    ASSERT_GT(pad, 0);
    ASSERT_EQ(ConstantsTextLimit(head.size() + pad), limit);

    const ModuleQueryProcess::ConstantsOutcome fits = PreprocessConstants(head + QString(pad, 'x'));
    ASSERT_FALSE(fits.refused()) << fits.refusal.toStdString();
    EXPECT_EQ(fits.text.size(), limit);
    EXPECT_EQ(fits.text.count(QLatin1Char('v')), 1016 * 1026);  // the declared value itself, and 1,015 copies
    EXPECT_FALSE(fits.text.contains(QLatin1Char('Q')));

    // One more character and the same query no longer fits.
    EXPECT_TRUE(PreprocessConstants(head + QString(pad + 1, 'x')).refused());
}

TEST(ConstantsLimit, ShrinkingAndEqualLengthValuesNeverCountAgainstTheLimit) {
    // A query longer than the largest limit still runs when its constants do not make it grow.
    const QString body = QString(17 << 20, ' ');
    const ModuleQueryProcess::ConstantsOutcome out =
        PreprocessConstants("/* Declare long_name=1 */\n/* Declare x=y */\nselect long_name, x" + body);
    ASSERT_FALSE(out.refused()) << out.refusal.toStdString();
    EXPECT_TRUE(out.text.startsWith("/* Declare 1=1 */\n/* Declare y=y */\nselect 1, y"));
}

}  // namespace
