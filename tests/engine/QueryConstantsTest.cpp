// Constants declared in a query's comment lines, substituted before the query runs.

#include "engine/QueryConstants.h"

#include <QString>
#include <gtest/gtest.h>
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
    EXPECT_EQ(ModuleQueryProcess::PreprocessConstants(GetParam().query), GetParam().expected);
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

}  // namespace
