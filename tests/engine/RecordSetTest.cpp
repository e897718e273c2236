// The compact cell storage of record sets: every cell reads back as it went in (text, empty text,
// NULL) whatever the row's size and wherever the row lands, and a large result costs little more
// than its text.

#include "engine/RecordSet.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(RecordSet, CellsReadBackAcrossNarrowAndWideRowsAndManyBlocks) {
    // Rows of every kind in turn: short text with NULL and empty cells, a row just under and one
    // over the 32 KiB at which offsets take four bytes, a row with a NULL after a long cell, and
    // enough rows to fill several blocks and index chunks.
    const std::string justUnder(0x7FFF - 2, 'u');
    const std::string over(0x8000, 'o');
    const std::string huge(5 << 20, 'h');  // larger than any block
    RecordSetBuilder builder(QStringList{"a", "b", "c"});
    const qint64 rows = 140000;
    auto expected = [&](qint64 r, int c) -> std::pair<std::string, bool> {
        switch (r % 7) {
            case 0: return {c == 1 ? "" : "r" + std::to_string(r) + "c" + std::to_string(c), c == 2};
            case 1: return {c == 0 ? justUnder : (c == 1 ? "x" : ""), false};
            case 2: return {c == 1 ? over : "y", false};
            case 3: return {c == 0 ? over : "", c != 0};
            case 4: return {r == 4 && c == 2 ? huge : "z", false};
            case 5: return {std::string("Gr\xC3\xB6\xC3\x9F" "e"), false};
            default: return {"", true};
        }
    };
    for (qint64 r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c) {
            const auto [text, null] = expected(r, c);
            builder.appendCell(text.data(), text.size(), null);
        }
        builder.finishRow();
    }
    const std::shared_ptr<const RecordSet> set = builder.finish();
    ASSERT_EQ(set->recordCount(), rows);
    ASSERT_EQ(set->fieldCount(), 3);
    for (qint64 r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c) {
            const auto [text, null] = expected(r, c);
            ASSERT_EQ(set->rawValue(r, c), text) << "row " << r << " column " << c;
            ASSERT_EQ(set->isNull(r, c), null) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(set->value(5, 0), QString::fromUtf8("Größe"));
    EXPECT_THROW(set->rawValue(rows, 0), std::out_of_range);
    EXPECT_THROW(set->rawValue(0, 3), std::out_of_range);
    EXPECT_THROW(set->isNull(-1, 0), std::out_of_range);
}

TEST(RecordSet, ShortRowsAreFilledWithNullsAndExtraCellsDropped) {
    RecordSetBuilder builder(QStringList{"a", "b"});
    builder.appendCell("one");
    builder.finishRow();
    builder.appendCell("x");
    builder.appendCell("y");
    builder.appendCell("beyond");
    builder.finishRow();
    builder.finishRow();
    const auto set = builder.finish();
    ASSERT_EQ(set->recordCount(), 3);
    EXPECT_EQ(set->value(0, 0), "one");
    EXPECT_TRUE(set->isNull(0, 1));
    EXPECT_EQ(set->value(1, 1), "y");
    EXPECT_TRUE(set->isNull(2, 0));
    EXPECT_TRUE(set->isNull(2, 1));
}

TEST(RecordSet, SetsWithoutRowsOrColumns) {
    EXPECT_EQ(RecordSetBuilder(QStringList{"a"}).finish()->recordCount(), 0);
    RecordSetBuilder none(QStringList{});
    none.finishRow();
    const auto set = none.finish();
    EXPECT_EQ(set->recordCount(), 1);
    EXPECT_EQ(set->fieldCount(), 0);
    EXPECT_THROW(set->value(0, 0), std::out_of_range);
    EXPECT_EQ(RecordSet().recordCount(), 0);
}

TEST(RecordSet, ALargeResultCostsLittleMoreThanItsText) {
    // 300,000 rows of eight 5-byte cells: 40 bytes of text a row. Two bytes of offset a cell and
    // one index entry a row bring it to 64; blocks and index chunks filled only in part may add a
    // little. Eight-byte offsets a cell (104 a row) or a copy kept while growing would not fit.
    RecordSetBuilder builder(QStringList{"1", "2", "3", "4", "5", "6", "7", "8"});
    const qint64 rows = 300000;
    for (qint64 r = 0; r < rows; ++r) {
        for (int c = 0; c < 8; ++c) builder.appendCell("abcde", 5, false);
        builder.finishRow();
    }
    const auto set = builder.finish();
    const double perRow = static_cast<double>(set->byteSize()) / rows;
    EXPECT_GE(perRow, 64.0);
    EXPECT_LE(perRow, 80.0);
}

}  // namespace
