// The reasons a replace without rows gives, from the account of a file's lines, for the accounts
// the loading road cannot make on its own (lines left out by an ignored prefix, which only the
// batch's settings carry).

#include "engine/LoadChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(NoRowsReasonTest, SaysHowManyLinesWereLeftOutAndWhy) {
    const auto account = [](qint64 lines, std::map<qint64, qint64> wrongFields, qint64 repeated, qint64 blank,
                            qint64 ignored) {
        LinePreparer::Account a;
        a.lines = lines;
        a.kept = blank;
        a.blankKept = blank;
        a.expectedFields = 2;
        a.wrongFields = std::move(wrongFields);
        a.repeatedHeaders = repeated;
        a.ignored = ignored;
        return a;
    };
    const struct {
        const char* what;
        LinePreparer::Account account;
        QString reason;
    } cases[] = {
        {"ignored lines only", account(2, {}, 0, 0, 2),
         "none of its 2 lines can go into the table: 2 lines begin with \"#\", which is ignored"},
        {"one ignored line", account(1, {}, 0, 0, 1), "its one line cannot go into the table: 1 line begins with \"#\", "
                                                      "which is ignored"},
        {"every kind at once", account(6, {{3, 2}}, 1, 1, 2),
         "none of its 6 lines can go into the table: the settings expect 2 fields, but 2 lines have 3 fields, 1 line "
         "repeats the header line, 1 line is blank and 2 lines begin with \"#\", which is ignored"},
        {"no line, no header", account(0, {}, 0, 0, 0), "the file holds no line to replace the table with"},
    };
    ClassDataFile record;
    record.IgnoreLinesBeginningWith = QStringLiteral("#");
    for (const auto& c : cases) EXPECT_EQ(ModuleFileProcess::NoRowsReason(c.account, record), c.reason) << c.what;
}

}  // namespace
