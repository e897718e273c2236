// The settings of the custom import window, driven without any widget: the cascade from the
// boxes into the record, the presets, the header step, the sample and the column list.
#include "engine/CustomImportForm.h"

#include "engine/SqlNames.h"
#include "support/EngineTest.h"

#include <cmath>

namespace {

using Fit = CustomImportForm::HeaderFit;
using Range = CustomImportForm::Range;

// Fixture for driving CustomImportForm with no widget. Every message the form raises lands in
// `messages`, so a case can assert either silence or the exact text. SQL problems go to
// `session.sqlLog`, which the header-step cases inspect.
class CustomImportFormTest : public EngineTest {
protected:
    // The base SetUp runs first so the session exists before the reserved words are read into it.
    // The presets are filled here, before any `formFor` call hands the table to a form.
    void SetUp() override {
        EngineTest::SetUp();
        ModuleFileProcess::ReadSQLReservedWords(session);
        ModuleImportFilePresets::AddPresets(presets);
    }

    // A form over `record` whose messages are collected in `messages`.
    std::unique_ptr<CustomImportForm> formFor(ClassDataFile& record) {
        // The form writes its results into `record` (the cases read the record's fields after each
        // call), so the record must outlive the form. The lambda appends each message in the order
        // raised.
        return std::make_unique<CustomImportForm>(
            record, presets, [this](const QString& text) { messages << text; }, &session.sqlLog);
    }

    // Only the name and the lines are set; every other field keeps its default, so the delimiter
    // starts empty. The name feeds the table name box, e.g. "DhcpSrvLog-Mon.log" shows
    // "DhcpSrvLogMon".
    static ClassDataFile recordOf(LineList lines, const QString& name = QStringLiteral("data.log")) {
        ClassDataFile r;
        r.DataFileName = name;
        r.FileLines = std::move(lines);
        return r;
    }

    // Each helper projects one column of the rows, so a whole list is compared in one expectation:
    // names here, then data, header text and include flags below.
    static QStringList names(const CustomImportForm::Columns& c) {
        QStringList out;
        for (const auto& row : c.rows) out << row.name;
        return out;
    }
    static QStringList data(const CustomImportForm::Columns& c) {
        QStringList out;
        for (const auto& row : c.rows) out << row.data;
        return out;
    }
    static QStringList headers(const CustomImportForm::Columns& c) {
        QStringList out;
        for (const auto& row : c.rows) out << row.header;
        return out;
    }
    static QList<bool> includes(const CustomImportForm::Columns& c) {
        QList<bool> out;
        for (const auto& row : c.rows) out << row.include;
        return out;
    }

    // Filled by `AddPresets` in SetUp. The DHCP case expects the preset's header to be
    // `PresetHeaders[1]`.
    ModuleImportFilePresets::PresetTable presets;
    // Cleared at the top of each loop iteration wherever a case asserts on it, since an earlier
    // case may have left a message.
    QStringList messages;
};

// Preset names as `choosePreset` matches them: the whole name, letter case ignored. A shorter name
// such as "Microsoft IIS" applies nothing.
const QString kDhcp = QStringLiteral("Microsoft DHCP log file");
const QString kIis = QStringLiteral("Microsoft IIS log file");
const QString kIis10 = QStringLiteral("Microsoft Internet Information Services 10.0 Default Options log file");

}  // namespace

// ---- Conversions -------------------------------------------------------------------------------

TEST_F(CustomImportFormTest, TextReadsAsItsLeadingNumber) {
    // `textToNumber` reads the longest leading number and ignores the rest. "16abc" gives 16. "1e"
    // gives 1, because an exponent without digits is dropped. "1,5" gives 1, because a comma is
    // not a decimal point. "0x1A" gives 0. "- 4" gives 0, because the sign must touch the digits.
    // "1e-400" underflows to 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"", 0},     {"x", 0},      {"16", 16},    {" 16", 16}, {"2.5", 2.5}, {"-5", -5},  {"+3", 3},
                 {".5", 0.5}, {"1e2", 100},  {"16abc", 16}, {"1e", 1},   {"3.", 3},    {"- 4", 0},  {"1,5", 1},
                 {"0x1A", 0}, {"1e-400", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CustomImportForm::textToNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // Overflow gives infinity rather than 0. The field count case "1e400" relies on this to be
    // capped at 2000.
    EXPECT_TRUE(std::isinf(CustomImportForm::textToNumber(QStringLiteral("1e400"))));
}

// The delimiter box keeps the typed text as is. The code box shows the code of its first character
// only, and the record gets that one character. With a character beyond 0xFFFF the code box shows
// the full code point 128512, while the record gets no delimiter, since one UTF-16 unit cannot
// hold it.
TEST_F(CustomImportFormTest, DelimiterBoxSetsTheCodeBoxWhichSetsTheRecord) {
    const struct {
        QString typed;
        QString code;
        QString delimiter;
    } cases[] = {
        {QStringLiteral(","), QStringLiteral("44"), QStringLiteral(",")},
        {QStringLiteral("\t"), QStringLiteral("9"), QStringLiteral("\t")},
        {QStringLiteral("ab"), QStringLiteral("97"), QStringLiteral("a")},  // only the first character
        {QStringLiteral("\\t"), QStringLiteral("92"), QStringLiteral("\\")},  // no escape is read
        {QStringLiteral("|x"), QStringLiteral("124"), QStringLiteral("|")},
        {QStringLiteral("\u00e9"), QStringLiteral("233"), QStringLiteral("\u00e9")},
        {QStringLiteral("\u20ac"), QStringLiteral("8364"), QStringLiteral("\u20ac")},
        // A character beyond 0xFFFF: its whole code, never half of it, and no delimiter.
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("128512"), QString()},
        {QString(), QString(), QString()},
    };
    // Each case starts from a record whose delimiter is a space, so an empty result proves the
    // form cleared it rather than left it.
    for (const auto& c : cases) {
        ClassDataFile r = recordOf({"a"});
        r.DelimiterGuessed = QStringLiteral(" ");  // as an analysis may have left it
        auto form = formFor(r);
        form->setDelimiterText(c.typed);
        EXPECT_EQ(form->delimiterText(), c.typed);
        EXPECT_EQ(form->codeText(), c.code) << c.typed.toStdString();
        EXPECT_EQ(r.DelimiterGuessed, c.delimiter) << c.typed.toStdString();
        // Neither the astral case nor the empty case may leave a NUL character as the delimiter.
        EXPECT_FALSE(r.DelimiterGuessed.contains(QChar(0)));
    }
    EXPECT_TRUE(messages.isEmpty());
}

// The code box is read with `textToNumber` and truncated: "44.9" gives ",", "1e2" gives 100, which
// is "d". Only codes 1 to 65535 outside the surrogate range 55296 to 57343 give a delimiter. Zero,
// negatives, non-numbers, 65536 and above, and infinity all clear it.
TEST_F(CustomImportFormTest, CodeBoxSetsTheRecordAndLeavesTheDelimiterBox) {
    const struct {
        const char* code;
        QString delimiter;
    } cases[] = {
        {"124", QStringLiteral("|")},   {"9", QStringLiteral("\t")},  {"44.9", QStringLiteral(",")},
        {" 59", QStringLiteral(";")},   {"1e2", QStringLiteral("d")}, {"65535", QString(QChar(0xFFFF))},
        {"1", QString(QChar(1))},       {"-5", QString()},            {"", QString()},
        {"0", QString()},               {"x", QString()},             {"55296", QString()},  // a lone surrogate
        {"57343", QString()},           {"65536", QString()},         {"128512", QString()},
        {"1e400", QString()},
    };
    for (const auto& c : cases) {
        ClassDataFile r = recordOf({"a"});
        auto form = formFor(r);
        // The delimiter box is filled first, so the case can show that the code box overrides the
        // record while the delimiter box still shows ",".
        form->setDelimiterText(QStringLiteral(","));
        form->setCodeText(QString::fromLatin1(c.code));
        EXPECT_EQ(r.DelimiterGuessed, c.delimiter) << c.code;
        EXPECT_EQ(form->delimiterText(), QStringLiteral(",")) << c.code;
        EXPECT_EQ(form->codeText(), QString::fromLatin1(c.code));
    }
    EXPECT_TRUE(messages.isEmpty());
}

// The upper bound is the truncated count minus one: "16" gives 15, "2.5" gives 1, "0.5" gives 0,
// "" gives -1, "-3" gives -4. Counts above 2000, including infinity, give 1999, rewrite the box to
// "2000" and post one message naming 2000. "-1e400" gives the int minimum with no message.
TEST_F(CustomImportFormTest, FieldCountSetsTheUpperBoundCappedAtTheColumnLimit) {
    const struct {
        const char* text;
        qint64 ubound;
        bool capped;
    } cases[] = {
        {"16", 15, false},  {"2.5", 1, false},   {"0.5", 0, false},  {"1", 0, false},     {"", -1, false},
        {"x", -1, false},   {"-3", -4, false},   {"2000", 1999, false}, {"2000.9", 1999, false},
        {"2001", 1999, true}, {"5000", 1999, true}, {"1e400", 1999, true}, {"-1e400", std::numeric_limits<int>::min(), false},
    };
    for (const auto& c : cases) {
        messages.clear();
        ClassDataFile r = recordOf({"a"});
        auto form = formFor(r);
        form->setFieldCountText(QString::fromLatin1(c.text));
        EXPECT_EQ(r.DelimiterGuessedFieldUbound, c.ubound) << c.text;
        // Only capped cases rewrite the count box. Every other case leaves the typed text
        // untouched.
        if (c.capped) {
            ASSERT_EQ(messages.size(), 1) << c.text;
            EXPECT_TRUE(messages[0].contains(QStringLiteral("2000"))) << messages[0].toStdString();
            EXPECT_EQ(form->fieldCountText(), QStringLiteral("2000"));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << c.text;
            EXPECT_EQ(form->fieldCountText(), QString::fromLatin1(c.text));
        }
    }
}

// ---- Header box colour -------------------------------------------------------------------------

TEST_F(CustomImportFormTest, HeaderBoxColourFollowsOnlyTheHeaderText) {
    // The colour is worked out only when the header text is set. Changing the delimiter or the
    // count leaves it as it was.
    ClassDataFile r = recordOf({"a,b,c"});
    auto form = formFor(r);
    form->setHeaderText(QStringLiteral("x,y,z"));
    // With no delimiter chosen yet, the header cannot be split, so the fit stays Unchecked.
    EXPECT_EQ(form->headerFit(), Fit::Unchecked);  // no delimiter yet: left as designed

    form->setDelimiterText(QStringLiteral(","));
    form->setFieldCountText(QStringLiteral("3"));
    // Still Unchecked: neither the delimiter nor the count recolours.
    EXPECT_EQ(form->headerFit(), Fit::Unchecked);  // a new delimiter or count does not recolour
    form->setHeaderText(QStringLiteral("Host,Status,Bytes"));
    EXPECT_EQ(form->headerFit(), Fit::Fits);
    form->setHeaderText(QStringLiteral("Host,Status"));
    EXPECT_EQ(form->headerFit(), Fit::DoesNotFit);
    // The trailing "\r" is not counted, so the header still holds three fields against the count
    // of 3.
    form->setHeaderText(QStringLiteral("Host,Status,Bytes\r"));  // a carriage return is not a field
    EXPECT_EQ(form->headerFit(), Fit::Fits);
    // The count drops to 2 but the colour stays Fits, because only setting the header text
    // recolours. Re-entering "Host,Status" is then checked against 2 and fits.
    form->setFieldCountText(QStringLiteral("2"));
    EXPECT_EQ(form->headerFit(), Fit::Fits);
    form->setHeaderText(QStringLiteral("Host,Status"));
    EXPECT_EQ(form->headerFit(), Fit::Fits);
}

// ---- Presets -----------------------------------------------------------------------------------

TEST_F(CustomImportFormTest, DhcpPresetFillsEveryBoxAndRunsTheHeaderStep) {
    // Before any preset, the table name comes from the file name with the hyphen and the extension
    // dropped.
    ClassDataFile r = recordOf({"ID,Date,Time", "00,06/01/24,00:00:01"}, QStringLiteral("DhcpSrvLog-Mon.log"));
    auto form = formFor(r);
    // Snapshot taken to prove the preset leaves the sample's relevance flags untouched.
    const QList<bool> relevantBefore = form->linesRelevant();
    EXPECT_EQ(form->tableNameText(), QStringLiteral("DhcpSrvLogMon"));

    // A preset fills the delimiter and code boxes, the count 19 (upper bound 18), the header and
    // the table name "dhcp". It then runs the header step, so the guessed and cured names appear
    // at once.
    form->choosePreset(QStringLiteral("microsoft DHCP LOG file"));  // letter case ignored

    EXPECT_EQ(form->delimiterText(), QStringLiteral(","));
    EXPECT_EQ(form->codeText(), QStringLiteral("44"));
    EXPECT_EQ(form->fieldCountText(), QStringLiteral("19"));
    EXPECT_EQ(form->headerText(), presets.PresetHeaders[1]);
    EXPECT_EQ(form->headerFit(), Fit::Fits);
    EXPECT_EQ(form->tableNameText(), QStringLiteral("dhcp"));
    EXPECT_EQ(r.DelimiterGuessed, QStringLiteral(","));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 18);
    EXPECT_EQ(r.HeaderLineKnown, presets.PresetHeaders[1]);
    ASSERT_EQ(r.HeadersGuessed.size(), 19);
    EXPECT_EQ(r.HeadersGuessed[8], QStringLiteral("TransactionID"));
    EXPECT_EQ(r.HeadersGuessed[9], QStringLiteral("QResult"));
    EXPECT_EQ(r.HeadersGuessed[11], QStringLiteral("CorrelationID"));
    EXPECT_EQ(r.HeadersGuessed[18], QStringLiteral("DnsRegError."));
    EXPECT_EQ(r.HeadersCured.size(), 19);
    // A name holding a space is cured by quoting it.
    EXPECT_EQ(r.HeadersCured[4], QStringLiteral("'IP Address'"));
    // The include tracker gets one true entry per field of the count.
    EXPECT_EQ(form->headerIncludeTracker(), QList<bool>(19, true));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Neither the sample nor the list is refreshed by a preset.
    EXPECT_EQ(form->linesRelevant(), relevantBefore);
}

// Setup: the delimiter box shows ",", but code 59 makes the record split at ";". The IIS preset
// still writes "," into the record and 15 as the upper bound, even though the delimiter box
// already showed that character.
TEST_F(CustomImportFormTest, PresetSetsTheRecordEvenWhenTheDelimiterBoxShowsItsCharacter) {
    ClassDataFile r = recordOf({"a"});
    auto form = formFor(r);
    form->setDelimiterText(QStringLiteral(","));
    form->setCodeText(QStringLiteral("59"));  // the record now splits at ";", the box still shows ","
    ASSERT_EQ(r.DelimiterGuessed, QStringLiteral(";"));
    form->choosePreset(kIis);
    EXPECT_EQ(form->codeText(), QStringLiteral("44"));
    EXPECT_EQ(r.DelimiterGuessed, QStringLiteral(","));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 15);
    EXPECT_EQ(r.HeadersGuessed.size(), 16);
    EXPECT_EQ(form->headerFit(), Fit::Fits);
}

// Each case starts from "w3svc.log". IIS uses a comma with 16 fields and IIS 10 a space with 15
// fields, and both name the table "iis". Text matching no preset leaves the code box empty, the
// upper bound unchanged, the table name "w3svc" and the header Unchecked.
TEST_F(CustomImportFormTest, EachPresetOrNoneForOtherText) {
    const struct {
        QString text;
        QString code;
        qint64 ubound;
        const char* table;
    } cases[] = {
        {kIis, QStringLiteral("44"), 15, "iis"},
        {kIis10, QStringLiteral("32"), 14, "iis"},
        {kIis10.toUpper(), QStringLiteral("32"), 14, "iis"},
        {QStringLiteral("Microsoft IIS"), QString(), 0, "w3svc"},  // a partial name applies nothing
        {QString(), QString(), 0, "w3svc"},
    };
    for (const auto& c : cases) {
        messages.clear();
        ClassDataFile r = recordOf({"x"}, QStringLiteral("w3svc.log"));
        auto form = formFor(r);
        form->choosePreset(c.text);
        EXPECT_EQ(form->codeText(), c.code) << c.text.toStdString();
        EXPECT_EQ(r.DelimiterGuessedFieldUbound, c.ubound) << c.text.toStdString();
        EXPECT_EQ(form->tableNameText(), QString::fromLatin1(c.table)) << c.text.toStdString();
        EXPECT_EQ(form->headerFit(), c.code.isEmpty() ? Fit::Unchecked : Fit::Fits);
        EXPECT_TRUE(messages.isEmpty()) << c.text.toStdString();
    }
}

// ---- The header step ---------------------------------------------------------------------------

TEST_F(CustomImportFormTest, HeaderStepWithoutADelimiterChangesNothing) {
    // Each of these codes leaves the record with no delimiter, even though it held "," beforehand.
    // `trySettings` then only posts its one message and leaves the guessed names, the cured names
    // and the header line as they were.
    for (const char* code : {"", "-5", "0", "abc"}) {
        messages.clear();
        ClassDataFile r = recordOf({"a,b"});
        r.DelimiterGuessed = QStringLiteral(",");
        r.HeadersGuessed = {QStringLiteral("before")};
        r.HeadersCured = {QStringLiteral("before")};
        auto form = formFor(r);
        form->setCodeText(QString::fromLatin1(code));
        form->setHeaderText(QStringLiteral("a,b"));
        form->trySettings();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Please choose a delimiter first.")}) << code;
        EXPECT_EQ(r.HeadersGuessed, QStringList{QStringLiteral("before")});
        EXPECT_EQ(r.HeadersCured, QStringList{QStringLiteral("before")});
        EXPECT_TRUE(r.HeaderLineKnown.isEmpty());
    }
}

// The names are trimmed around each delimiter, while `HeaderLineKnown` keeps the typed text with
// its spaces. `HeadersInclude` stays empty, and the tracker is sized by the field count, not by
// the number of names.
TEST_F(CustomImportFormTest, HeaderStepTrimsTheNamesAndWarnsWhenTheCountsDisagree) {
    const QString typed = QStringLiteral(" Host , Status ,Bytes ");
    for (const char* count : {"3", "4"}) {
        messages.clear();
        ClassDataFile r = recordOf({"h,s,b"});
        auto form = formFor(r);
        form->setDelimiterText(QStringLiteral(","));
        form->setFieldCountText(QString::fromLatin1(count));
        form->setHeaderText(typed);
        form->trySettings();
        EXPECT_EQ(r.HeaderLineKnown, typed);
        EXPECT_EQ(r.HeadersGuessed, QStringList({"Host", "Status", "Bytes"}));
        EXPECT_EQ(r.HeadersCured, QStringList({"Host", "Status", "Bytes"}));
        EXPECT_TRUE(r.HeadersInclude.isEmpty());
        EXPECT_EQ(form->headerIncludeTracker().size(), QString::fromLatin1(count).toInt());
        // Three names against a count of 4 warn once; against a count of 3 nothing is said.
        const QStringList expected =
            QByteArray(count) == "3" ? QStringList() : QStringList{QStringLiteral("Header count and field count disagree.")};
        EXPECT_EQ(messages, expected);
    }
}

// With a delimiter but no header, the step clears the old header line and leaves no names, with no
// warning.
TEST_F(CustomImportFormTest, EmptyHeaderWithACodeClearsTheHeaderLineWithoutWarning) {
    ClassDataFile r = recordOf({"a,b"});
    r.HeaderLineKnown = QStringLiteral("old");
    auto form = formFor(r);
    form->setCodeText(QStringLiteral("44"));
    form->setFieldCountText(QStringLiteral("2"));
    form->trySettings();
    EXPECT_TRUE(r.HeaderLineKnown.isEmpty());
    EXPECT_TRUE(r.HeadersGuessed.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// The working database holds a user table "HEADERTEST". Each case presses Try Settings twice and
// expects the same cured names and exclusions both times. Afterwards the working database must
// still hold only that table, with its one column and no open transaction.
TEST_F(CustomImportFormTest, HeaderStepRunsOnAScratchDatabaseAndGivesTheSameResultEveryTime) {
    ModuleLoadData::CreateDbObject(session);
    auto db = session.MyDataBase;
    ASSERT_TRUE(db->connect());
    db->execute(QStringLiteral("CREATE TABLE HEADERTEST (mine varchar)"));

    // Outcomes: a repeated name gets "_1", is quoted and starts excluded. A name with a space or a
    // keyword is quoted. A name refused in every form ends the cured list before it and writes one
    // log line. Statement-chaining text becomes a single quoted name.
    const struct {
        const char* header;
        QStringList cured;
        QList<bool> exclude;
        int logLines;
    } cases[] = {
        {"id,id,x", {"id", "'id_1'", "x"}, {false, true, false}, 0},
        {"first name,order", {"'first name'", "'order'"}, {false, false}, 0},
        // A name SQLite refuses in every form: only the names before it, and one log line.
        {"a,O'Brien,c", {"a"}, {false, false, false}, 1},
        // A name that tries to chain a statement is taken only as one quoted name.
        {"a,b VARCHAR); DROP TABLE HEADERTEST; --", {"a", "'b VARCHAR); DROP TABLE HEADERTEST; --'"}, {false, false}, 0},
    };
    for (const auto& c : cases) {
        ClassDataFile r = recordOf({"1,2,3"});
        auto form = formFor(r);
        form->setCodeText(QStringLiteral("44"));
        // The count is set to the number of names so no disagreement message is raised.
        form->setFieldCountText(QString::number(c.exclude.size()));
        form->setHeaderText(QString::fromLatin1(c.header));
        for (int press = 0; press < 2; ++press) {
            // The log is cleared before each press so its size counts only that press's lines.
            session.sqlLog.clear();
            form->trySettings();
            EXPECT_EQ(r.HeadersCured, c.cured) << c.header << " press " << press;
            EXPECT_EQ(r.HeadersExclude, c.exclude) << c.header << " press " << press;
            EXPECT_EQ(session.sqlLog.size(), c.logLines) << c.header;
            if (c.logLines) {
                EXPECT_TRUE(session.sqlLog.lines()[0].startsWith(QStringLiteral("subSqlColumnNameUsable-1: ")));
            }
        }
        // The working database keeps only the user's own table, untouched, and no transaction.
        EXPECT_EQ(db->tableNames(), QStringList{QStringLiteral("HEADERTEST")});
        EXPECT_EQ(db->columnNames(QStringLiteral("HEADERTEST")), QStringList{QStringLiteral("mine")});
        EXPECT_FALSE(db->inTransaction());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Splits the header at ";" from code 59 and trims each name. It writes the count box "3", the
// upper bound 2 and a tracker of three entries. Unlike Try Settings, it does not store the header
// line.
TEST_F(CustomImportFormTest, SetStepTakesTheNamesAndTheirNumber) {
    ClassDataFile r = recordOf({"a;b;c"});
    auto form = formFor(r);
    form->setCodeText(QStringLiteral("59"));
    form->setHeaderText(QStringLiteral("a; b ;c"));
    form->setNamesAndCountFromHeader();
    EXPECT_EQ(r.HeadersGuessed, QStringList({"a", "b", "c"}));
    EXPECT_EQ(form->fieldCountText(), QStringLiteral("3"));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 2);
    EXPECT_EQ(form->headerIncludeTracker().size(), 3);
    EXPECT_TRUE(r.HeaderLineKnown.isEmpty());
}

// ---- The sample --------------------------------------------------------------------------------

TEST_F(CustomImportFormTest, LinesThatDoNotSplitIntoTheCountAreGrey) {
    // The sample text is each line followed by "\n". A grey range (start, length) marks each line
    // whose field count differs from the count box. Example: in "a,b,c\na,b\nx,y,z\n" with count
    // 3, only "a,b" differs, starting at 6 with length 3. With count 2, lines at 0 and 10 are
    // grey.
    const struct {
        LineList lines;
        const char* code;
        const char* count;
        QString text;
        QList<Range> grey;
    } cases[] = {
        {{"a,b,c", "a,b", "x,y,z"}, "44", "3", QStringLiteral("a,b,c\na,b\nx,y,z\n"), {{6, 3}}},
        {{"a,b,c", "a,b", "x,y,z"}, "44", "2", QStringLiteral("a,b,c\na,b\nx,y,z\n"), {{0, 5}, {10, 5}}},
        // A new window: empty boxes, every line grey; an empty line has nothing to grey.
        {{"a,b", "", "c"}, "", "", QStringLiteral("a,b\n\nc\n"), {{0, 3}, {5, 1}}},
        // Without a delimiter every line is one field.
        {{"a b", "c"}, "", "1", QStringLiteral("a b\nc\n"), {}},
        // Positions count characters of the text, a quoted delimiter does not split.
        {{"\u00e9;\"x;y\"", "1;2;3"}, "59", "2", QStringLiteral("\u00e9;\"x;y\"\n1;2;3\n"), {{8, 5}}},
        {{}, "44", "1", QString(), {}},
    };
    for (const auto& c : cases) {
        ClassDataFile r = recordOf(c.lines);
        auto form = formFor(r);
        form->setCodeText(QString::fromLatin1(c.code));
        form->setFieldCountText(QString::fromLatin1(c.count));
        const CustomImportForm::Sample sample = form->sampleRefresh();
        EXPECT_EQ(sample.text, c.text) << c.text.toStdString();
        EXPECT_EQ(sample.grey, c.grey) << c.text.toStdString();
        // The relevance list always has 51 entries, and those past the record's lines are false.
        ASSERT_EQ(form->linesRelevant().size(), 51);
        for (qsizetype i = static_cast<qsizetype>(c.lines.size()); i < 51; ++i) EXPECT_FALSE(form->linesRelevant()[i]);
    }
    EXPECT_TRUE(messages.isEmpty());
}

// `sampleSize` is the last index of the sample window. Two lines give 1, 500 lines give 50 (51
// lines shown), and no lines give -1. The arrows clamp the row between 0 and that index.
TEST_F(CustomImportFormTest, SampleCoversAtMost51LinesAndTheArrowsStayWithinIt) {
    LineList two{"a", "b"};
    ClassDataFile small = recordOf(two);
    auto form = formFor(small);
    EXPECT_EQ(form->sampleSize(), 1);
    form->sampleDown();
    form->sampleDown();
    EXPECT_EQ(form->sampleRow(), 1);
    form->sampleUp();
    form->sampleUp();
    EXPECT_EQ(form->sampleRow(), 0);

    LineList many;
    for (int i = 0; i < 500; ++i) many.push_back("line " + std::to_string(i));
    ClassDataFile big = recordOf(many);
    auto bigForm = formFor(big);
    EXPECT_EQ(bigForm->sampleSize(), 50);
    for (int i = 0; i < 60; ++i) bigForm->sampleDown();
    EXPECT_EQ(bigForm->sampleRow(), 50);
    EXPECT_EQ(bigForm->sampleRefresh().text.count(QLatin1Char('\n')), 51);
}

// Only the first line of a selection reaches the header box. Paragraph and line separators, "\r"
// and "\n" are dropped, including a stray "\r" inside the line and a leading separator. Spaces are
// kept, and Try Settings then stores exactly that text.
TEST_F(CustomImportFormTest, SelectionSentToTheHeaderBoxNeverKeepsALineEnd) {
    const struct {
        QString selection;
        QString header;
    } cases[] = {
        {QStringLiteral("Host,Status"), QStringLiteral("Host,Status")},
        {QStringLiteral("\u2029Host,Status\u2029"), QStringLiteral("Host,Status")},  // a whole line picked
        {QStringLiteral("Host,Status\r\n"), QStringLiteral("Host,Status")},
        {QStringLiteral("\nHost,\rStatus\n"), QStringLiteral("Host,Status")},
        {QStringLiteral("Host,Status\u2029a,b\u2029"), QStringLiteral("Host,Status")},  // first line only
        {QStringLiteral(" Host \u2028"), QStringLiteral(" Host ")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        ClassDataFile r = recordOf({"a,b"});
        auto form = formFor(r);
        form->setDelimiterText(QStringLiteral(","));
        form->setFieldCountText(QStringLiteral("2"));
        form->sendSelectionToHeaders(c.selection);
        EXPECT_EQ(form->headerText(), c.header) << c.selection.toStdString();
        form->trySettings();
        EXPECT_EQ(r.HeaderLineKnown, c.header);
    }
}

// The selection is split at the code's delimiter ";", and its trailing "\r" is not counted: 3
// fields give an upper bound of 2. An empty selection counts as one field.
TEST_F(CustomImportFormTest, SelectionCountsItsFieldsIntoTheCountBox) {
    ClassDataFile r = recordOf({"a;b;c"});
    auto form = formFor(r);
    form->setCodeText(QStringLiteral("59"));
    form->useSelectionForFieldCount(QStringLiteral("a;b;c\r"));
    EXPECT_EQ(form->fieldCountText(), QStringLiteral("3"));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 2);
    form->useSelectionForFieldCount(QString());
    EXPECT_EQ(form->fieldCountText(), QStringLiteral("1"));
}

// ---- The column list ---------------------------------------------------------------------------

TEST_F(CustomImportFormTest, GuessedDelimiterWithoutHeaderGivesGenericRows) {
    // With a delimiter and upper bound already on the record and no header, rows get generic names
    // and show their index as header. Data comes from the current sample line under either naming
    // rule.
    ClassDataFile r = recordOf({"1,2,3", "4,5"});
    r.DelimiterGuessed = QStringLiteral(",");
    r.DelimiterGuessedFieldUbound = 2;
    auto form = formFor(r);
    for (bool strict : {false, true}) {
        const auto columns = form->columnsRefresh(strict);
        EXPECT_EQ(names(columns), QStringList({"field_name0", "field_name1", "field_name2"}));
        EXPECT_EQ(includes(columns), QList<bool>({true, true, true}));
        EXPECT_EQ(data(columns), QStringList({"1", "2", "3"}));
        EXPECT_EQ(headers(columns), QStringList({"0", "1", "2"}));
        EXPECT_TRUE(columns.dataHeading);
    }
    // The second line has 2 fields against 3, so the rows keep their names but lose their data,
    // and the heading turns plain.
    form->sampleDown();  // a line of two fields: no data, plain heading
    const auto columns = form->columnsRefresh(false);
    EXPECT_EQ(data(columns), QStringList({"", "", ""}));
    EXPECT_FALSE(columns.dataHeading);
    EXPECT_EQ(form->headerIncludeTracker(), QList<bool>({true, true, true}));
    EXPECT_TRUE(messages.isEmpty());
}

// A record with no delimiter gives an empty list and a plain heading, silently.
TEST_F(CustomImportFormTest, NoDelimiterNoRows) {
    ClassDataFile r = recordOf({"1 2 3"});
    auto form = formFor(r);
    const auto columns = form->columnsRefresh(false);
    EXPECT_TRUE(columns.rows.empty());
    EXPECT_FALSE(columns.dataHeading);
    EXPECT_TRUE(messages.isEmpty());
}

// After Try Settings, the simplified rule drops the space ("firstname") while the strict rule
// quotes the name. The header column shows the names as typed.
TEST_F(CustomImportFormTest, HeaderRowsAfterTrySettingsUnderEitherNamingRule) {
    ClassDataFile r = recordOf({"10.0.0.1,200,512", "x"});
    auto form = formFor(r);
    form->setDelimiterText(QStringLiteral(","));
    form->setFieldCountText(QStringLiteral("3"));
    form->setHeaderText(QStringLiteral("Host,first name,id"));
    form->trySettings();
    ASSERT_TRUE(messages.isEmpty());

    auto simplified = form->columnsRefresh(false);
    EXPECT_EQ(names(simplified), QStringList({"Host", "firstname", "id"}));
    EXPECT_EQ(headers(simplified), QStringList({"Host", "first name", "id"}));
    EXPECT_EQ(data(simplified), QStringList({"10.0.0.1", "200", "512"}));
    EXPECT_EQ(includes(simplified), QList<bool>({true, true, true}));
    EXPECT_TRUE(simplified.dataHeading);
    auto strict = form->columnsRefresh(true);
    EXPECT_EQ(names(strict), QStringList({"Host", "'first name'", "id"}));
}

// The second "id" starts excluded under both naming rules.
TEST_F(CustomImportFormTest, SuffixedNameStartsExcluded) {
    ClassDataFile r = recordOf({"1,2"});
    auto form = formFor(r);
    form->setDelimiterText(QStringLiteral(","));
    form->setFieldCountText(QStringLiteral("2"));
    form->setHeaderText(QStringLiteral("id,id"));
    form->trySettings();
    for (bool strict : {false, true}) {
        const auto columns = form->columnsRefresh(strict);
        EXPECT_EQ(includes(columns), QList<bool>({true, false}));
    }
}

// Three names against a count of 2: Try Settings warns. The list then shows all three names with
// the third excluded, without data or header, and ends with its own error message.
TEST_F(CustomImportFormTest, MoreNamesThanFieldsEndsTheListWithItsMessage) {
    ClassDataFile r = recordOf({"1,2", "1,2,3"});
    auto form = formFor(r);
    form->setDelimiterText(QStringLiteral(","));
    form->setFieldCountText(QStringLiteral("2"));
    form->setHeaderText(QStringLiteral("a,b,c"));
    form->trySettings();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Header count and field count disagree.")});
    messages.clear();

    const auto columns = form->columnsRefresh(false);
    EXPECT_EQ(names(columns), QStringList({"a", "b", "c"}));
    EXPECT_EQ(includes(columns), QList<bool>({true, true, false}));
    EXPECT_EQ(data(columns), QStringList({"1", "2", ""}));
    EXPECT_EQ(headers(columns), QStringList({"a", "b", ""}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error in ListBoxColumnRefresh")});

    // Fewer names than fields: the names' rows, each with its field of the sample line.
    messages.clear();
    // Two names against a count of 3, viewed on the three-field sample line: two rows, each with
    // its field. Only Try Settings' disagreement message is raised.
    form->setFieldCountText(QStringLiteral("3"));
    form->setHeaderText(QStringLiteral("a,b"));
    form->trySettings();
    form->sampleDown();
    const auto fewer = form->columnsRefresh(false);
    EXPECT_EQ(names(fewer), QStringList({"a", "b"}));
    EXPECT_EQ(data(fewer), QStringList({"1", "2"}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Header count and field count disagree.")});
}

// A record with no lines gives a sample index of -1, empty sample text and no rows. The list
// refresh posts its error message once.
TEST_F(CustomImportFormTest, ASampleWithoutLinesTakesTheCaughtPath) {
    ClassDataFile r = recordOf({});
    r.DelimiterGuessed = QStringLiteral(",");
    auto form = formFor(r);
    EXPECT_EQ(form->sampleSize(), -1);
    EXPECT_TRUE(form->sampleRefresh().text.isEmpty());
    EXPECT_TRUE(form->columnsRefresh(false).rows.empty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error in ListBoxColumnRefresh")});
}

// ---- Accept ------------------------------------------------------------------------------------

TEST_F(CustomImportFormTest, AcceptWritesTheTableNameAndEveryRow) {
    // An empty return means accepted. The typed table name is kept with its brackets. Row names
    // become the cured names, the rows' last field the guessed names, and the include flags the
    // include list. "Remember" sets `SaveRequested`, while the exclusions and the header line stay
    // untouched.
    for (bool remember : {false, true}) {
        ClassDataFile r = recordOf({"a,b"}, QStringLiteral("2023 sales.csv"));
        r.HeadersExclude = {false, true};
        r.HeaderLineKnown = QStringLiteral("a,b");
        auto form = formFor(r);
        // The default table name from "2023 sales.csv" gets a leading underscore before the digit
        // and loses the space and the extension.
        EXPECT_EQ(form->tableNameText(), QStringLiteral("_2023sales"));
        form->setTableNameText(QStringLiteral("[my table]"));
        EXPECT_EQ(form->accept({{QStringLiteral("x"), true, QStringLiteral("1"), QStringLiteral("X")},
                                {QStringLiteral("y"), false, QString(), QStringLiteral("Y")}},
                               remember),
                  QString());
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("[my table]"));
        EXPECT_EQ(r.HeadersCured, QStringList({"x", "y"}));
        EXPECT_EQ(r.HeadersGuessed, QStringList({"X", "Y"}));
        EXPECT_EQ(r.HeadersInclude, QList<bool>({true, false}));
        EXPECT_EQ(r.SaveRequested, remember);
        EXPECT_EQ(r.HeadersExclude, QList<bool>({false, true}));
        EXPECT_EQ(r.HeaderLineKnown, QStringLiteral("a,b"));
    }
    // Accepting without "Remember" leaves a `SaveRequested` that was already true as it was.
    ClassDataFile kept = recordOf({"a"});
    kept.SaveRequested = true;
    EXPECT_EQ(formFor(kept)->accept({{QStringLiteral("a"), true, QString(), QStringLiteral("a")}}, false), QString());
    EXPECT_TRUE(kept.SaveRequested);
    EXPECT_EQ(kept.HeadersCured, QStringList{QStringLiteral("a")});
}

// Settings the load would refuse, or "Remember" could not keep, are refused with the reason, and
// nothing of the record changes.
TEST_F(CustomImportFormTest, AcceptRefusesSettingsThatCannotMakeATableAndChangesNothing) {
    // Each refusal returns its whole message. The record keeps its prior table name, names and
    // include list, and `SaveRequested` stays false even though "Remember" is passed. The table
    // name box keeps what was typed.
    const ImportColumnRow good{QStringLiteral("a"), true, QString(), QStringLiteral("a")};
    const struct {
        const char* what;
        const char* table;
        std::vector<ImportColumnRow> rows;
        const char* count;    // the count box
        const char* message;  // the whole refusal
    } cases[] = {
        {"no row", "t", {}, "0", "Its settings do not fit: they give 0 fields to a line, where a line holds 1 to 2147483647."},
        {"no included row", "t", {{QStringLiteral("a"), false, QString(), QStringLiteral("a")}}, "1",
         "No column is included: please include at least one column."},
        {"an included column SQLite cannot take", "t", {good, {QStringLiteral("select"), true, QString(), QString()}},
         "2",
         "The column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out."},
        {"an empty table name", "", {good}, "1", "The table has no name: please give it one."},
        {"a table of another database", "main.t", {good}, "1",
         "The table name \"main.t\" holds a \".\" outside quotes, which SQLite reads as the name of another database: "
         "please choose a name without it."},
        {"fewer rows than the field count", "t", {good}, "3",
         "Its settings do not agree with each other: 1 column name, 1 include entry and 3 fields to a line. "
         "The column list is the one made at the last \"Try Settings\": press \"Try Settings\" to make it again "
         "from the header and the field count."},
        {"an included row past the field count", "t", {good, {QStringLiteral("b"), true, QString(), QString()}}, "1",
         "Its settings do not agree with each other: 2 column names, 2 include entries and 1 field to a line. "
         "The column list is the one made at the last \"Try Settings\": press \"Try Settings\" to make it again "
         "from the header and the field count."},
        {"a remembered column name holding a comma", "t", {{QStringLiteral("'a,b'"), true, QString(), QString()}}, "1",
         "These settings cannot be remembered: the column name \"'a,b'\" holds a comma, which separates the names in "
         "the settings file. Untick \"Remember\" to load the file without remembering them."},
    };
    for (const auto& c : cases) {
        ClassDataFile r = recordOf({"a"});
        r.TableNameChosen = QStringLiteral("before");
        r.HeadersCured = {QStringLiteral("old")};
        r.HeadersGuessed = {QStringLiteral("old")};
        r.HeadersInclude = {true};
        auto form = formFor(r);
        // The count box is filled before accept, which checks the rows and include entries against
        // it.
        form->setFieldCountText(QString::fromUtf8(c.count));
        form->setTableNameText(QString::fromUtf8(c.table));
        EXPECT_EQ(form->accept(c.rows, true), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("before")) << c.what;
        EXPECT_EQ(r.HeadersCured, QStringList{QStringLiteral("old")}) << c.what;
        EXPECT_EQ(r.HeadersGuessed, QStringList{QStringLiteral("old")}) << c.what;
        EXPECT_EQ(r.HeadersInclude, QList<bool>{true}) << c.what;
        EXPECT_FALSE(r.SaveRequested) << c.what;
        EXPECT_EQ(form->tableNameText(), QString::fromUtf8(c.table)) << c.what;
    }
}
