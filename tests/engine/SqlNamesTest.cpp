#include "engine/SqlNames.h"
#include "support/EngineTest.h"

namespace {

using SqlNamesTest = EngineTest;

TEST_F(SqlNamesTest, CleanForSqlCases) {
    ModuleFileProcess::ReadSQLReservedWords();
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
    for (const auto& [in, out] : cases) EXPECT_EQ(ModuleFileProcess::CleanForSQL(in), out) << in.toStdString();
}

TEST_F(SqlNamesTest, NoKeywordRuleBeforeTheListIsRead) {
    EXPECT_EQ(ModuleFileProcess::CleanForSQL("select"), "select");
}

TEST_F(SqlNamesTest, KeywordListHas143WordsAfterTwoReads) {
    ModuleFileProcess::ReadSQLReservedWords();
    ModuleFileProcess::ReadSQLReservedWords();
    ASSERT_EQ(ModuleFileProcess::SQLReserved.size(), 143);
    EXPECT_EQ(ModuleFileProcess::SQLReserved.first(), "ABORT");
    EXPECT_EQ(ModuleFileProcess::SQLReserved.last(), "WITHOUT");
    QStringList sorted = ModuleFileProcess::SQLReserved;
    sorted.sort();
    EXPECT_EQ(sorted, ModuleFileProcess::SQLReserved);
}

}  // namespace
