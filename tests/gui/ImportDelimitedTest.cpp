// The delimited import window: its logic driven without showing it, then the window itself.
#include "import/WindowImportDelimited.h"
#include "engine/LoadQueue.h"

#include "engine/Session.h"
#include "engine/SqlNames.h"
#include "gui/ImportShownTexts.h"
#include "gui/ModalDriver.h"
#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"
#include "gui/EnterKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <stdexcept>

namespace {

// A record as the analysis leaves it for a comma-delimited file with a header line.
ClassDataFile makeRecord(const QString& fileName, const LineList& lines, const QStringList& cured,
                         const QList<bool>& exclude, const QStringList& guessed) {
    ClassDataFile r;
    r.DataFileName = fileName;
    r.FileLines = lines;
    r.DelimiterGuessed = QStringLiteral(",");
    // Three cured names give 2 here: the field is the index of the last expected field, so a
    // record line must split into cured.size() fields to fill the Data column.
    r.DelimiterGuessedFieldUbound = cured.size() - 1;
    r.HasHeadersAtLineZero = true;
    r.HeadersCured = cured;
    // One exclude flag per column. The new window shows a column flagged true as unticked, as
    // peopleRecord's third column shows.
    r.HeadersExclude = exclude;
    r.HeadersGuessed = guessed;
    return r;
}

// people.csv: header "id,first name,total" where the column-name test quoted "first name" and
// needed the position suffix for "total".
ClassDataFile peopleRecord() {
    // The five lines each feed one case of the arrow test: the header, a full row, an empty line,
    // a quoted field holding the delimiter, and a row one field short. Their count gives a sample
    // size of 4.
    return makeRecord(QStringLiteral("people.csv"),
                      {"id,first name,total", "1,Ann,10", "", "3,\"Smith, J\",30", "4,Bob"},
                      {QStringLiteral("id"), QStringLiteral("'first name'"), QStringLiteral("'total_2'")},
                      {false, false, true},
                      {QStringLiteral("id"), QStringLiteral("first name"), QStringLiteral("total")});
}

// Reads each row through data() with the default display role, so the list holds what the view
// shows, not the stored row fields.
QStringList column(const ImportColumnsModel& m, int col) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, col)).toString();
    return out;
}

// Unlike column(), this reads the stored include flag of each row directly, bypassing the
// check-state role.
QList<bool> includes(const ImportColumnsModel& m) {
    QList<bool> out;
    for (const auto& row : m.rows()) out << row.include;
    return out;
}

// The Data column's heading carries the sample row the list shows, e.g. "Data at Row 3" after
// three moves down.
QString dataHeading(const WindowImportDelimited& w) {
    return w.ListboxColumnsModel->headerData(ImportColumnsModel::ColData, Qt::Horizontal).toString();
}

LineList numberedLines(int count) {
    LineList lines{"a,b"};
    for (int i = 1; i < count; ++i) lines.push_back(std::to_string(i) + ",x" + std::to_string(i));
    return lines;
}

class ImportDelimitedTest : public EngineTest {
protected:
    // Runs before every test, so each window and static helper sees the reserved-word list in the
    // session.
    void SetUp() override {
        EngineTest::SetUp();
        // The name tests rely on this list: "select.csv" and "Order.txt" only get their leading
        // underscore if the words are known as reserved.
        ModuleFileProcess::ReadSQLReservedWords(session);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table name, sample size and sample text

TEST_F(ImportDelimitedTest, ProposedTableNameIsTheCleanedPartBeforeTheFirstDot) {
    // The expected names follow these rules: only the text before the first dot counts. Spaces,
    // hyphens and non-ASCII letters are dropped ("données" gives "donnes"). A leading digit or a
    // reserved word, matched regardless of case, gets a leading underscore. A name starting with a
    // dot gives an empty proposal.
    const struct {
        const char* file;
        const char* table;
    } cases[] = {
        {"sales.csv", "sales"},
        {"sales.2024.csv", "sales"},
        {"my data-file.txt", "mydatafile"},
        {"2024report.csv", "_2024report"},
        {"select.csv", "_select"},
        {"Order.txt", "_Order"},
        {"noextension", "noextension"},
        {".hidden.csv", ""},
        {"données.csv", "donnes"},
    };
    // The file name goes into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(WindowImportDelimited::ProposedTableName(QString::fromUtf8(c.file)), QString::fromUtf8(c.table))
            << c.file;
}

TEST_F(ImportDelimitedTest, SampleCoversAtMostTheFirst51Lines) {
    // The expected size is the line count minus the header, capped at 50: 1 line gives 0, 51 gives
    // 50, and 52 or 400 still give 50.
    const struct {
        int lines;
        qsizetype size;
    } cases[] = {{1, 0}, {2, 1}, {50, 49}, {51, 50}, {52, 50}, {400, 50}};
    for (const auto& c : cases) {
        ClassDataFile r;
        r.FileLines = numberedLines(c.lines);
        // The size counts sample rows after the header, so the sample text holds size + 1 lines,
        // rows 0 through size.
        const qsizetype size = WindowImportDelimited::SampleSizeOf(r);
        EXPECT_EQ(size, c.size) << c.lines << " lines";
        const QStringList shown = WindowImportDelimited::SampleTextOf(r, size).split(QLatin1Char('\n'));
        // ASSERT rather than EXPECT, so front() and back() are never read from a list of the wrong
        // length.
        ASSERT_EQ(shown.size(), c.size + 1) << c.lines << " lines";
        EXPECT_EQ(shown.front(), QStringLiteral("a,b"));
        EXPECT_EQ(shown.back(), TextLines::toQString(r.FileLines[static_cast<size_t>(c.size)]));
    }
}

TEST_F(ImportDelimitedTest, SampleAreaShowsTheLinesJoinedByLineFeedWithNoneAfterTheLast) {
    // The empty third line and the quoted comma check that the sample text is the raw lines, not
    // fields: an empty line stays an empty row and quotes are kept.
    ClassDataFile r = makeRecord(QStringLiteral("z.csv"), {"name,city", "Zoë,Köln", "", "Al,\"A, B\""},
                                 {QStringLiteral("name"), QStringLiteral("city")}, {false, false},
                                 {QStringLiteral("name"), QStringLiteral("city")});
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // Four lines give exactly three line feeds. A trailing feed would add an empty fifth row to
    // the split.
    EXPECT_EQ(w.TextAreaSample->toPlainText(), QStringLiteral("name,city\nZoë,Köln\n\nAl,\"A, B\""));
    // Checks the sample font's point size as the window sets it.
    EXPECT_EQ(w.TextAreaSample->font().pointSize(), 14);
    // The table name field starts with the proposal from the file name: "z.csv" gives "z".
    EXPECT_EQ(w.TextFieldTableName->text(), QStringLiteral("z"));
}

TEST_F(ImportDelimitedTest, RecordsWithQuotedLineBreaksKeepOneSampleRowEach) {
    // The records as the loading road hands them over: a quoted value keeps its line feed.
    ClassDataFile r = makeRecord(QStringLiteral("notes.csv"),
                                 {"id,note,amount", "1,\"first line\nsecond line\",10", "2,plain,20"},
                                 {QStringLiteral("id"), QStringLiteral("note"), QStringLiteral("amount")},
                                 {false, false, false},
                                 {QStringLiteral("id"), QStringLiteral("note"), QStringLiteral("amount")});
    // Three records (header plus two data records) give a sample size of 2, even though the second
    // record holds a line feed.
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // Splitting on line feeds must give one row per record. The embedded feed is shown as U+21B5
    // in the sample, which keeps each record on its own row.
    const QStringList sampleRows = w.TextAreaSample->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(sampleRows, (QStringList{"id,note,amount", QString::fromUtf8("1,\"first line\u21B5second line\",10"),
                                       "2,plain,20"}));
    // The size counts records, not physical lines: 3 records minus the header give 2.
    EXPECT_EQ(w.FileLinesSampleSize, 2);

    // Row 1 of the sample is the whole record; its value keeps the line feed.
    w.UpDownArrows1_Down();
    // After one move down, the list splits record 1 into its three fields, the quoted note being
    // field 1.
    const ImportColumnsModel& m = *w.ListboxColumnsModel;
    // The stored row keeps the real line feed, so Accept and later loading see the value
    // unchanged.
    EXPECT_EQ(m.rows()[1].data, QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(column(m, ImportColumnsModel::ColData),
              (QStringList{"1", QString::fromUtf8("first line\u21B5second line"), "10"}));
    // The Data cell shows the U+21B5 marker, but its tool tip gives the value with its real line
    // feed.
    EXPECT_EQ(m.data(m.index(1, ImportColumnsModel::ColData), Qt::ToolTipRole).toString(),
              QStringLiteral("first line\nsecond line"));
    // The next record is a plain one, showing that the multi-line record took up only one sample
    // row.
    w.UpDownArrows1_Down();
    EXPECT_EQ(column(m, ImportColumnsModel::ColData), (QStringList{"2", "plain", "20"}));
}

// Under the simplified rule each name loses its non-ASCII letters: "Año" becomes "Ao". "Страна"
// loses every character, so it becomes "field_name" plus its 0-based position, 3.
TEST_F(ImportDelimitedTest, SimplifiedNamesThatCleaningEmptiesBecomeFieldNameAndPosition) {
    const QStringList header{QStringLiteral("Año"), QStringLiteral("Ciudad"), QStringLiteral("Población"),
                             QStringLiteral("Страна")};
    ClassDataFile r = makeRecord(QStringLiteral("places.csv"), {"Año,Ciudad,Población,Страна", "2024,Lima,1,Perú"},
                                 header, {false, false, false, false}, header);
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // All four names stay distinct after cleaning, so all four stay included.
    EXPECT_EQ(column(*w.ListboxColumnsModel, 0), (QStringList{"Ao", "Ciudad", "Poblacin", "field_name3"}));
    EXPECT_EQ(includes(*w.ListboxColumnsModel), QList<bool>({true, true, true, true}));
    // The strict rule shows the cured names as stored, which here are the raw header texts.
    w.RadioButtonStrict->click();
    EXPECT_EQ(column(*w.ListboxColumnsModel, 0), header);
    w.RadioButtonSimplified->click();
    // Accept writes the names shown under the rule chosen at that moment, so the simplified names
    // replace the record's cured ones.
    w.PushButtonAccept_Action();
    EXPECT_EQ(r.HeadersCured, (QStringList{"Ao", "Ciudad", "Poblacin", "field_name3"}));
}

// ---------------------------------------------------------------------------------------------
// The column list

TEST_F(ImportDelimitedTest, NewWindowShowsTheHeaderLineAsSampleRowZero) {
    // peopleRecord has 5 lines, so the sample size is 4 and the arrows move over rows 0 to 4.
    ClassDataFile r = peopleRecord();
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    const ImportColumnsModel& m = *w.ListboxColumnsModel;
    EXPECT_EQ(w.FileLinesSampleRow, 0);
    EXPECT_EQ(w.FileLinesSampleSize, 4);
    // The tracker starts true for every column, while the list itself shows the excluded third
    // column unticked.
    EXPECT_EQ(w.HeaderIncludeTracker, QList<bool>({true, true, true}));
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(dataHeading(w), QStringLiteral("Data at Row 0"));
    // Simplified cleaning drops the quotes and the space of "'first name'", but keeps the
    // underscore and digit of "'total_2'".
    EXPECT_EQ(column(m, ImportColumnsModel::ColName), QStringList({"id", "firstname", "total_2"}));
    EXPECT_EQ(column(m, ImportColumnsModel::ColData), QStringList({"id", "first name", "total"}));
    EXPECT_EQ(column(m, ImportColumnsModel::ColHeader), QStringList({"id", "first name", "total"}));
    // The column whose name needed the position suffix starts excluded.
    EXPECT_EQ(includes(m), QList<bool>({true, true, false}));
    // The heading texts are compared column by column: Name, Include, Data and Header in that
    // order.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(),
                  QStringList({"SQL Field Name", "Include", "Data at Row 0", "File Header"})[c]);
}

TEST_F(ImportDelimitedTest, StrictShowsTheNamesAsStoredAndSimplifiedCleansThem) {
    ClassDataFile r = peopleRecord();
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // click() fires the radio button's signals, which rebuild the list under the strict rule.
    w.RadioButtonStrict->click();
    EXPECT_EQ(column(*w.ListboxColumnsModel, 0), QStringList({"id", "'first name'", "'total_2'"}));
    // Switching the rule renames but leaves the include flags as they were set from the record.
    EXPECT_EQ(includes(*w.ListboxColumnsModel), QList<bool>({true, true, false}));
    w.RadioButtonSimplified->click();
    EXPECT_EQ(column(*w.ListboxColumnsModel, 0), QStringList({"id", "firstname", "total_2"}));
}

TEST_F(ImportDelimitedTest, EqualNamesClearBothIncludeBoxesUnderTheRuleThatMakesThemEqual) {
    // Each case gives the include flags expected right after construction (simplified rule) and
    // after switching to strict. A flag is cleared when its name equals another's under the active
    // rule, ignoring case.
    const struct {
        QStringList cured;
        QList<bool> simplified;
        QList<bool> strict;
    } cases[] = {
        // Names that differ only in characters the cleaning removes.
        {{"'a b'", "ab", "c"}, {false, false, true}, {true, true, true}},
        // Letter case is ignored under both rules.
        {{"Name", "NAME", "x"}, {false, false, true}, {false, false, true}},
        // Three of a kind: all cleared.
        {{"'q-1'", "q1", "'q 1'"}, {false, false, false}, {true, true, true}},
        // Distinct names stay included.
        {{"u", "v", "w"}, {true, true, true}, {true, true, true}},
    };
    for (const auto& c : cases) {
        QStringList raw = c.cured;
        // The cured names double as the guessed names. The two record lines only need three fields
        // each to fill the Data column.
        ClassDataFile r = makeRecord(QStringLiteral("d.csv"), {"h1,h2,h3", "1,2,3"}, c.cured, {false, false, false}, raw);
        WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
        EXPECT_EQ(includes(*w.ListboxColumnsModel), c.simplified) << c.cured.join(QLatin1Char('|')).toStdString();
        // setChecked is used instead of click(), and the strict flags still differ from the
        // simplified ones, so the list is also rebuilt on a programmatic rule change.
        w.RadioButtonStrict->setChecked(true);
        EXPECT_EQ(includes(*w.ListboxColumnsModel), c.strict) << c.cured.join(QLatin1Char('|')).toStdString();
    }
}

// Each step gives the arrow pressed, the sample row expected after it, and the Data column
// expected for that row.
TEST_F(ImportDelimitedTest, ArrowsStayWithinTheSampleAndEveryClickRebuildsTheList) {
    ClassDataFile r = peopleRecord();  // 5 lines: sample rows 0..4
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // A line whose field count differs from the expected three, whether empty or one short, shows
    // three empty cells rather than a partial row.
    const struct {
        char arrow;
        qsizetype row;
        QStringList data;
    } steps[] = {
        {'u', 0, {"id", "first name", "total"}},  // up at the top stays there
        {'d', 1, {"1", "Ann", "10"}},
        {'d', 2, {"", "", ""}},  // empty line: no fields shown
        {'d', 3, {"3", "Smith, J", "30"}},  // quoted field keeps its comma
        {'d', 4, {"", "", ""}},  // too few fields
        {'d', 4, {"", "", ""}},  // down at the end stays there
        {'u', 3, {"3", "Smith, J", "30"}},
    };
    // The arrows are pressed through their real buttons, so the signal wiring is tested as well as
    // the slots.
    for (const auto& s : steps) {
        // A name typed and a box changed before the click are lost by the rebuild.
        ImportColumnsModel& m = *w.ListboxColumnsModel;
        // This edit and the untick at row 1 happen before every click. The checks below show both
        // being discarded.
        m.setData(m.index(0, ImportColumnsModel::ColName), QStringLiteral("typed"));
        m.setData(m.index(1, ImportColumnsModel::ColInclude), Qt::Unchecked, Qt::CheckStateRole);
        (s.arrow == 'u' ? w.UpDownArrows1->ButtonUp : w.UpDownArrows1->ButtonDown)->click();
        EXPECT_EQ(w.FileLinesSampleRow, s.row);
        EXPECT_EQ(dataHeading(w), QStringLiteral("Data at Row ") + QString::number(s.row));
        EXPECT_EQ(column(m, ImportColumnsModel::ColData), s.data) << "row " << s.row;
        EXPECT_EQ(column(m, ImportColumnsModel::ColName), QStringList({"id", "firstname", "total_2"}));
        // After every rebuild the flags return to the record's start: the excluded third column is
        // unticked again and row 1 is ticked again.
        EXPECT_EQ(includes(m), QList<bool>({true, true, false}));
    }
}

// A 120-line file has more lines than the sample, so the cap of 50 applies.
TEST_F(ImportDelimitedTest, ArrowsReachNoFurtherThanLine50OfALongFile) {
    ClassDataFile r = makeRecord(QStringLiteral("long.csv"), numberedLines(120), {"a", "b"}, {false, false}, {"a", "b"});
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // Seventy presses move past the cap. The row stops at 50, the last sample row, whose line is
    // "50,x50".
    for (int i = 0; i < 70; ++i) w.UpDownArrows1_Down();
    EXPECT_EQ(w.FileLinesSampleRow, 50);
    EXPECT_EQ(column(*w.ListboxColumnsModel, ImportColumnsModel::ColData), QStringList({"50", "x50"}));
}

// Only name and include edits are made here, with no rebuild in between, so the model's own
// equal-name handling is tested.
TEST_F(ImportDelimitedTest, EditingANameToEqualAnotherClearsBothBoxesForGood) {
    ClassDataFile r = peopleRecord();
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    ImportColumnsModel& m = *w.ListboxColumnsModel;
    // "ID" equals "id" once case is ignored, so rows 0 and 1 are both unticked. Row 2 was already
    // unticked by its exclude flag.
    ASSERT_TRUE(m.setData(m.index(1, ImportColumnsModel::ColName), QStringLiteral("ID")));
    EXPECT_EQ(includes(m), QList<bool>({false, false, false}));
    // Ticking either box again does not stick while the names are equal.
    m.setData(m.index(0, ImportColumnsModel::ColInclude), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(includes(m), QList<bool>({false, false, false}));
    // Renaming back does not tick them again, but now a box can be ticked.
    m.setData(m.index(1, ImportColumnsModel::ColName), QStringLiteral("given"));
    EXPECT_EQ(includes(m), QList<bool>({false, false, false}));
    m.setData(m.index(0, ImportColumnsModel::ColInclude), Qt::Checked, Qt::CheckStateRole);
    m.setData(m.index(2, ImportColumnsModel::ColInclude), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(includes(m), QList<bool>({true, false, true}));
    // The name column is editable; the header column is not.
    EXPECT_TRUE(m.flags(m.index(0, ImportColumnsModel::ColName)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(0, ImportColumnsModel::ColHeader)) & Qt::ItemIsEditable);
}

// The context menu: acts on every selected row, offered only on a row.
namespace {
// answered is what the mouse handler returned. offered lists the menu's action texts in menu
// order, and stays empty when no menu appeared.
struct MenuRun {
    bool answered = false;
    QStringList offered;
};

// Right-clicks at `pos` and picks `choice` from the menu (nothing when empty).
MenuRun rightClick(WindowImportDelimited& w, const QPoint& pos, const QString& choice) {
    // run is captured by reference in the timer lambda, so it must stay alive until that lambda
    // has run. The wait below ensures this.
    MenuRun run;
    bool looked = false;
    // A zero-time timer fires on the next pass of an event loop. If the handler opens a menu, that
    // pass is the menu's own loop, so the menu is the active popup when the lambda looks.
    QTimer::singleShot(0, [&] {
        looked = true;
        // Without a popup, the handler opened no menu, and offered stays empty.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* pick = nullptr;
        for (QAction* a : menu->actions()) {
            run.offered << a->text();
            if (a->text() == choice) pick = a;
        }
        // The action is clicked at its own place in the menu, as a user would. An empty choice
        // matches no action text here, so the menu is closed instead, which dismisses it without a
        // choice.
        if (pick)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
        else
            menu->close();
    });
    // The handler takes viewport coordinates and returns only after any menu it opened has closed.
    run.answered = w.ListboxColumns_MouseDown(pos);
    // Without a menu the look comes after the handler: it must be over before its variables go.
    if (!QTest::qWaitFor([&] { return looked; }, 60'000)) ADD_FAILURE() << "the menu was never looked for";
    return run;
}

// Uses the centre of the row's header cell, in the viewport coordinates that visualRect gives.
QPoint rowPoint(const WindowImportDelimited& w, int row) {
    return w.ListboxColumns->visualRect(w.ListboxColumnsModel->index(row, ImportColumnsModel::ColHeader)).center();
}

// Selects whole rows, replacing any earlier selection, so each call sets exactly the given rows.
void selectRows(WindowImportDelimited& w, std::initializer_list<int> rows) {
    auto* sel = w.ListboxColumns->selectionModel();
    // Without this, rows selected by an earlier call would carry over into the next menu action.
    sel->clearSelection();
    for (int r : rows)
        sel->select(w.ListboxColumnsModel->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
}  // namespace

// Four distinct names, all included at the start, so every change comes from the menu actions.
TEST_F(ImportDelimitedTest, CheckAndUncheckSelectedActOnTheSelectionWhicheverRowWasClicked) {
    ClassDataFile r = makeRecord(QStringLiteral("m.csv"), {"a,b,c,d", "1,2,3,4"}, {"a", "b", "c", "d"},
                                 {false, false, false, false}, {"a", "b", "c", "d"});
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // The menu and visualRect need the window shown and laid out, which the exposure wait
    // confirms.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));

    selectRows(w, {0, 2});
    // Row 3 is clicked but not selected. The action applies to the selection, rows 0 and 2, and
    // row 3 keeps its tick.
    MenuRun run = rightClick(w, rowPoint(w, 3), QStringLiteral("Uncheck Selected"));
    EXPECT_TRUE(run.answered);
    EXPECT_EQ(run.offered, QStringList({"Uncheck Selected", "Check Selected"}));
    // Only the selected rows 0 and 2 were unticked: the click on row 3 did not add it to the
    // action.
    EXPECT_EQ(includes(*w.ListboxColumnsModel), QList<bool>({false, true, false, true}));

    selectRows(w, {0, 1, 2});
    run = rightClick(w, rowPoint(w, 1), QStringLiteral("Check Selected"));
    EXPECT_TRUE(run.answered);
    EXPECT_EQ(includes(*w.ListboxColumnsModel), QList<bool>({true, true, true, true}));

    // Dismissed without a choice: nothing changes and the click is not claimed.
    selectRows(w, {0});
    // An empty choice closes the menu with no action. The handler then returns false and the flags
    // are unchanged.
    run = rightClick(w, rowPoint(w, 0), QString());
    EXPECT_FALSE(run.answered);
    EXPECT_EQ(includes(*w.ListboxColumnsModel), QList<bool>({true, true, true, true}));
}

// peopleRecord gives three rows, which leave empty space at the bottom of the shown list.
TEST_F(ImportDelimitedTest, RightClickBelowTheLastRowOffersNothing) {
    ClassDataFile r = peopleRecord();
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
    selectRows(w, {0, 1});
    // A point five pixels above the viewport's bottom edge, below the third row.
    const QPoint below(10, w.ListboxColumns->viewport()->height() - 5);
    // Guards the test's premise: if the rows filled the viewport, the point would hit a row and
    // the test would prove nothing.
    ASSERT_FALSE(w.ListboxColumns->indexAt(below).isValid());
    const MenuRun run = rightClick(w, below, QStringLiteral("Uncheck Selected"));
    EXPECT_FALSE(run.answered);
    EXPECT_TRUE(run.offered.isEmpty());
    EXPECT_EQ(includes(*w.ListboxColumnsModel), QList<bool>({true, true, false}));
}

// Under the simplified rule "'a b'" and "ab" both become "ab", so these two rows are unticked from
// the start.
TEST_F(ImportDelimitedTest, CheckSelectedOnRowsWithEqualNamesIsUndone) {
    ClassDataFile r = makeRecord(QStringLiteral("m.csv"), {"a,b,c", "1,2,3"}, {"'a b'", "ab", "c"}, {false, false, false},
                                 {"a b", "ab", "c"});
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
    // Check Selected ticks all three rows, then the equal-name rule unticks rows 0 and 1 again;
    // only row 2 keeps its tick.
    selectRows(w, {0, 1, 2});
    EXPECT_TRUE(rightClick(w, rowPoint(w, 0), QStringLiteral("Check Selected")).answered);
    EXPECT_EQ(includes(*w.ListboxColumnsModel), QList<bool>({false, false, true}));
}

// ---------------------------------------------------------------------------------------------
// Accept, the close box and "Remember"

TEST_F(ImportDelimitedTest, AcceptWritesEveryRowAndTheTableNameAsTyped) {
    // A project is opened so the Remember box is offered, as the offering test shows; otherwise
    // SaveRequested could not become true.
    openProjectFolder(tmp.filePath(QStringLiteral("Ostrel Projects/p1")));
    ClassDataFile r = peopleRecord();
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    w.RadioButtonStrict->setChecked(true);
    // The spaces and brackets show that the name reaches the record exactly as typed, with no
    // trimming; refusals only concern empty names and dots.
    w.TextFieldTableName->setText(QStringLiteral(" [My Table] "));
    ImportColumnsModel& m = *w.ListboxColumnsModel;
    m.setData(m.index(0, ImportColumnsModel::ColName), QStringLiteral("'person id'"));
    m.setData(m.index(1, ImportColumnsModel::ColInclude), Qt::Unchecked, Qt::CheckStateRole);
    w.CheckBoxSaveRequested->setChecked(true);

    w.PushButtonAccept_Action();

    EXPECT_FALSE(w.Cancelled);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Accept copies the name untouched, including spaces and brackets.
    EXPECT_EQ(r.TableNameChosen, QStringLiteral(" [My Table] "));
    EXPECT_EQ(r.HeadersCured, QStringList({"'person id'", "'first name'", "'total_2'"}));
    EXPECT_EQ(r.HeadersGuessed, QStringList({"id", "first name", "total"}));
    // Row 1 was unticked by the test and row 2 by its exclude flag, giving true, false, false.
    EXPECT_EQ(r.HeadersInclude, QList<bool>({true, false, false}));
    EXPECT_TRUE(r.SaveRequested);
    // What the window does not own stays as the analysis left it.
    EXPECT_EQ(r.HeadersExclude, QList<bool>({false, false, true}));
    EXPECT_EQ(r.DelimiterGuessed, QStringLiteral(","));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 2);
    EXPECT_EQ(r.FileLines.size(), 5u);
}

// The file name starts with a dot, so no table name is proposed and the test has to type one.
TEST_F(ImportDelimitedTest, AcceptPassesAnUntickedRememberOnUnchanged) {
    openProjectFolder(tmp.filePath(QStringLiteral("Ostrel Projects/p1")));
    // Both starting values are tried. After Accept without ticking Remember, SaveRequested must
    // equal the value it had before the window opened.
    for (bool savedBefore : {false, true}) {
        ClassDataFile r = makeRecord(QStringLiteral(".csv"), {"a,b", "1,2"}, {"a", "b"}, {false, false}, {"a", "b"});
        r.SaveRequested = savedBefore;
        WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
        // Nothing stands before the first "." of ".csv", so the proposal is empty.
        EXPECT_EQ(w.TextFieldTableName->text(), QString());  // nothing before the first "."
        w.TextFieldTableName->setText(QStringLiteral("t"));
        w.PushButtonAccept_Action();
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("t"));
        EXPECT_EQ(r.SaveRequested, savedBefore);
        EXPECT_EQ(r.HeadersInclude, QList<bool>({true, true}));
    }
}

// Every refusal must leave the window open, keep everything entered, leave the record untouched,
// and let the same window accept once the settings are put right.
TEST_F(ImportDelimitedTest, AcceptOfSettingsThatCannotMakeATableIsRefusedAndEverythingEnteredStays) {
    openProjectFolder(tmp.filePath(QStringLiteral("Ostrel Projects/p1")));
    // The last case renames the first column to a reserved word under the strict rule. Its message
    // carries SQLite's own error text for that name.
    const struct {
        const char* table;
        const char* renamed;  // the first column's new name (none: kept)
        const char* message;  // the whole refusal
    } cases[] = {
        {"", nullptr, "The table has no name: please give it one."},
        {"  ", nullptr, "The table has no name: please give it one."},
        {"main.sales", nullptr,
         "The table name \"main.sales\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it."},
        {"temp.x", nullptr,
         "The table name \"temp.x\" holds a \".\" outside quotes, which SQLite reads as the name of another database: "
         "please choose a name without it."},
        {"\"x\".y", nullptr,
         "The table name \"\"x\".y\" holds a \".\" outside quotes, which SQLite reads as the name of another database: "
         "please choose a name without it."},
        {"sales", "select",
         "The column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out."},
    };
    for (const auto& c : cases) {
        ClassDataFile r = peopleRecord();
        r.TableNameChosen = QStringLiteral("before");
        // A copy taken before the window opens, compared with the record after the refusal.
        const ClassDataFile before = r;
        WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
        const QString table = QString::fromUtf8(c.table);
        w.TextFieldTableName->setText(table);
        w.RadioButtonStrict->setChecked(true);
        // Moving to sample row 1 lets the test check that a refusal does not reset the sample row.
        w.UpDownArrows1_Down();
        ImportColumnsModel& m = *w.ListboxColumnsModel;
        if (c.renamed) m.setData(m.index(0, ImportColumnsModel::ColName), QString::fromUtf8(c.renamed));
        m.setData(m.index(1, ImportColumnsModel::ColInclude), Qt::Unchecked, Qt::CheckStateRole);
        w.CheckBoxSaveRequested->setChecked(true);
        // A snapshot of every row, compared after the refusal to show that the list was not
        // rebuilt or changed.
        const std::vector<ImportColumnRow> rows = m.rows();
        const QString problem = QString::fromUtf8(c.message);
        {
            // The click opens a modal message and returns only after the driver has closed it. The
            // driver's seen list then holds what was shown.
            ModalDriver driver;
            QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
            // The window itself is seen again once the message is gone (it is modal).
            QStringList messages = driver.seen;
            // The window's own title is removed, leaving only the refusal's text.
            messages.removeAll(w.windowTitle());
            EXPECT_EQ(messages, QStringList{problem}) << c.table;
        }
        EXPECT_TRUE(w.isVisible()) << c.table;
        EXPECT_TRUE(w.Cancelled) << c.table;
        EXPECT_EQ(w.TextFieldTableName->text(), table) << c.table;
        EXPECT_TRUE(w.RadioButtonStrict->isChecked()) << c.table;
        EXPECT_EQ(w.FileLinesSampleRow, 1) << c.table;
        EXPECT_EQ(m.rows(), rows) << c.table;
        EXPECT_TRUE(w.CheckBoxSaveRequested->isChecked()) << c.table;
        // The record keeps "before" in TableNameChosen: a refused Accept writes nothing to it.
        EXPECT_EQ(r.TableNameChosen, before.TableNameChosen) << c.table;
        EXPECT_EQ(r.HeadersCured, before.HeadersCured) << c.table;
        EXPECT_EQ(r.HeadersGuessed, before.HeadersGuessed) << c.table;
        EXPECT_EQ(r.HeadersInclude, before.HeadersInclude) << c.table;
        EXPECT_EQ(r.SaveRequested, before.SaveRequested) << c.table;

        // Put right, the same window accepts.
        m.setData(m.index(0, ImportColumnsModel::ColName), QStringLiteral("id"));
        // Now the table name has no dot and the first column is named "id", which is not reserved
        // and differs from the other names.
        w.TextFieldTableName->setText(QStringLiteral("sales"));
        QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
        EXPECT_FALSE(w.Cancelled) << c.table;
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("sales")) << c.table;
        // Row 0 stays included after the rename, row 1 was unticked by the test, and row 2 is
        // excluded.
        EXPECT_EQ(r.HeadersInclude, QList<bool>({true, false, false})) << c.table;
        EXPECT_TRUE(r.SaveRequested) << c.table;
    }
}

// A Tab file may hold commas in its header; the column-name test keeps such a name quoted, and
// under the strict rule the list keeps it as it is. The settings file separates the names by
// commas: with "Remember" ticked Accept is refused with the reason, and unticked it goes through.
TEST_F(ImportDelimitedTest, RememberOfAColumnNameHoldingACommaIsRefusedAndUntickedItIsAccepted) {
    // A project is open, so Remember is offered and ticking it has an effect.
    openProjectFolder(tmp.filePath(QStringLiteral("Ostrel Projects/p1")));
    ClassDataFile r;
    r.DataFileName = QStringLiteral("tabbed.txt");
    r.FileLines = {"a,b\tc", "1\t2", "3\t4"};
    // The analysis fills the delimiter, the header flag and the cured names from the lines. The
    // ASSERTs pin the starting point the rest depends on: Tab as delimiter and the comma name
    // quoted.
    r.AnalyseFile();
    ASSERT_EQ(r.DelimiterGuessed, QStringLiteral("\t"));
    ASSERT_TRUE(r.HasHeadersAtLineZero);
    ASSERT_EQ(r.HeadersCured, QStringList({"'a,b'", "c"}));
    // A copy of the analysed record, to show that the refused Accept leaves it unchanged.
    const ClassDataFile before = r;

    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
    // Under the strict rule the name keeps its comma. Simplified cleaning would remove it.
    w.RadioButtonStrict->setChecked(true);
    w.TextFieldTableName->setText(QStringLiteral("tabbed"));
    w.CheckBoxSaveRequested->setChecked(true);
    // Snapshot of the rows, compared after the refusal.
    const std::vector<ImportColumnRow> rows = w.ListboxColumnsModel->rows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].name, QStringLiteral("'a,b'"));
    {
        ModalDriver driver;
        QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
        QStringList messages = driver.seen;
        messages.removeAll(w.windowTitle());
        // The only message shown is the comma refusal, with the name as the list holds it.
        EXPECT_EQ(messages, QStringList{QStringLiteral(
                                "These settings cannot be remembered: the column name \"'a,b'\" holds a comma, which "
                                "separates the names in the settings file. Untick \"Remember\" to load the file without remembering them.")});
    }
    // The window is open with everything entered; the record is as the analysis left it.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Cancelled);
    EXPECT_TRUE(w.RadioButtonStrict->isChecked());
    EXPECT_EQ(w.TextFieldTableName->text(), QStringLiteral("tabbed"));
    EXPECT_TRUE(w.CheckBoxSaveRequested->isChecked());
    EXPECT_EQ(w.ListboxColumnsModel->rows(), rows);
    EXPECT_EQ(r.TableNameChosen, before.TableNameChosen);
    EXPECT_EQ(r.HeadersCured, before.HeadersCured);
    EXPECT_EQ(r.HeadersInclude, before.HeadersInclude);
    // The record was never accepted, so SaveRequested keeps its default value.
    EXPECT_FALSE(r.SaveRequested);

    // Not remembered, the name can go into the table as it is.
    w.CheckBoxSaveRequested->setChecked(false);
    // Without Remember the comma no longer matters, and the same click accepts and closes the
    // window.
    QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
    EXPECT_FALSE(w.Cancelled);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(r.TableNameChosen, QStringLiteral("tabbed"));
    EXPECT_EQ(r.HeadersCured, QStringList({"'a,b'", "c"}));
    // The guessed names keep the raw header texts, "a,b" without quotes, as the analysis produced
    // them.
    EXPECT_EQ(r.HeadersGuessed, QStringList({"a,b", "c"}));
    EXPECT_EQ(r.HeadersInclude, QList<bool>({true, true}));
    EXPECT_FALSE(r.SaveRequested);
}

TEST_F(ImportDelimitedTest, RememberIsOfferedOnlyWithAProjectOpenAndBatchModeOff) {
    // Each case gives whether a project is open, whether batch mode is on, and whether Remember
    // should be offered.
    const struct {
        bool projectOpen;
        bool batch;
        bool offered;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const auto& c : cases) {
        // Each pass sets the project state afresh, so no state leaks from the previous case.
        if (c.projectOpen) openProjectFolder(tmp.filePath(QStringLiteral("Ostrel Projects/p1")));
        else TestProjects::leaveNoneOpen(session, tmp.filePath(QStringLiteral("Ostrel Projects")));
        // Batch mode is a session setting, set before the window is built because the offer is
        // decided at construction.
        session.batch.BatchMode = c.batch;
        ClassDataFile r = peopleRecord();
        WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
        EXPECT_EQ(w.CheckBoxSaveRequested->isVisible(), c.offered) << c.projectOpen << c.batch;
        // The box is ticked even where it is hidden, to check that a hidden tick is ignored.
        w.CheckBoxSaveRequested->setChecked(true);
        QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
        EXPECT_FALSE(w.Cancelled);
        // SaveRequested becomes true only where the box was offered. Accept ignores a tick on a
        // box that is not offered.
        EXPECT_EQ(r.SaveRequested, c.offered) << c.projectOpen << c.batch;
    }
}

// Every kind of entry is changed before closing, so the checks cover each field the window could
// write.
TEST_F(ImportDelimitedTest, ClosingWithoutAcceptLeavesTheRecordAsItWas) {
    openProjectFolder(tmp.filePath(QStringLiteral("Ostrel Projects/p1")));
    ClassDataFile r = peopleRecord();
    r.TableNameChosen = QStringLiteral("before");
    const ClassDataFile before = r;
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
    w.TextFieldTableName->setText(QStringLiteral("changed"));
    // Choosing strict and moving the sample row are also undone by closing: only Accept writes to
    // the record.
    w.RadioButtonStrict->setChecked(true);
    w.UpDownArrows1_Down();
    w.ListboxColumnsModel->setData(w.ListboxColumnsModel->index(0, 0), QStringLiteral("renamed"));
    // setIncluded sets the flag of several rows in one call, here unticking all three.
    w.ListboxColumnsModel->setIncluded({0, 1, 2}, false);
    w.CheckBoxSaveRequested->setChecked(true);

    // close() behaves like the window's close box: it sets Cancelled and hides the window without
    // writing anything.
    w.close();

    EXPECT_TRUE(w.Cancelled);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(r.TableNameChosen, before.TableNameChosen);
    EXPECT_EQ(r.HeadersCured, before.HeadersCured);
    EXPECT_EQ(r.HeadersGuessed, before.HeadersGuessed);
    EXPECT_EQ(r.HeadersInclude, before.HeadersInclude);
    EXPECT_EQ(r.HeadersExclude, before.HeadersExclude);
    EXPECT_EQ(r.SaveRequested, before.SaveRequested);
    EXPECT_EQ(r.FileLines, before.FileLines);
    // The strict choice made above does not reach FieldNamesStrict either.
    EXPECT_EQ(r.FieldNamesStrict, before.FieldNamesStrict);
}

// ---------------------------------------------------------------------------------------------
// Records the window cannot show: the constructor fails so the caller reports the file.

TEST_F(ImportDelimitedTest, ARecordWithoutAnEntryForEveryColumnFailsTheConstructor) {
    // Each case spoils peopleRecord in one way that leaves some column without an entry the window
    // needs.
    const struct {
        const char* what;
        std::function<void(ClassDataFile&)> spoil;
    } cases[] = {
        // A header line followed only by empty lines: the analysis expects a single field.
        {"header then empty lines",
         [](ClassDataFile& r) {
             // Three names but one expected field, and no line after the header that could fill
             // them.
             r.FileLines = {"a,b,c", "", ""};
             // An upper bound of 0 means one field is expected, against three names.
             r.DelimiterGuessedFieldUbound = 0;
         }},
        {"no lines at all", [](ClassDataFile& r) { r.FileLines.clear(); }},
        {"fewer header texts", [](ClassDataFile& r) { r.HeadersGuessed.removeLast(); }},
        {"fewer exclude flags", [](ClassDataFile& r) { r.HeadersExclude.removeLast(); }},
    };
    // Each case starts from a fresh peopleRecord, so only one fault is present at a time.
    for (const auto& c : cases) {
        ClassDataFile r = peopleRecord();
        c.spoil(r);
        // The window is built inside the macro, so a constructor that does not throw still
        // destroys it at once. The constructor must throw std::out_of_range so the caller can
        // report the file.
        EXPECT_THROW(WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session)), std::out_of_range) << c.what;
        // A failed constructor must not have written include flags into the record.
        EXPECT_TRUE(r.HeadersInclude.isEmpty()) << c.what;
    }
}

// Fewer names than expected fields is not a fault: the list takes its rows from the names.
TEST_F(ImportDelimitedTest, MoreExpectedFieldsThanNamesIsShownNormally) {
    ClassDataFile r = peopleRecord();
    // Four fields are now expected, against three names.
    r.DelimiterGuessedFieldUbound = 3;  // four fields expected, three names
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    // Three rows, one per name, not one per expected field.
    EXPECT_EQ(w.ListboxColumnsModel->rowCount(), 3);
    // No sample line has four fields, so the Data column stays empty.
    EXPECT_EQ(column(*w.ListboxColumnsModel, ImportColumnsModel::ColData), QStringList({"", "", ""}));
}

// ---------------------------------------------------------------------------------------------
// The window on screen

TEST_F(ImportDelimitedTest, WindowHasItsTitleSizeAndControls) {
    // The window is shown so that sizes, visibility and geometry reflect the real layout.
    ClassDataFile r = peopleRecord();
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Import Delimited File"));
    EXPECT_TRUE(w.isModal());
    // The window's fixed size in pixels.
    EXPECT_EQ(w.size(), QSize(1230, 766));
    EXPECT_TRUE(w.PushButtonAccept->isDefault());
    EXPECT_EQ(w.PushButtonAccept->text(), QStringLiteral("Accept"));
    EXPECT_TRUE(w.RadioButtonSimplified->isChecked());
    // The simplified button has id 0 in the button group.
    EXPECT_EQ(w.RadioGroupFieldNameRules->checkedId(), 0);
    // The three skip and remove fields exist but are hidden.
    EXPECT_FALSE(w.TextFieldSkipLineStartingWith->isVisible());
    EXPECT_FALSE(w.TextFieldSkipLineContaining->isVisible());
    EXPECT_FALSE(w.TextFieldRemovePhrase->isVisible());
    EXPECT_EQ(w.UpDownArrows1->toolTip(), QStringLiteral("Select data row to sample"));
    // The arrow's up button takes no focus when clicked, so the focused field stays focused.
    EXPECT_EQ(w.UpDownArrows1->ButtonUp->focusPolicy(), Qt::NoFocus);
    // The sample area sits above the settings and the list.
    EXPECT_LT(w.TextAreaSample->geometry().bottom(), w.ListboxColumns->geometry().top());
    // The table name field lies left of the list, and Accept lies below the table name field.
    EXPECT_LT(w.TextFieldTableName->geometry().right(), w.ListboxColumns->geometry().left());
    EXPECT_GT(w.PushButtonAccept->geometry().top(), w.TextFieldTableName->geometry().bottom());
    // Extended selection lets the context menu act on several rows picked with Shift or Ctrl.
    EXPECT_EQ(w.ListboxColumns->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ImportDelimitedTest, ModalRunReturnsAcceptedChoicesOrCancelled) {
    // Accept by Enter in the table name field.
    {
        // exec() runs the window's own modal loop. The zero-time timer fires inside that loop,
        // while the window is the active modal.
        ClassDataFile r = peopleRecord();
        WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
        QTimer::singleShot(0, [&] {
            // If the window were not modal, closing it ends exec() so the test fails instead of
            // hanging.
            if (QApplication::activeModalWidget() != &w) {
                ADD_FAILURE() << "the window is not the active modal window";
                w.close();
                return;
            }
            w.TextFieldTableName->clear();
            QTest::keyClicks(w.TextFieldTableName, QStringLiteral("people2"));
            // Return in the table name field triggers the default Accept button, which accepts and
            // ends exec().
            QTest::keyClick(w.TextFieldTableName, Qt::Key_Return);
        });
        // exec() returns once Accept has closed the window, so the checks below see the written
        // record.
        w.exec();
        EXPECT_FALSE(w.Cancelled);
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("people2"));
        EXPECT_EQ(r.HeadersInclude, QList<bool>({true, true, false}));
    }
    // Escape closes the window like its close box.
    {
        // A fresh record, so the empty fields below are the record's defaults, not results of the
        // first block.
        ClassDataFile r = peopleRecord();
        WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
        // Escape is sent to the active modal widget, which is this window inside its own exec().
        QTimer::singleShot(0, [&] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        w.exec();
        EXPECT_TRUE(w.Cancelled);
        // Nothing is written on Escape, so the name and include flags stay empty as peopleRecord
        // left them.
        EXPECT_TRUE(r.TableNameChosen.isEmpty());
        EXPECT_TRUE(r.HeadersInclude.isEmpty());
    }
}

TEST_F(ImportDelimitedTest, ReturnOrKeypadEnterOnTheFocusedAcceptOrInTheTableNameAccepts) {
    // Each key from kEnterKeys is tried with its modifiers, once with focus on Accept and once in
    // the table name field.
    for (const EnterKey& k : kEnterKeys) {
        for (bool onButton : {true, false}) {
            // The trace names the key and the place, so a failing pass says which of the four
            // combinations failed.
            SCOPED_TRACE(std::string(k.name) + (onButton ? " on Accept" : " in the table name"));
            ClassDataFile r = peopleRecord();
            WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
            // Activating the window makes the focus set next actually reach the chosen widget.
            w.activateWindow();
            QWidget* place = onButton ? static_cast<QWidget*>(w.PushButtonAccept) : w.TextFieldTableName;
            place->setFocus();
            // Checks that focus landed; otherwise the key would go elsewhere and the test would
            // not check what it claims to.
            ASSERT_EQ(w.focusWidget(), place);
            // Each combination must accept and close at once, with the table name proposed from
            // "people.csv".
            QTest::keyClick(place, k.key, k.modifiers);
            EXPECT_FALSE(w.Cancelled);
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(r.TableNameChosen, QStringLiteral("people"));
            EXPECT_EQ(r.HeadersInclude, QList<bool>({true, true, false}));
        }
    }
}

// Checks that Return inside a name editor ends the edit and does not accept the window.
TEST_F(ImportDelimitedTest, EnterInANameCellFinishesTheEditAndTheNextEnterAccepts) {
    ClassDataFile r = peopleRecord();
    WindowImportDelimited w(r, ModuleFileProcess::RememberOffered(session));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
    w.activateWindow();
    // Row 2's name cell, which starts as "total_2".
    const QModelIndex cell = w.ListboxColumnsModel->index(2, ImportColumnsModel::ColName);
    w.ListboxColumns->setFocus();
    w.ListboxColumns->setCurrentIndex(cell);
    // edit() opens the cell's editor, which takes focus. The ASSERT below confirms the focused
    // widget is that editor inside the view.
    w.ListboxColumns->edit(cell);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && w.ListboxColumns->viewport()->isAncestorOf(editor));
    // Ctrl+A selects the editor's whole text, so the typed name replaces "total_2" rather than
    // adding to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("grand_total"));
    // This Return must only commit the edit, as the visible window and the Cancelled flag below
    // show.
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit is written back, and the editor closed, from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ListboxColumns->indexWidget(cell) == nullptr; }, 60'000));

    // The window is still open and not accepted after the first Return.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Cancelled);
    EXPECT_EQ(w.ListboxColumnsModel->rows()[2].name, QStringLiteral("grand_total"));

    // With the editor gone, focus is back in the window, and a second Return reaches the default
    // Accept button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(w.Cancelled);
    // The simplified names are written, with row 2 renamed as typed.
    EXPECT_EQ(r.HeadersCured, QStringList({"id", "firstname", "grand_total"}));
}

// ---------------------------------------------------------------------------------------------
// Names and values from other programs

// A CSV from another program, its value (with a line break) or its column name holding a tag,
// an entity, an image tag naming a FIFO or 2 MB: the sample, the column list's cells and the
// value's tool tip show each as it stands, a long one by its beginning and length; the name's
// editor closed unchanged leaves the whole name; Accept loads the whole value and name.
TEST_F(ImportDelimitedTest, NamesAndValuesFromTheFileAreShownPlainAndBoundedAndLoadedWhole) {
    using namespace ImportShown;
    // The loading road below runs from a project root, which this sets up.
    startedWithProjectsRoot();
    const QString fifoPath = tmp.filePath(QStringLiteral("fifo"));
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    // Each shown text is tried once inside a quoted two-line value of column 2, and once as column
    // 2's quoted name.
    for (const QString& text : texts(fifoPath)) {
        for (const bool asName : {false, true}) {
            SCOPED_TRACE(traced(text) + (asName ? " as the column name" : " in a value"));
            // The value starts with a line break, so every text is also checked for staying on one
            // sample row.
            const QString value = QStringLiteral("first line\n") + text;
            const QString name = asName ? text : QStringLiteral("note");
            const QString header = QStringLiteral("id,\"") + name + QLatin1Char('"');
            // With the text as the name, the value is plain, so only the name's display is tested.
            const QString record = asName ? QStringLiteral("1,plain") : QStringLiteral("1,\"") + value + QLatin1Char('"');
            // The file holds the header, the record and a plain last record "2,two", giving three
            // sample rows.
            const QString path = writeFile(QStringLiteral("notes.csv"), (header + "\n" + record + "\n2,two\n").toUtf8());

            QString loadedName;
            // ProcessDroppedFile calls this hook with the analysed record. The hook builds the
            // window without offering Remember, checks it, accepts, and returns the window's
            // Cancelled flag.
            host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
                EXPECT_EQ(kind, ImportWindowKind::Delimited);
                WindowImportDelimited w(r, false);
                w.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
                const QStringList sample = w.TextAreaSample->toPlainText().split(QLatin1Char('\n'));
                // Three rows: the header, the record with its line break kept on one row, and
                // "2,two".
                EXPECT_EQ(sample.size(), 3);
                EXPECT_PRED_FORMAT2(SameText, asShown(header), sample.value(0));
                EXPECT_PRED_FORMAT2(SameText, onOneRow(asShown(record)), sample.value(1));

                // Moves to sample row 1, the record holding the text.
                w.UpDownArrows1_Down();
                const ImportColumnsModel& m = *w.ListboxColumnsModel;
                // Row 1 of the list is the file's second column, the one holding the text.
                const ImportColumnsModel::Row& row = m.rows().at(1);
                EXPECT_PRED_FORMAT2(SameText, name, row.header);
                EXPECT_PRED_FORMAT2(SameText, asShown(name), cell(w.ListboxColumns, m.index(1, ImportColumnsModel::ColHeader)));
                EXPECT_PRED_FORMAT2(SameText, asShown(row.name), cell(w.ListboxColumns, m.index(1, ImportColumnsModel::ColName)));
                // The Data column is checked only when the text is in the value. As the name, the
                // value is just "plain".
                if (!asName) {
                    EXPECT_PRED_FORMAT2(SameText, value, row.data);
                    const QModelIndex data = m.index(1, ImportColumnsModel::ColData);
                    EXPECT_PRED_FORMAT2(SameText, onOneRow(asShown(value)), cell(w.ListboxColumns, data));
                    EXPECT_PRED_FORMAT2(SameText, asShown(value), toolTip(w.ListboxColumns, data));
                }

                // The name's editor shows the name as the cell does; left as it was, it changes nothing.
                expectEditorLeavesNameWhole(w.ListboxColumns, m.index(1, ImportColumnsModel::ColName), row.name,
                                            [&m] { return m.rows().at(1).name; });

                // Taken before Accept, so the check after loading can look for the name exactly as
                // the list held it under the simplified rule.
                loadedName = m.rows().at(1).name;
                w.PushButtonAccept_Action();
                // After a successful Accept, Cancelled is false.
                return w.Cancelled;
            };
            // Runs the whole load: the file is analysed, passed to the hook above, and then
            // loaded.
            ModuleFileProcess::ProcessDroppedFile(session, path);

            // The table "notes" must hold the full name and value. The fourth argument is true
            // only when the text is the name and longer than 10,000 characters.
            expectLoadedWhole(*session.MyDataBase, QStringLiteral("notes"), loadedName, asName && text.size() > 10000,
                              asName ? QStringLiteral("plain") : value);
        }
    }
}
