// The field list of the fixed-width import window, driven without the window.
#include "engine/FixedWidthFieldsModel.h"

#include "engine/LinePreparation.h"
#include "engine/LineSplitter.h"
#include "support/EngineTest.h"
#include "support/ReferenceLoad.h"


namespace {

using Model = FixedWidthFieldsModel;

// Every model in these tests is built on this record: fixed width set, the given lines moved in as
// the file's lines, all else left at its default, which is what the Accept tests count on when
// they expect the header, start and length lists to be empty after a refusal.
ClassDataFile record(LineList lines) {
    ClassDataFile r;
    r.DataFileName = QStringLiteral("f.txt");
    r.FileLines = std::move(lines);
    r.IsFixedWidth = true;
    return r;
}

// Reads one column's display text for every row, in row order, through data(), so the checks see
// what the window would show rather than the stored row.
QStringList column(const Model& m, int col) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, col)).toString();
    return out;
}

// Unlike column(), reads the include flag straight from rows(), not through the check-state role.
QList<bool> includes(const Model& m) {
    QList<bool> out;
    for (const auto& row : m.rows()) out << row.include;
    return out;
}

// ASSERT_TRUE makes a refused setData fail the test at once; even text that Accept later rejects,
// such as an empty start, must be taken here.
void edit(Model& m, int row, int col, const QString& text) { ASSERT_TRUE(m.setData(m.index(row, col), text)); }
void tick(Model& m, int row, bool on) {
    // Ticking goes through the check-state role with Qt::Checked or Qt::Unchecked, as a click on
    // the box would.
    ASSERT_TRUE(m.setData(m.index(row, Model::ColInclude), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}

// EngineTest supplies the session that ReferenceLoad::PrepareLines needs.
class FixedWidthFieldsModelTest : public EngineTest {};

}  // namespace

// Headings are read in column order 0 to 5, so the expected list also fixes where each heading
// stands.
TEST_F(FixedWidthFieldsModelTest, NewListHasTheSixHeadingsAndNoRows) {
    const ClassDataFile r = record({"AB  C"});
    const Model m(r);
    EXPECT_EQ(m.rowCount(), 0);
    ASSERT_EQ(m.columnCount(), 6);
    QStringList headings;
    for (int c = 0; c < m.columnCount(); ++c) headings << m.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings, QStringList({"Field", "Include", "Starts At", "Length", "Data", "ID"}));
}

// markingText shows each blank of the line as a dot: "AB  C" becomes "AB..C".
TEST_F(FixedWidthFieldsModelTest, MarkingFourCharactersAddsTheTickedFieldRow) {
    const ClassDataFile r = record({"AB  C", "xy  z"});
    EXPECT_EQ(Model::markingText(r), QStringLiteral("AB..C"));
    Model m(r);
    // A marking is given as a 0-based offset and a count; offset 0 and 4 characters become start
    // "1", length "4", the name FieldAt1 and the ID 000001 (the start padded to six digits).
    ASSERT_TRUE(m.addMarkedField(0, 4));
    ASSERT_EQ(m.rowCount(), 1);
    const Model::Row& row = m.rows()[0];
    EXPECT_EQ(row.name, QStringLiteral("FieldAt1"));
    EXPECT_TRUE(row.include);
    EXPECT_EQ(row.start, QStringLiteral("1"));
    EXPECT_EQ(row.length, QStringLiteral("4"));
    EXPECT_EQ(row.id, QStringLiteral("000001"));
    // The Data column shows the field as the load will store it: cut from the sample line, trimmed.
    EXPECT_EQ(m.data(m.index(0, Model::ColData)).toString(), QStringLiteral("AB"));
    // A ticked row reports Qt::Checked under the check-state role.
    EXPECT_EQ(m.data(m.index(0, Model::ColInclude), Qt::CheckStateRole).toInt(), Qt::Checked);

    // An empty marking adds nothing.
    EXPECT_FALSE(m.addMarkedField(2, 0));
    // The refused marking leaves the one row as it was.
    EXPECT_EQ(m.rowCount(), 1);
}

// Marks are added at starts 13, 1 and 7; each row is placed by its start when added, so the list
// reads 1, 7, 13.
TEST_F(FixedWidthFieldsModelTest, RowsStandInTheOrderOfTheStartTheyHadWhenAdded) {
    const ClassDataFile r = record({std::string(40, 'x')});
    Model m(r);
    m.addMarkedField(12, 3);  // FieldAt13
    m.addMarkedField(0, 2);
    m.addMarkedField(6, 5);
    EXPECT_EQ(column(m, Model::ColField), QStringList({"FieldAt1", "FieldAt7", "FieldAt13"}));
    EXPECT_EQ(column(m, Model::ColId), QStringList({"000001", "000007", "000013"}));

    // Editing a start moves no row and keeps the ID; the Data cell follows the new start.
    edit(m, 0, Model::ColStart, QStringLiteral("30"));
    EXPECT_EQ(column(m, Model::ColField), QStringList({"FieldAt1", "FieldAt7", "FieldAt13"}));
    EXPECT_EQ(m.rows()[0].id, QStringLiteral("000001"));

    // "Add Row" stands before every marked row; with no row under the pointer it is added all the same.
    m.addEmptyRow(2);
    m.addEmptyRow(-1);
    EXPECT_EQ(column(m, Model::ColField), QStringList({"Empty", "Empty", "FieldAt1", "FieldAt7", "FieldAt13"}));
    EXPECT_EQ(includes(m), QList<bool>({false, false, true, true, true}));
    EXPECT_EQ(column(m, Model::ColStart), QStringList({"", "", "30", "7", "13"}));
    // On 40 x's the Data cells are the cuts of the current starts and lengths: 30/2 gives "xx",
    // 7/5 "xxxxx", 13/3 "xxx".
    EXPECT_EQ(column(m, Model::ColData), QStringList({"", "", "xx", "xxxxx", "xxx"}));

    // "Delete Row" removes the row at the index given; no row there removes nothing.
    EXPECT_TRUE(m.deleteRow(3));
    EXPECT_FALSE(m.deleteRow(-1));
    EXPECT_FALSE(m.deleteRow(4));
    EXPECT_EQ(column(m, Model::ColField), QStringList({"Empty", "Empty", "FieldAt1", "FieldAt13"}));
}

// paddedId pads the text on the left with zeros to six characters; longer text is kept whole,
// empty text gives six zeros, and non-digits are padded like digits ("7x" to "00007x").
TEST_F(FixedWidthFieldsModelTest, PaddedIdAndNumberReading) {
    const struct {
        const char* start;
        const char* id;
    } ids[] = {{"1", "000001"}, {"51", "000051"}, {"123456", "123456"}, {"1234567", "1234567"}, {"", "000000"}, {"7x", "00007x"}};
    for (const auto& c : ids) EXPECT_EQ(Model::paddedId(QString::fromUtf8(c.start)), QString::fromUtf8(c.id)) << c.start;

    const struct {
        const char* text;
        qint64 leading;
        qint64 whole;
    } numbers[] = {
        {"12", 12, 12},   {" 12 ", 12, 12}, {"+5", 5, 5},     {"3.7", 3, 0},   {"12abc", 12, 0},
        {"", 0, 0},       {"abc", 0, 0},    {"0", 0, 0},      {"-4", -4, 0},   {"1e3", 1, 0},
        {"99999999999999999999", std::numeric_limits<qint64>::max(), 0},
    };
    // leadingNumber takes a sign and the digits up to the first other character, with blanks
    // around allowed, and caps an overflow at the qint64 maximum; positiveWholeNumber gives 0
    // unless the whole trimmed text is a number of 1 or more that fits, so "3.7", "-4", "0" and
    // the twenty-digit text all give 0.
    for (const auto& c : numbers) {
        EXPECT_EQ(Model::leadingNumber(QString::fromUtf8(c.text)), c.leading) << c.text;
        EXPECT_EQ(Model::positiveWholeNumber(QString::fromUtf8(c.text)), c.whole) << c.text;
    }
}

// Rows FieldAt1, FieldAt5 and FieldAt10; renaming the second to "FIELDAT1" makes it equal the
// first but for case.
TEST_F(FixedWidthFieldsModelTest, NamesDifferingOnlyInCaseUntickBoth) {
    const ClassDataFile r = record({std::string(30, 'x')});
    Model m(r);
    m.addMarkedField(0, 2);
    m.addMarkedField(4, 2);
    m.addMarkedField(9, 2);
    edit(m, 1, Model::ColField, QStringLiteral("FIELDAT1"));
    EXPECT_EQ(includes(m), QList<bool>({false, false, true}));
    // Ticking either again does not stick while the names are equal.
    tick(m, 0, true);
    EXPECT_EQ(includes(m), QList<bool>({false, false, true}));
    // Renamed apart, the boxes stay clear until the user ticks them.
    edit(m, 1, Model::ColField, QStringLiteral("amount"));
    EXPECT_EQ(includes(m), QList<bool>({false, false, true}));
    tick(m, 0, true);
    tick(m, 1, true);
    EXPECT_EQ(includes(m), QList<bool>({true, true, true}));
    // Marking the same characters twice gives two equal names: neither stays ticked.
    m.addMarkedField(9, 2);
    EXPECT_EQ(includes(m), QList<bool>({true, true, false, false}));
}

// Template rows go into the same start order as marked rows: 1, 51, then the marked 60, then 81.
TEST_F(FixedWidthFieldsModelTest, TemplateRowsAreAddedTickedAndSortedWithTheOthers) {
    const ClassDataFile r = record({std::string(120, ' ')});
    Model m(r);
    m.addMarkedField(59, 3);  // FieldAt60
    const QList<FixedWidthLayout::Field> sample = {
        {"LastName", "1", "50"}, {"FirstName", "51", "30"}, {"MiddleName", "81", "30"}};
    m.addTemplateFields(sample);
    EXPECT_EQ(column(m, Model::ColField), QStringList({"LastName", "FirstName", "FieldAt60", "MiddleName"}));
    EXPECT_EQ(column(m, Model::ColId), QStringList({"000001", "000051", "000060", "000081"}));
    EXPECT_EQ(includes(m), QList<bool>({true, true, true, true}));
    // The same template again: every name twice, so all of those rows are unticked.
    m.addTemplateFields(sample);
    EXPECT_EQ(m.rowCount(), 7);
    EXPECT_EQ(includes(m), QList<bool>({false, false, false, false, true, false, false}));
    EXPECT_EQ(column(m, Model::ColId),
              QStringList({"000001", "000001", "000051", "000051", "000060", "000081", "000081"}));
}

// Marks at starts 23, 1 and 12 sort to FieldAt1, FieldAt12, FieldAt23, and the empty row added at
// 0 goes ahead of them, so after this the rows are Empty, date, FieldAt12, amount.
TEST_F(FixedWidthFieldsModelTest, AcceptWritesTheTickedRowsInListOrderAsFourParallelLists) {
    ClassDataFile r = record({"2024-01-02 GROCER     -45.20", "2024-01-03 SALARY   2500.00"});
    Model m(r);
    m.addMarkedField(22, 6);  // FieldAt23
    m.addMarkedField(0, 10);  // FieldAt1
    m.addMarkedField(11, 6);  // FieldAt12
    m.addEmptyRow(0);
    edit(m, 1, Model::ColField, QStringLiteral("date"));
    edit(m, 3, Model::ColField, QStringLiteral("amount"));
    tick(m, 2, false);  // FieldAt12 left out
    // The blanks around " 21 " are allowed, and the number read replaces FieldAt23's start of 23.
    edit(m, 3, Model::ColStart, QStringLiteral(" 21 "));  // blanks around a number are fine
    edit(m, 3, Model::ColLength, QStringLiteral("8"));

    // An empty returned text means Accept went through; the unticked Empty and FieldAt12 rows are
    // left out, and the table name is stored as given, blanks and brackets included.
    const QString refused = m.acceptInto(r, QStringLiteral(" [My Table] "), true);
    EXPECT_EQ(refused, QString());
    EXPECT_EQ(r.HeadersCured, QStringList({"date", "amount"}));
    EXPECT_EQ(r.HeadersInclude, QList<bool>({true, true}));
    EXPECT_EQ(r.IsFixedDefineFieldsStarts, QList<qint64>({1, 21}));
    EXPECT_EQ(r.IsFixedDefineFieldsLengths, QList<qint64>({10, 8}));
    EXPECT_EQ(r.TableNameChosen, QStringLiteral(" [My Table] "));
    EXPECT_TRUE(r.SaveRequested);
    // What the window does not own stays as it was.
    EXPECT_TRUE(r.IsFixedWidth);
    EXPECT_TRUE(r.IsFixedDefineFieldsNames.isEmpty());
    EXPECT_EQ(r.FileLines.size(), 2u);

    // Without "Remember" the flag is left as it was.
    ClassDataFile again = record(r.FileLines);
    EXPECT_EQ(m.acceptInto(again, QStringLiteral("t"), false), QString());
    EXPECT_FALSE(again.SaveRequested);
    // No ticked row: no table can be made, so Accept is refused and the record stays as it was.
    for (int row = 0; row < m.rowCount(); ++row) tick(m, row, false);
    ClassDataFile none = record(r.FileLines);
    none.TableNameChosen = QStringLiteral("before");
    EXPECT_EQ(m.acceptInto(none, QStringLiteral("t"), true),
              QStringLiteral("No column is included: please include at least one column."));
    EXPECT_TRUE(none.HeadersCured.isEmpty());
    EXPECT_TRUE(none.IsFixedDefineFieldsStarts.isEmpty());
    EXPECT_EQ(none.TableNameChosen, QStringLiteral("before"));
    EXPECT_FALSE(none.SaveRequested);
}

// Each case starts again from a new record and model: row "a" at 1/2 and row "b" at 5/2, then b's
// start and length are replaced with the case's text. The message names the row by its 1-based
// place and its name. Values above 2147483647 pass the whole-number check and are refused only by
// the fit check, which counts field 2 among the ticked rows. After each refusal no list, name or
// flag of the record has changed.
TEST_F(FixedWidthFieldsModelTest, AcceptRefusesATickedRowWithoutAWholeStartOrLengthAndChangesNothing) {
    const struct {
        const char* start;
        const char* length;
        const char* message;
    } cases[] = {
        {"", "4", "Row 2 (b): Starts At must be a whole number of 1 or more."},
        {"0", "4", "Row 2 (b): Starts At must be a whole number of 1 or more."},
        {"-3", "4", "Row 2 (b): Starts At must be a whole number of 1 or more."},
        {"1.5", "4", "Row 2 (b): Starts At must be a whole number of 1 or more."},
        {"x", "4", "Row 2 (b): Starts At must be a whole number of 1 or more."},
        {"99999999999999999999", "4", "Row 2 (b): Starts At must be a whole number of 1 or more."},
        {"5", "", "Row 2 (b): Length must be a whole number of 1 or more."},
        {"5", "0", "Row 2 (b): Length must be a whole number of 1 or more."},
        {"5", "2x", "Row 2 (b): Length must be a whole number of 1 or more."},
        // Whole numbers, but beyond what a load takes.
        {"3000000000", "4",
         "Its fixed-width settings do not fit: field 2 starts at 3000000000 and is 4 long, where starts and lengths "
         "lie between 1 and 2147483647."},
        {"5", "2147483648",
         "Its fixed-width settings do not fit: field 2 starts at 5 and is 2147483648 long, where starts and lengths "
         "lie between 1 and 2147483647."},
    };
    for (const auto& c : cases) {
        ClassDataFile r = record({"abcdefghij"});
        r.TableNameChosen = QStringLiteral("before");
        Model m(r);
        m.addMarkedField(0, 2);
        m.addMarkedField(4, 2);
        edit(m, 0, Model::ColField, QStringLiteral("a"));
        edit(m, 1, Model::ColField, QStringLiteral("b"));
        edit(m, 1, Model::ColStart, QString::fromUtf8(c.start));
        edit(m, 1, Model::ColLength, QString::fromUtf8(c.length));
        EXPECT_EQ(m.acceptInto(r, QStringLiteral("after"), true), QString::fromUtf8(c.message)) << c.start << "/" << c.length;
        EXPECT_TRUE(r.HeadersCured.isEmpty());
        EXPECT_TRUE(r.HeadersInclude.isEmpty());
        EXPECT_TRUE(r.IsFixedDefineFieldsStarts.isEmpty());
        EXPECT_TRUE(r.IsFixedDefineFieldsLengths.isEmpty());
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("before"));
        EXPECT_FALSE(r.SaveRequested);

        // The same row unticked is left out, and Accept goes through.
        tick(m, 1, false);
        EXPECT_EQ(m.acceptInto(r, QStringLiteral("after"), false), QString()) << c.start << "/" << c.length;
        EXPECT_EQ(r.HeadersCured, QStringList({"a"}));
    }
}

// What the Data column shows for a row on a sample line is what the load stores in that row's
// column for that line: the same cut, for every sample line and every start and length.
TEST_F(FixedWidthFieldsModelTest, DataColumnEqualsWhatTheLoadStores) {
    // Sample lines with quotes, a Tab, backslashes, non-ASCII characters, a short line and an
    // empty one; among the spans, 3/40 runs past every line's end and 100/3 starts past them all.
    const LineList lines = {
        "2024-01-02 O'BRIEN \"PUB\"\t  -45.20",
        "2024-01-03 CAFÉ NORD      \\\\n  12.5",
        "short",
        "",
        "𝄞𝄞 ÄÖÜ  a\tb  \"\"  '' x y z 1 2 3 4",
    };
    const struct {
        const char* start;
        const char* length;
    } spans[] = {{"1", "10"}, {"12", "14"}, {"26", "9"}, {"3", "40"}, {"30", "5"}, {"1", "1"}, {"100", "3"}};

    ClassDataFile r = record(lines);
    Model m(r);
    // No row is marked here, so the test takes the last row as the one just added; each is named
    // f<row> and ticked, so Accept writes all seven spans in list order.
    for (const auto& s : spans) {
        m.addEmptyRow(-1);
        const int row = m.rowCount() - 1;
        edit(m, row, Model::ColField, QStringLiteral("f%1").arg(row));
        edit(m, row, Model::ColStart, QString::fromUtf8(s.start));
        edit(m, row, Model::ColLength, QString::fromUtf8(s.length));
        tick(m, row, true);
    }
    std::vector<QStringList> shown;
    int changed = 0;
    // Counts only signals that cover the whole Data column, row 0 to the last; the bool adds 0 or
    // 1.
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        changed += from.column() == Model::ColData && to.column() == Model::ColData && from.row() == 0 &&
                   to.row() == m.rowCount() - 1;
    });
    // Each sample line in turn is shown and its Data column captured as displayed.
    for (qsizetype line = 0; line < static_cast<qsizetype>(lines.size()); ++line) {
        m.setSampleRow(line);
        shown.push_back(column(m, Model::ColData));
    }
    EXPECT_EQ(changed, static_cast<int>(lines.size()));  // every step redraws the Data column

    // Accept without "Remember", then the same preparation the load runs; each prepared line
    // splits at Tabs into one field per span.
    ASSERT_EQ(m.acceptInto(r, QStringLiteral("t"), false), QString());
    ReferenceLoad::PrepareLines(session, r);
    ASSERT_EQ(r.FileLines.size(), lines.size());
    LineSplitter splitter;
    for (size_t line = 0; line < lines.size(); ++line) {
        const auto& fields = splitter.split(r.FileLines[line], "\t");
        ASSERT_EQ(fields.size(), std::size(spans)) << "line " << line;
        QStringList stored;
        // The doubled single quotes the preparation writes for the insertion are turned back into
        // single ones, as the table would store them.
        for (auto f : fields) stored << TextLines::toQString(f).replace(QStringLiteral("''"), QStringLiteral("'"));
        EXPECT_EQ(shown[line], stored) << "line " << line;
    }
}
