#include "engine/LineSplitter.h"
#include "engine/QuotedRecords.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

struct RecordCase {
    const char* what;
    LineList lines;
    std::string delimiter;
    std::vector<Fields> records;  // each record as the splitter cuts it after the join
};

const std::vector<RecordCase>& cases() {
    static const std::vector<RecordCase> all = {
        {"no quotes", {"a,b", "c,d"}, ",", {{"a", "b"}, {"c", "d"}}},
        {"quoted line break", {"1,\"first", "second\",10", "2,x,20"}, ",", {{"1", "first\nsecond", "10"}, {"2", "x", "20"}}},
        {"several breaks and an empty line inside",
         {"1,\"a", "", "b,", "c\"", "2"},
         ",",
         {{"1", "a\n\nb,\nc"}, {"2"}}},
        {"doubled quotes do not close the field", {"\"say \"\"hi\"\"", "then\",x"}, ",", {{"say \"hi\"\nthen", "x"}}},
        {"doubled quote at the line end", {"\"a\"\"", "b\"", "c"}, ",", {{"a\"\nb"}, {"c"}}},
        {"a closing quote at the line end ends the record", {"\"a\"", "\"b\""}, ",", {{"a"}, {"b"}}},
        {"blanks before the opening quote", {"x,  \"a", "b\"  ,y"}, ",", {{"x", "a\nb", "y"}}},
        {"text after the closing quote stays in the field", {"\"a", "b\"c,d"}, ",", {{"a\nbc", "d"}}},
        {"an opening quote in a later field", {"x,y,\"a", "b\""}, ",", {{"x", "y", "a\nb"}}},
        // A quote that does not open a field is an ordinary character: no join.
        {"inch marks", {"12\",14\"", "1,2"}, ",", {{"12\"", "14\""}, {"1", "2"}}},
        {"quote inside a field", {"ab\"c,d", "e,f"}, ",", {{"ab\"c", "d"}, {"e", "f"}}},
        {"Tab before a quote is no blank", {"x,\t\"a", "b"}, ",", {{"x", "\t\"a"}, {"b"}}},
        {"quote after the closing quote's field text", {"\"a\"b\"c,d", "e"}, ",", {{"ab\"c", "d"}, {"e"}}},
        // Tab-delimited.
        {"Tab records", {"1\t\"a", "b\tc\"\t2", "3\tx\t4"}, "\t", {{"1", "a\nb\tc", "2"}, {"3", "x", "4"}}},
        {"comma is text in a Tab file", {"1\t\"a,", "b\""}, "\t", {{"1", "a,\nb"}}},
        // A quote still open at the end: that record and the lines after it stay plain lines.
        {"open to the end",
         {"1,\"ok", "two\"", "2,\"open,20", "3,after", "4,x"},
         ",",
         {{"1", "ok\ntwo"}, {"2", "\"open", "20"}, {"3", "after"}, {"4", "x"}}},
        {"a quote on a later line closes the open field", {"2,\"open,20", "3,after", "4,\"x"}, ",",
         {{"2", "open,20\n3,after\n4,x"}}},
        {"open on the last line", {"a,b", "\"c"}, ",", {{"a", "b"}, {"\"c"}}},
        {"nothing", {}, ",", {}},
    };
    return all;
}

TEST(QuotedRecordsTest, JoinKeepsQuotedLineBreaksInOneRecord) {
    LineSplitter splitter;
    for (const auto& c : cases()) {
        LineList lines = c.lines;
        QuotedRecords::join(lines, c.delimiter);
        ASSERT_EQ(lines.size(), c.records.size()) << c.what;
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& fields = splitter.split(lines[i], c.delimiter);
            EXPECT_EQ(Fields(fields.begin(), fields.end()), c.records[i]) << c.what << ", record " << i;
        }
        // Joining again changes nothing.
        LineList again = lines;
        QuotedRecords::join(again, c.delimiter);
        EXPECT_EQ(again, lines) << c.what;
        // The head is the start of the join.
        for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{10}}) {
            const LineList expected(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size())));
            EXPECT_EQ(QuotedRecords::head(c.lines, c.delimiter, n), expected) << c.what << ", head " << n;
        }
    }
}

TEST(QuotedRecordsTest, TheJoinerMakesTheRecordsOfTheWholeJoinLineByLine) {
    for (const auto& c : cases()) {
        LineList joined = c.lines;
        QuotedRecords::join(joined, c.delimiter);
        QuotedRecords::Joiner joiner(c.delimiter);
        LineList records;
        const auto take = [&](std::string_view record) { records.emplace_back(record); };
        for (const std::string& line : c.lines) joiner.add(line, take);
        joiner.finish(take);
        EXPECT_EQ(records, joined) << c.what;
        // A joiner goes on after its finish as a new one would.
        records.clear();
        for (const std::string& line : c.lines) joiner.add(line, take);
        joiner.finish(take);
        EXPECT_EQ(records, joined) << c.what << ", again";
    }
}

TEST(QuotedRecordsTest, TheRecordCounterCountsRecordsThatEndWithinTheLines) {
    const LineList lines{"1,\"a", "b\",x", "2,y", "3,\"c", "", "d\"", "4,\"never"};
    const size_t endedAfter[] = {0, 1, 2, 2, 2, 3, 3};  // records ended after each line
    QuotedRecords::RecordCounter growing(",");
    for (size_t n = 1; n <= lines.size(); ++n) {
        const LineList prefix(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(growing.count(prefix), endedAfter[n - 1]) << n << " lines";
        QuotedRecords::RecordCounter fresh(",");
        EXPECT_EQ(fresh.count(prefix), endedAfter[n - 1]) << n << " lines, counted at once";
    }
    // A shorter list (lines read again from the start) is counted anew.
    EXPECT_EQ(growing.count(LineList{"\"x", "y\""}), 1u);
    EXPECT_EQ(growing.count(LineList{}), 0u);
    // Each case: every record of the join ends within the lines, except where a quote stays open
    // to the end (the lines from there on are plain lines in the join, but nothing ends them).
    for (const auto& c : cases()) {
        LineList joined = c.lines;
        QuotedRecords::join(joined, c.delimiter);
        const std::string what = c.what;
        const size_t expected = what == "open to the end" ? 1
                                : what == "open on the last line" ? 1
                                : what == "a quote on a later line closes the open field" ? 1
                                : joined.size();
        QuotedRecords::RecordCounter counter(c.delimiter);
        EXPECT_EQ(counter.count(c.lines), expected) << c.what;
    }
}

TEST(QuotedRecordsTest, OpenAtEnd) {
    const struct {
        std::string line;
        std::string delimiter;
        bool inside;
        bool open;
    } cases[] = {
        {"a,b", ",", false, false},
        {"a,\"b", ",", false, true},
        {"a,\"b\"", ",", false, false},
        {"a,\"b\"\"", ",", false, true},
        {"a,b\"", ",", false, false},
        {"", ",", true, true},               // an empty line inside a quoted field
        {"x", ",", true, true},
        {"x\",y", ",", true, false},
        {"x\"\",y", ",", true, true},
        {"x\",\"y", ",", true, true},       // closes, then a new quoted field opens
        {"a \"b", " ", false, true},        // the blank delimiter's own rule (no blanks skipped)
        {"a,\"b", "", false, false},        // no delimiter: nothing is quoted
        {"a\"b\"c", "\"", false, false},    // the quote as delimiter is no quote
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedRecords::openAtEnd(c.line, c.delimiter, c.inside), c.open)
            << c.line << " inside " << c.inside;
}

TEST(QuotedRecordsTest, OnlyCommaAndTabFilesAreReadAsRecords) {
    EXPECT_TRUE(QuotedRecords::appliesTo(","));
    EXPECT_TRUE(QuotedRecords::appliesTo("\t"));
    EXPECT_FALSE(QuotedRecords::appliesTo(" "));
    EXPECT_FALSE(QuotedRecords::appliesTo(";"));
    EXPECT_FALSE(QuotedRecords::appliesTo(""));
}

TEST(QuotedRecordsTest, ALongRecordIsJoinedOnce) {
    // One quoted field over 100,000 lines, then a plain line.
    LineList lines{"1,\"start"};
    for (int i = 0; i < 100000; ++i) lines.push_back("l" + std::to_string(i));
    lines.back() += "\",end";
    lines.push_back("2,x,y");
    QuotedRecords::join(lines, ",");
    ASSERT_EQ(lines.size(), 2u);
    LineSplitter splitter;
    const auto& fields = splitter.split(lines[0], ",");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1].substr(0, 9), "start\nl0\n");
    EXPECT_EQ(fields[2], "end");
    EXPECT_EQ(lines[1], "2,x,y");
}

}  // namespace
