// What a load checks before it changes anything, each check called on its own with the reason it
// gives written out word for word. The road a refused load takes (the old table kept whole, the
// message with the file's name) is tested in ReplaceTableTest; the import windows' Accept, which
// runs the same checks, in their own tests.

#include "engine/LoadChecks.h"
#include "support/SalesSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace ModuleFileProcess;

// Reasons are compared word for word; %1 takes the table name exactly as given, quotes included.
const QString kDotInName = QStringLiteral(
    "the table name \"%1\" holds a \".\" outside quotes, which SQLite reads as the name of another database: please "
    "choose a name without it");
const QString kNoName = QStringLiteral("the table has no name: please give it one");
const QString kNoColumn = QStringLiteral("no column is included: please include at least one column");

// A name of blanks only counts as no name, while a trailing blank is allowed. A dot outside quotes
// is refused even after a quoted part, but a dot inside double quotes, brackets, single quotes or
// backquotes is part of the one name.
TEST(TableNameProblemTest, RefusesAnEmptyNameAndADotOutsideQuotes) {
    const struct {
        const char* name;
        QString reason;
    } cases[] = {
        {"", kNoName},
        {"   ", kNoName},
        {"main.victim", kDotInName.arg("main.victim")},
        {"temp.loaded", kDotInName.arg("temp.loaded")},
        // A quoted part before the dot is a database's name all the same.
        {"\"x\".sales", kDotInName.arg("\"x\".sales")},
        {"sales", QString()},
        {"sales ", QString()},
        // A dot inside quotes of any kind is part of the one name; a doubled quote stands for one.
        {"\"q1.2024\"", QString()},
        {"[q1.2024]", QString()},
        {"'q1.2024'", QString()},
        {"`q1.2024`", QString()},
        {"\"a\"\".b\"", QString()},
    };
    // The name is printed in brackets so blanks show in the failure output.
    for (const auto& c : cases) EXPECT_EQ(TableNameProblem(QString::fromUtf8(c.name)), c.reason) << "[" << c.name << "]";
}

TEST(TableCreateProblemTest, RefusesWhatCannotMakeOneTableOfTheseColumns) {
    QStringList wide;
    for (int i = 0; i < 2001; ++i) wide << QStringLiteral("c%1").arg(i);
    // wide holds 2,001 names, c0 to c2000, and widest its first 2,000, the most the check allows.
    const QStringList widest = wide.mid(0, 2000);
    const struct {
        const char* what;
        QString table;
        QStringList columns;
        QString reason;
    } cases[] = {
        // What TableNameProblem refuses comes first.
        {"a table of another database", "main.victim", {"id", "name"}, kDotInName.arg("main.victim")},
        {"no table name", "", {"id", "name"}, kNoName},
        {"no table name and no column", "", {}, kNoName},
        {"no column", "a", {}, kNoColumn},
        {"2,001 columns", "a", wide,
         "the table would have 2001 columns; SQLite takes at most 2,000 in one table: please leave some out"},
        {"2,000 columns", "a", widest, QString()},
        {"a column SQLite reads as a keyword", "sales", {"id", "select"},
         "the column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out"},
        {"two columns of one name in another letter case", "sales", {"id", "ID"},
         "the table cannot be made with these columns (duplicate column name: ID): please rename or leave out the "
         "columns it names"},
        {"a table name SQLite reads as a keyword", "select", {"id"},
         "the table name \"select\" cannot be used (near \"select\": syntax error): please choose another name"},
        {"a column name that reads as two columns", "sales", {"id", "a varchar, b"},
         "the column name \"a varchar, b\" cannot be used (it does not read as one name): please rename the column or "
         "leave it out"},
        // A dot inside quotes is part of the one name.
        {"double quotes", "\"q1.2024\"", {"id"}, QString()},
        {"brackets", "[q1.2024]", {"id"}, QString()},
        {"single quotes", "'q1.2024'", {"id"}, QString()},
        {"backquotes", "`q1.2024`", {"id"}, QString()},
        {"a doubled quote", "\"a\"\".b\"", {"id"}, QString()},
        {"plain names", "sales", {"id", "name"}, QString()},
    };
    // The name checks come first, so an empty name with no columns gives kNoName; reasons for
    // names SQLite cannot take quote its error text in parentheses.
    for (const auto& c : cases) EXPECT_EQ(TableCreateProblem(c.table, c.columns), c.reason) << c.what;
}

// The same columns cut from fixed-width lines: id from column 1 for 3, name from column 4 for 4.
void fixedWidth(ClassDataFile& s) {
    s.IsFixedWidth = true;
    s.IsFixedDefineFieldsStarts = {1, 4};
    // salesSettings holds two names and two include entries, so two starts and two lengths agree
    // with them.
    s.IsFixedDefineFieldsLengths = {3, 4};
}

// The fields to a line are DelimiterGuessedFieldUbound + 1 and must lie in 1 to 2147483647: ubound
// -5 gives -4, 2147483647 gives 2147483648, and the qint64 maximum is reported one past itself
// rather than wrapped.
TEST(SettingsListsProblemTest, RefusesListsThatDisagreeAndNumbersOutOfRange) {
    const struct {
        const char* what;
        std::function<void(ClassDataFile&)> edit;
        QString reason;
    } cases[] = {
        {"delimited settings that agree", [](ClassDataFile&) {}, QString()},
        {"a column past the fields of a line, left out",
         [](ClassDataFile& s) {
             s.HeadersCured << "city";
             // A name beyond the line's two fields is allowed because it is left out.
             s.HeadersInclude << false;
         },
         QString()},
        {"fewer names than include entries", [](ClassDataFile& s) { s.HeadersCured = QStringList{"id"}; },
         "its settings do not agree with each other: 1 column name, 2 include entries and 2 fields to a line"},
        {"fewer include entries than names", [](ClassDataFile& s) { s.HeadersInclude = {true}; },
         "its settings do not agree with each other: 2 column names, 1 include entry and 2 fields to a line"},
        {"an included column that no line has",
         [](ClassDataFile& s) {
             s.HeadersCured << "city";
             // The same third name, now included, needs a field that no line has.
             s.HeadersInclude << true;
         },
         "its settings do not agree with each other: 3 column names, 3 include entries and 2 fields to a line"},
        {"one field to a line for two columns", [](ClassDataFile& s) { s.DelimiterGuessedFieldUbound = 0; },
         "its settings do not agree with each other: 2 column names, 2 include entries and 1 field to a line"},
        {"the largest field count a number can hold",
         [](ClassDataFile& s) { s.DelimiterGuessedFieldUbound = std::numeric_limits<qint64>::max(); },
         "its settings do not fit: they give 9223372036854775808 fields to a line, where a line holds 1 to 2147483647"},
        {"a field count one past the largest", [](ClassDataFile& s) { s.DelimiterGuessedFieldUbound = 2147483647; },
         "its settings do not fit: they give 2147483648 fields to a line, where a line holds 1 to 2147483647"},
        {"a negative field count", [](ClassDataFile& s) { s.DelimiterGuessedFieldUbound = -5; },
         "its settings do not fit: they give -4 fields to a line, where a line holds 1 to 2147483647"},
        {"no field to a line", [](ClassDataFile& s) { s.DelimiterGuessedFieldUbound = -1; },
         "its settings do not fit: they give 0 fields to a line, where a line holds 1 to 2147483647"},
        // A number the settings file held past any integer is quoted as the file holds it.
        {"a number past the integer range in the settings file",
         [](ClassDataFile& s) { s.SettingsNumberPastRange = "DelimiterGuessedFieldUbound as 99999999999999999999"; },
         "its settings do not fit: its settings file gives DelimiterGuessedFieldUbound as 99999999999999999999, far more "
         "than any line holds"},
        {"fixed-width settings that agree", fixedWidth, QString()},
        {"fixed width: three names for two starts",
         [](ClassDataFile& s) {
             fixedWidth(s);
             s.HeadersCured = QStringList{"id", "name", "city"};
             // For fixed width the starts take the place of the field count: names, include
             // entries, starts and lengths must all be equal in number.
             s.HeadersInclude = {true, true, true};
         },
         "its settings do not agree with each other: 3 column names, 3 include entries, 2 field starts and 2 lengths"},
        {"fixed width: more lengths than starts",
         [](ClassDataFile& s) {
             fixedWidth(s);
             s.IsFixedDefineFieldsLengths = {3, 4, 5};
         },
         "its settings do not agree with each other: 2 column names, 2 include entries, 2 field starts and 3 lengths"},
        {"fixed width: fewer include entries than starts",
         [](ClassDataFile& s) {
             fixedWidth(s);
             s.HeadersInclude = {true};
         },
         "its settings do not agree with each other: 2 column names, 1 include entry, 2 field starts and 2 lengths"},
        {"fixed width: more starts than lengths",
         [](ClassDataFile& s) {
             fixedWidth(s);
             // More starts than lengths gets its own message, naming both counts.
             s.IsFixedDefineFieldsLengths = {3};
         },
         "its fixed-width settings give 2 field starts but only 1 length"},
        {"fixed width: one start and no length",
         [](ClassDataFile& s) {
             fixedWidth(s);
             s.IsFixedDefineFieldsStarts = {1};
             s.IsFixedDefineFieldsLengths = {};
         },
         "its fixed-width settings give 1 field start but only 0 lengths"},
        {"fixed width: a start of 0",
         [](ClassDataFile& s) {
             fixedWidth(s);
             // A start of 0 is refused here, though preparation alone would cut such a field from
             // the characters inside the line.
             s.IsFixedDefineFieldsStarts = {1, 0};
         },
         "its fixed-width settings do not fit: field 2 starts at 0 and is 4 long, where starts and lengths lie between 1 "
         "and 2147483647"},
        {"fixed width: the largest length a number can hold",
         [](ClassDataFile& s) {
             fixedWidth(s);
             s.IsFixedDefineFieldsLengths = {3, std::numeric_limits<qint64>::max()};
         },
         "its fixed-width settings do not fit: field 2 starts at 4 and is 9223372036854775807 long, where starts and "
         "lengths lie between 1 and 2147483647"},
    };
    for (const auto& c : cases) {
        ClassDataFile settings = salesSettings();
        // Each case edits fresh sales settings, so no edit carries over to the next case.
        c.edit(settings);
        EXPECT_EQ(SettingsListsProblem(settings), c.reason) << c.what;
    }
}

// A load is refused for its table's name first, then for lists that disagree, then for columns
// SQLite does not take: the first reason is the one given.
TEST(SettingsLoadProblemTest, GivesTheNameFirstThenTheListsThenTheColumns) {
    const struct {
        const char* what;
        std::function<void(ClassDataFile&)> edit;
        QString reason;
    } cases[] = {
        {"settings that can load", [](ClassDataFile&) {}, QString()},
        {"no name and lists that disagree",
         [](ClassDataFile& s) {
             s.TableNameChosen = "";
             // Both the name and the lists are wrong; only the name's reason is given.
             s.HeadersInclude = {true};
         },
         kNoName},
        {"lists that disagree and no column included",
         [](ClassDataFile& s) {
             s.HeadersCured = QStringList{"id"};
             // The disagreeing lists are reported ahead of the fact that no column is included.
             s.HeadersInclude = {false, false};
         },
         "its settings do not agree with each other: 1 column name, 2 include entries and 2 fields to a line"},
        {"no column included", [](ClassDataFile& s) { s.HeadersInclude = {false, false}; }, kNoColumn},
        // Only the included columns make the table: a left-out name SQLite cannot take is no matter.
        {"a left-out column named select",
         [](ClassDataFile& s) {
             s.HeadersCured = QStringList{"id", "select"};
             // The left-out name is never checked against SQLite, so the load may go ahead.
             s.HeadersInclude = {true, false};
         },
         QString()},
        {"an included column named select",
         [](ClassDataFile& s) { s.HeadersCured = QStringList{"id", "select"}; },
         "the column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out"},
    };
    for (const auto& c : cases) {
        ClassDataFile settings = salesSettings();
        c.edit(settings);
        EXPECT_EQ(SettingsLoadProblem(settings), c.reason) << c.what;
    }
}

// What an import window shows when it cannot accept: the load's reason as a sentence of its own,
// or, with "Remember" ticked, what the settings file cannot hold and how to load without it.
TEST(AcceptProblemTest, SaysWhatTheLoadOrTheSettingsFileWouldRefuseAsASentence) {
    // The load's reason becomes a sentence, capitalised and ending in a full stop; with
    // SaveRequested set, a comma in a column name is refused as well, with its own message.
    const struct {
        const char* what;
        std::function<void(ClassDataFile&)> edit;
        QString message;
    } cases[] = {
        {"settings that can load", [](ClassDataFile&) {}, QString()},
        {"no table name", [](ClassDataFile& s) { s.TableNameChosen = ""; }, "The table has no name: please give it one."},
        {"a table of another database", [](ClassDataFile& s) { s.TableNameChosen = "main.t"; },
         "The table name \"main.t\" holds a \".\" outside quotes, which SQLite reads as the name of another database: "
         "please choose a name without it."},
        {"no column included", [](ClassDataFile& s) { s.HeadersInclude = {false, false}; },
         "No column is included: please include at least one column."},
        {"a column named select", [](ClassDataFile& s) { s.HeadersCured = QStringList{"id", "select"}; },
         "The column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out."},
        {"a column name holding a comma, not remembered", [](ClassDataFile& s) { s.HeadersCured = QStringList{"id", "'a,b'"}; },
         QString()},
        {"a column name holding a comma, remembered",
         [](ClassDataFile& s) {
             s.HeadersCured = QStringList{"id", "'a,b'"};
             // The comma matters only once the settings are to be remembered; unremembered, the
             // same name loads.
             s.SaveRequested = true;
         },
         "These settings cannot be remembered: the column name \"'a,b'\" holds a comma, which separates the names in the "
         "settings file. Untick \"Remember\" to load the file without remembering them."},
        // What the load refuses is said first, remembered or not.
        {"no table name, remembered",
         [](ClassDataFile& s) {
             s.TableNameChosen = "";
             s.HeadersCured = QStringList{"id", "'a,b'"};
             // The missing name is reported even though the comma would also block remembering.
             s.SaveRequested = true;
         },
         "The table has no name: please give it one."},
    };
    for (const auto& c : cases) {
        ClassDataFile settings = salesSettings();
        c.edit(settings);
        EXPECT_EQ(AcceptProblem(settings), c.message) << c.what;
    }
}

// Only a delimited file with a header at line zero, followed by nothing but empty or blank lines,
// is refused; a header alone, no header or fixed width gives no reason here.
TEST(NoSampleLineReasonTest, RefusesAHeaderLineFollowedByBlankLinesOnly) {
    const struct {
        const char* what;
        bool fixedWidth;
        bool header;
        LineList lines;
        QString reason;
    } cases[] = {
        {"a header line and blank lines", false, true, {"id,name", "", "   "},
         "it holds only its header line and blank lines, no line to take the columns from"},
        {"a header line and a row", false, true, {"id,name", "", "1,Ann"}, QString()},
        {"a header line only", false, true, {"id,name"}, QString()},
        {"no header line", false, false, {"1,Ann", ""}, QString()},
        {"fixed width", true, true, {"ID NAME", ""}, QString()},
    };
    for (const auto& c : cases) {
        ClassDataFile record;
        record.IsFixedWidth = c.fixedWidth;
        record.HasHeadersAtLineZero = c.header;
        record.FileLines = c.lines;
        EXPECT_EQ(NoSampleLineReason(record), c.reason) << c.what;
    }
}

TEST(NoRowsReasonTest, SaysHowManyLinesWereLeftOutAndWhy) {
    const auto account = [](qint64 lines, std::map<qint64, qint64> wrongFields, qint64 repeated, qint64 blank,
                            qint64 ignored) {
        // The kept count equals the blank lines alone, so no line with data is kept; wrongFields
        // maps a field count to the number of lines having it, so {{3, 2}} is two lines of three
        // fields.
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
    // The accounts the loading road cannot make on its own: lines left out by an ignored prefix,
    // which only the batch's settings carry.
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
    // The ignored prefix comes from the record and is quoted in the reasons; the account only
    // gives how many lines it removed.
    record.IgnoreLinesBeginningWith = QStringLiteral("#");
    // One line gets the "its one line" wording, and an account with no lines gets a reason of its
    // own.
    for (const auto& c : cases) EXPECT_EQ(NoRowsReason(c.account, record), c.reason) << c.what;
}

}  // namespace
