/*
 * Checks how header text becomes a column name SQLite accepts, and how the reserved-word list
 * reaches the session. Blanks and punctuation are dropped, a leading digit or a keyword in any
 * letter case gets an underscore, and a fresh session already applies the keyword rule.
 */
#include "engine/SqlNames.h"
#include "support/EngineTest.h"

namespace {

using SqlNamesTest = EngineTest;

TEST_F(SqlNamesTest, CleanForSqlCases) {
    ModuleFileProcess::ReadSQLReservedWords(session);
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"Order Date", "OrderDate"},
        {"order-id", "orderid"},
        {"order_id", "order_id"},
        {"2024 Sales", "_2024Sales"},
        {"_1", "_1"},
        {"select", "_select"},
        {"Select", "_Select"},
        {"selection", "selection"},
        {QString::fromUtf8("Größe"), "Gre"},
        {"%$#", ""},
        {"'order'", "_order"},
        {"current_timestamp", "_current_timestamp"},
    };
    // The failing input is streamed with the result, so the broken case is named in the report.
    for (const auto& [in, out] : cases) EXPECT_EQ(ModuleFileProcess::CleanForSQL(in), out) << in.toStdString();
}

TEST_F(SqlNamesTest, KeywordRuleHoldsWithoutReadingTheListIntoTheSession) {
    // The keyword list is a constant of the program: names are made safe even before start-up
    // has copied the list into the session for the colouring.
    Session fresh;
    EXPECT_TRUE(fresh.SQLReserved.isEmpty());
    EXPECT_EQ(ModuleFileProcess::CleanForSQL("select"), "_select");
}

TEST_F(SqlNamesTest, KeywordListHas143WordsAfterTwoReads) {
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleFileProcess::ReadSQLReservedWords(session);
    // A second read still leaves 143 words, not twice that, and the list is kept in ascending
    // order.
    ASSERT_EQ(session.SQLReserved.size(), 143);
    EXPECT_EQ(session.SQLReserved.first(), "ABORT");
    EXPECT_EQ(session.SQLReserved.last(), "WITHOUT");
    QStringList sorted = session.SQLReserved;
    sorted.sort();
    EXPECT_EQ(sorted, session.SQLReserved);
}

}  // namespace
