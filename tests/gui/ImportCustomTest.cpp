// The custom import window on screen (offscreen): its form, the boxes and the preset as the user
// works them, the greyed sample, the column list, Accept and the help window.
#include "import/WindowImportCustom.h"

#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "engine/SqlNames.h"
#include "gui/ImportShownTexts.h"
#include "gui/ModalDriver.h"
#include "import/WindowImportCustomHelp.h"
#include "import/ImportWidgets.h"
#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"
#include "gui/EnterKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// Every webLog() record is read from this web-server log, whose analysis finds no delimiter.
const QString kFixture = QStringLiteral(OSTREL_FIXTURES "/w3c-iis10.log");
// The preset box lists presets in the table's order, so one index serves both, as the first test
// checks.
const int kIis10 = 2;  // the IIS 10.0 preset's row in the preset box

// Each test builds its windows over one preset table filled in SetUp, after the SQL reserved words
// are read into the session.
class ImportCustomTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ModuleFileProcess::ReadSQLReservedWords(session);
        ModuleImportFilePresets::AddPresets(presets);
    }
    void TearDown() override {
        // A help window outlives the import window that opened it, so any one left over is deleted
        // here before the next test.
        if (WindowImportCustomHelp* help = helpWindow()) delete help;
        EngineTest::TearDown();
    }

    // The web-server log as the analysis leaves it: no delimiter, so the custom window.
    static ClassDataFile webLog() {
        ClassDataFile r;
        r.DataFileName = QStringLiteral("u_ex240304.log");
        r.FileLines = TextLines::readDataFile(kFixture);
        r.AnalyseFile();
        return r;
    }
    // No analysis runs, so delimiter, field count and headers stay as a fresh record has them, and
    // each test sets only what it needs.
    static ClassDataFile recordOf(LineList lines) {
        ClassDataFile r;
        r.DataFileName = QStringLiteral("data.txt");
        r.FileLines = std::move(lines);
        return r;
    }
    // A file's first lines as the analysis leaves them.
    static ClassDataFile analysed(LineList lines) {
        ClassDataFile r = recordOf(std::move(lines));
        r.AnalyseFile();
        return r;
    }

    // Remember is offered unless told otherwise. The window is shown and waited on until exposed,
    // for up to a minute, so sizes, geometry and key focus are real before the test touches it.
    std::unique_ptr<WindowImportCustom> open(ClassDataFile& r, bool rememberOffered = true) {
        auto w = std::make_unique<WindowImportCustom>(r, rememberOffered, presets);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 60'000));
        return w;
    }

    // Scans every top-level widget. More than one help window fails the test, because help is one
    // shared window, as the help test checks.
    static WindowImportCustomHelp* helpWindow() {
        WindowImportCustomHelp* found = nullptr;
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<WindowImportCustomHelp*>(w)) {
                found = h;
                ++count;
            }
        EXPECT_LE(count, 1);
        return found;
    }

    // Lines of the sample whose characters are grey, by index.
    static QList<int> greyLines(const WindowImportCustom& w) {
        QList<int> grey;
        int index = 0;
        for (QTextBlock b = w.TextAreaSample->document()->begin(); b.isValid(); b = b.next(), ++index) {
            bool anyGrey = false;
            // A block of length 1 holds only its separator, so an empty line never counts as grey.
            bool allGrey = b.length() > 1;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                // Grey means exactly RGB 128,128,128 in a brush that actually paints; a NoBrush
                // brush draws nothing whatever colour it carries.
                const bool g = it.fragment().charFormat().foreground().color() == QColor(128, 128, 128) &&
                               it.fragment().charFormat().foreground().style() != Qt::NoBrush;
                anyGrey |= g;
                allGrey &= g;
            }
            // A line must be grey throughout or not at all; a line grey only in part fails here.
            EXPECT_EQ(anyGrey, allGrey) << "line " << index << " is grey only in part";
            if (allGrey) grey << index;
        }
        return grey;
    }

    // Reads one column's display text from every row of the list's model, top to bottom.
    static QStringList column(const WindowImportCustom& w, int col) {
        QStringList out;
        const auto* m = w.ListboxColumnsModel;
        for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, col)).toString();
        return out;
    }
    // The data column's heading names the sample row whose fields it shows: "Data" alone when
    // there is none, "Data at Row 4" after moving to row 4.
    static QString dataHeading(const WindowImportCustom& w) {
        return w.ListboxColumnsModel->headerData(ImportColumnsModel::ColData, Qt::Horizontal).toString();
    }
    // The header box shows whether its names fit the field count through its Base colour:
    // HeaderFits, HeaderDoesNotFit, or the plain colour of the other boxes.
    static QColor headerBackground(const WindowImportCustom& w) {
        return w.TextFieldHeaders->palette().color(QPalette::Base);
    }

    // Right-clicks the sample at `pos` and picks `choice` from its menu; returns the handler's answer.
    static bool sampleMenu(WindowImportCustom& w, const QString& choice, QStringList* offered = nullptr) {
        // TextAreaSample_MouseDown returns only after its menu closes, so the choice is made from
        // a zero timer that runs while the menu is up. Action texts are collected when asked for.
        // The matching action is clicked at its centre; with no match the menu is closed, as a
        // user dismissing it would.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                if (offered) *offered << a->text();
                if (a->text() == choice) pick = a;
            }
            if (pick)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
            else
                menu->close();
        });
        // The click point does not decide the result: the menu acts on the sample's current
        // selection.
        return w.TextAreaSample_MouseDown(QPoint(20, 20));
    }

    // Selects sample line `line` as a triple click does: the whole block with the separator in front.
    static void selectSampleLine(WindowImportCustom& w, int line) {
        QTextBlock block = w.TextAreaSample->document()->findBlockByNumber(line);
        QTextCursor c(block);
        c.movePosition(QTextCursor::PreviousCharacter);
        // The length minus one leaves out the block's own separator, so the selection ends at the
        // line's last character.
        c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        w.TextAreaSample->setTextCursor(c);
    }

    // Names, headers and settings of each preset by row; every window in a test is given this one
    // table.
    ModuleImportFilePresets::PresetTable presets;
};

}  // namespace

// ---- The form ----------------------------------------------------------------------------------

TEST_F(ImportCustomTest, NewWindowShowsItsFormWithEmptyBoxesAndEveryLineGrey) {
    ClassDataFile r = webLog();
    // The fixture's analysis guesses no delimiter, the case this window exists for.
    ASSERT_TRUE(r.DelimiterGuessed.isEmpty());
    auto w = open(r);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import Custom File"));
    // The window has a fixed size and is modal. Its table name is the file name without its
    // extension.
    EXPECT_EQ(w->size(), QSize(1230, 766));
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(w->TextFieldTableName->text(), QStringLiteral("u_ex240304"));
    for (QLineEdit* box : {w->TextFieldDelimiter, w->TextFieldDelimiterChr, w->TextFieldFieldCount, w->TextFieldHeaders})
        EXPECT_TRUE(box->text().isEmpty());
    // Empty headers give neither fit colour: the header box's background matches the delimiter
    // box's.
    EXPECT_EQ(headerBackground(*w), w->TextFieldDelimiter->palette().color(QPalette::Base));

    // Presets listed, none chosen.
    ASSERT_EQ(w->ComboBoxPresetSelect->count(), 3);
    EXPECT_EQ(w->ComboBoxPresetSelect->itemText(kIis10), presets.PresetName[kIis10]);
    // Index -1 with empty text: no preset is applied until one is picked.
    EXPECT_EQ(w->ComboBoxPresetSelect->currentIndex(), -1);
    EXPECT_TRUE(w->ComboBoxPresetSelect->currentText().isEmpty());

    // No delimiter: the list has its headings and no rows; every sample line is grey.
    EXPECT_EQ(w->ListboxColumnsModel->rowCount(), 0);
    EXPECT_EQ(dataHeading(*w), QStringLiteral("Data"));
    // The sample has 28 line feeds, and all 28 lines are grey, since with no delimiter no line can
    // split into fields.
    EXPECT_EQ(w->TextAreaSample->toPlainText().count(QLatin1Char('\n')), 28);
    EXPECT_EQ(greyLines(*w).size(), 28);
    // The sample is read-only; it is only selected from and right-clicked.
    EXPECT_TRUE(w->TextAreaSample->isReadOnly());
    EXPECT_EQ(w->TextAreaSample->font().pointSize(), 14);

    // Captions, tips and the controls that are never shown.
    const struct {
        QLabel* label;
        const char* text;
    } labels[] = {{w->LabelSamplRow, "Sample Row up/down"}, {w->LabelFieldNaming, "Field Naming"},
                  {w->LabelDelimiter, "Delimiter"},        {w->LabelDelimiterChr, "CHR"},
                  {w->LabelFieldCount, "Field Count"},     {w->LabelHeaderEntry, "Headers"},
                  {w->LabelFieldPreset, "Preset"},         {w->LabelTableName, "Table Name"}};
    for (const auto& l : labels) EXPECT_EQ(l.label->text(), QString::fromLatin1(l.text));
    EXPECT_EQ(w->PushButtonUpdate->text(), QStringLiteral("Try Settings"));
    EXPECT_EQ(w->PushButtonHelp->text(), QStringLiteral("Help"));
    EXPECT_EQ(w->PushButtonAccept->text(), QStringLiteral("Accept"));
    EXPECT_EQ(w->TextFieldDelimiterChr->toolTip(), QStringLiteral("Directly enter the ASCII Chr value"));
    EXPECT_EQ(w->LabelDelimiter->toolTip().split(QLatin1Char('\n')).size(), 6);
    EXPECT_EQ(w->UpDownArrowsSampleRow->toolTip(), QStringLiteral("Select data row to sample"));
    // These controls exist on the form but are never shown. The Remember box is shown, because
    // this window was opened with it offered.
    for (QWidget* hidden : {static_cast<QWidget*>(w->TextFieldSkipLineStartingWith),
                            static_cast<QWidget*>(w->TextFieldSkipLineContaining),
                            static_cast<QWidget*>(w->TextFieldRemovePhrase), static_cast<QWidget*>(w->LabelSkipIfBegins),
                            static_cast<QWidget*>(w->PushButtonTestHeaders)})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(w->CheckBoxSaveRequested->isVisible());
    EXPECT_TRUE(w->RadioButtonSimplified->isChecked());

    // Arrangement: sample on top, the header box under it, settings left of the list.
    EXPECT_LT(w->TextAreaSample->geometry().bottom(), w->TextFieldHeaders->geometry().top());
    EXPECT_LT(w->TextFieldHeaders->geometry().bottom(), w->ListboxColumns->geometry().top());
    EXPECT_LT(w->ComboBoxPresetSelect->geometry().right(), w->ListboxColumns->geometry().left());
    EXPECT_GT(w->PushButtonAccept->geometry().top(), w->PushButtonUpdate->geometry().bottom());
    EXPECT_EQ(w->PushButtonAccept->geometry().top(), w->PushButtonHelp->geometry().top());
}

TEST_F(ImportCustomTest, RememberIsShownOnlyWhenOffered) {
    // Remember is ticked in both rounds. Only when the window offered it does Accept carry the
    // tick into SaveRequested; a hidden box ticked from code gives false.
    for (bool offered : {true, false}) {
        ClassDataFile r = recordOf({"a,b", "1,2"});
        auto w = open(r, offered);
        w->TextFieldDelimiter->setText(QStringLiteral(","));
        w->TextFieldFieldCount->setText(QStringLiteral("2"));
        // Try Settings runs first, so the list holds two columns and Accept has a table to write.
        QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
        EXPECT_EQ(w->CheckBoxSaveRequested->isVisible(), offered);
        w->CheckBoxSaveRequested->setChecked(true);
        QTest::mouseClick(w->PushButtonAccept, Qt::LeftButton);
        EXPECT_FALSE(w->Cancelled);
        EXPECT_EQ(r.SaveRequested, offered);
    }
}

// ---- The boxes ---------------------------------------------------------------------------------

TEST_F(ImportCustomTest, TypedDelimiterGoesThroughTheCodeBoxIntoTheRecord) {
    ClassDataFile r = recordOf({"a\tb"});
    auto w = open(r);
    // The window is made active so that key events reach the focused box.
    w->activateWindow();
    w->TextFieldDelimiter->setFocus();
    // A Tab typed into the delimiter box becomes the delimiter itself and the focus stays. The
    // code box shows 9, and the record takes it at once without Try Settings.
    QTest::keyClick(w->TextFieldDelimiter, Qt::Key_Tab);
    EXPECT_EQ(w->TextFieldDelimiter->text(), QStringLiteral("\t"));  // a Tab is typed, not a focus move
    EXPECT_EQ(w->TextFieldDelimiterChr->text(), QStringLiteral("9"));
    EXPECT_EQ(r.DelimiterGuessed, QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), w->TextFieldDelimiter);

    // Emptying the delimiter box clears both the code box and the record.
    w->TextFieldDelimiter->clear();
    EXPECT_TRUE(w->TextFieldDelimiterChr->text().isEmpty());
    EXPECT_TRUE(r.DelimiterGuessed.isEmpty());
    // Of ",;" only the first character is the delimiter: the code box shows 44 and the record
    // holds ",".
    QTest::keyClicks(w->TextFieldDelimiter, QStringLiteral(",;"));
    EXPECT_EQ(w->TextFieldDelimiterChr->text(), QStringLiteral("44"));
    EXPECT_EQ(r.DelimiterGuessed, QStringLiteral(","));

    // The code box sets the record and leaves the delimiter box as it is.
    w->TextFieldDelimiterChr->clear();
    // The code box sets the record on its own: 124 gives "|" while the delimiter box keeps ",;".
    QTest::keyClicks(w->TextFieldDelimiterChr, QStringLiteral("124"));
    EXPECT_EQ(r.DelimiterGuessed, QStringLiteral("|"));
    EXPECT_EQ(w->TextFieldDelimiter->text(), QStringLiteral(",;"));

    // Typed one key at a time; after "2.5" the record's upper bound is 1, one less than a count of
    // 2.
    QTest::keyClicks(w->TextFieldFieldCount, QStringLiteral("2.5"));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 1);
}

TEST_F(ImportCustomTest, HeaderBoxIsGreenWhenItHasTheExpectedFieldsAndRedOtherwise) {
    ClassDataFile r = recordOf({"1,2,3"});
    auto w = open(r);
    // Three fields to a line, and the header names are split on the delimiter in the box, so
    // "Host,Status" is two names and the box turns HeaderDoesNotFit.
    QTest::keyClicks(w->TextFieldDelimiter, QStringLiteral(","));
    QTest::keyClicks(w->TextFieldFieldCount, QStringLiteral("3"));
    QTest::keyClicks(w->TextFieldHeaders, QStringLiteral("Host,Status"));
    EXPECT_EQ(headerBackground(*w), WindowImportCustom::HeaderDoesNotFit);
    EXPECT_EQ(WindowImportCustom::HeaderDoesNotFit, QColor(0xFA, 0xDF, 0xDF));
    // A third name makes three, matching the count, so the box turns HeaderFits.
    QTest::keyClicks(w->TextFieldHeaders, QStringLiteral(",Bytes"));
    EXPECT_EQ(headerBackground(*w), WindowImportCustom::HeaderFits);
    EXPECT_EQ(WindowImportCustom::HeaderFits, QColor(0xE4, 0xFA, 0xDF));
    // A later change of the count leaves the colour until the header text changes.
    w->TextFieldFieldCount->setText(QStringLiteral("2"));
    EXPECT_EQ(headerBackground(*w), WindowImportCustom::HeaderFits);
}

TEST_F(ImportCustomTest, FieldCountAboveTheColumnLimitIsCappedWithAMessage) {
    ClassDataFile r = recordOf({"1,2,3"});
    auto w = open(r);
    // ModalDriver collects the text of each message box raised while it lives.
    ModalDriver driver;
    w->TextFieldFieldCount->setFocus();
    // Keys come one at a time, so the count reads 5, 50, 500 and then 5000. Only the last passes
    // the 2000-column limit, so there is exactly one message and the box is reset to 2000, upper
    // bound 1999.
    QTest::keyClicks(w->TextFieldFieldCount, QStringLiteral("5000"));
    ASSERT_EQ(driver.seen.size(), 1);
    EXPECT_TRUE(driver.seen[0].contains(QStringLiteral("2000"))) << driver.seen[0].toStdString();
    EXPECT_EQ(w->TextFieldFieldCount->text(), QStringLiteral("2000"));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 1999);

    // An empty or non-numeric count raises nothing.
    w->TextFieldFieldCount->clear();
    // A count that does not read as a number gives upper bound -1, and no message is raised.
    QTest::keyClicks(w->TextFieldFieldCount, QStringLiteral("x"));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, -1);
    EXPECT_EQ(driver.seen.size(), 1);
}

// ---- Presets and "Try Settings" ----------------------------------------------------------------

TEST_F(ImportCustomTest, PresetFillsTheBoxesAndTrySettingsShowsColumnsAndGreysTheDirectiveLines) {
    ClassDataFile r = webLog();
    auto w = open(r);
    ModalDriver driver;
    // Choosing the preset by index applies it at once. The boxes fill in, the record gets
    // HeaderLineKnown, and the table name becomes "iis".
    w->ComboBoxPresetSelect->setCurrentIndex(kIis10);

    EXPECT_EQ(w->TextFieldDelimiter->text(), QStringLiteral(" "));
    EXPECT_EQ(w->TextFieldDelimiterChr->text(), QStringLiteral("32"));
    EXPECT_EQ(w->TextFieldFieldCount->text(), QStringLiteral("15"));
    EXPECT_EQ(w->TextFieldHeaders->text(), presets.PresetHeaders[kIis10]);
    EXPECT_EQ(w->TextFieldTableName->text(), QStringLiteral("iis"));
    // The preset's 15 header names match its count of 15, so the box turns HeaderFits.
    EXPECT_EQ(headerBackground(*w), WindowImportCustom::HeaderFits);
    EXPECT_EQ(r.HeaderLineKnown, presets.PresetHeaders[kIis10]);
    // The list and the sample wait for "Try Settings".
    EXPECT_EQ(w->ListboxColumnsModel->rowCount(), 0);
    EXPECT_EQ(greyLines(*w).size(), 28);

    // Try Settings with the preset's settings raises no message; any text seen is printed on
    // failure.
    QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
    EXPECT_TRUE(driver.seen.isEmpty()) << driver.seen.join(QLatin1Char('|')).toStdString();
    // Column names are the headers with hyphens and parentheses dropped here, so "cs(User-Agent)"
    // becomes "csUserAgent".
    EXPECT_EQ(column(*w, ImportColumnsModel::ColName),
              QStringList({"date", "time", "sip", "csmethod", "csuristem", "csuriquery", "sport", "csusername", "cip",
                           "csUserAgent", "csReferer", "scstatus", "scsubstatus", "scwin32status", "timetaken"}));
    EXPECT_EQ(column(*w, ImportColumnsModel::ColHeader).value(9), QStringLiteral("cs(User-Agent)"));
    // Line 0 is a directive line: no data yet. The first request line shows its fields.
    EXPECT_EQ(dataHeading(*w), QStringLiteral("Data"));
    // Four presses of the down arrow move the sample row from 0 to 4, the first line that splits
    // into the 15 fields. The list then gets data, and the fifth column's value is "/".
    for (int i = 0; i < 4; ++i) w->UpDownArrowsSampleRow->ButtonDown->click();
    EXPECT_EQ(dataHeading(*w), QStringLiteral("Data at Row 4"));
    EXPECT_EQ(column(*w, ImportColumnsModel::ColData).value(4), QStringLiteral("/"));
    EXPECT_EQ(greyLines(*w), QList<int>({0, 1, 2, 3, 16, 17, 18, 19}));

    // Choosing the same preset again after an edit puts its settings back.
    w->TextFieldDelimiterChr->setText(QStringLiteral("44"));
    ASSERT_EQ(r.DelimiterGuessed, QStringLiteral(","));
    QCoreApplication::processEvents();
    // Setting the same index again emits no change signal in Qt, so activated is emitted as a
    // user's pick would be. It reapplies the preset over the edited code 44, back to a space.
    emit w->ComboBoxPresetSelect->activated(kIis10);
    EXPECT_EQ(r.DelimiterGuessed, QStringLiteral(" "));
    EXPECT_EQ(w->TextFieldDelimiterChr->text(), QStringLiteral("32"));
}

TEST_F(ImportCustomTest, TypedPresetNameAppliesOnlyWhenWhole) {
    ClassDataFile r = recordOf({"a"});
    auto w = open(r);
    // The preset box is editable, and this line edit is where names are typed.
    QLineEdit* edit = w->ComboBoxPresetSelect->lineEdit();
    ASSERT_NE(edit, nullptr);
    // A partial name applies nothing, so the code box stays empty.
    QTest::keyClicks(edit, QStringLiteral("microsoft dhcp log fil"));
    EXPECT_TRUE(w->TextFieldDelimiterChr->text().isEmpty());
    // The last key completes the name, and the preset applies as if picked: code 44, table "dhcp"
    // and 19 guessed headers.
    QTest::keyClicks(edit, QStringLiteral("E"));
    EXPECT_EQ(w->TextFieldDelimiterChr->text(), QStringLiteral("44"));
    EXPECT_EQ(w->TextFieldTableName->text(), QStringLiteral("dhcp"));
    EXPECT_EQ(r.HeadersGuessed.size(), 19);
    EXPECT_EQ(w->ComboBoxPresetSelect->count(), 3);  // typed text is not added to the list
}

TEST_F(ImportCustomTest, TrySettingsWithoutADelimiterSaysSoAndStillRefreshes) {
    // The analysis guessed a comma and three fields, but no header line.
    ClassDataFile r = recordOf({"1,2,3", "4,5", "6,7,8"});
    // The record is set as an analysis would leave it: a comma and upper bound 2. The window opens
    // with three generated names, field_name0 to field_name2, and data from row 0.
    r.DelimiterGuessed = QStringLiteral(",");
    r.DelimiterGuessedFieldUbound = 2;
    auto w = open(r);
    EXPECT_EQ(column(*w, ImportColumnsModel::ColName), QStringList({"field_name0", "field_name1", "field_name2"}));
    EXPECT_EQ(dataHeading(*w), QStringLiteral("Data at Row 0"));

    ModalDriver driver;
    // Only the count box is set; the delimiter boxes stay empty although the record holds a comma.
    // The list's first name is then changed by hand.
    w->TextFieldFieldCount->setText(QStringLiteral("3"));
    w->ListboxColumnsModel->setData(w->ListboxColumnsModel->index(0, 0), QStringLiteral("typed"));
    QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
    // Try Settings complains once about the missing delimiter, yet still rebuilds both the list
    // and the greying.
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Please choose a delimiter first.")});
    // Both views were rebuilt: the typed name is gone and the count box greys the short line.
    EXPECT_EQ(column(*w, ImportColumnsModel::ColName).value(0), QStringLiteral("field_name0"));
    EXPECT_EQ(greyLines(*w), QList<int>({0, 1, 2}));  // no code yet: every line is one field

    // With code 44 each line splits on commas, and only "4,5" lacks the third field.
    w->TextFieldDelimiterChr->setText(QStringLiteral("44"));
    QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
    EXPECT_EQ(greyLines(*w), QList<int>({1}));
    EXPECT_EQ(driver.seen.size(), 1);
}

TEST_F(ImportCustomTest, EnterInABoxTriesTheSettingsAndDoesNotAccept) {
    ClassDataFile r = recordOf({"1;2", "3;4"});
    auto w = open(r);
    w->activateWindow();
    QTest::keyClicks(w->TextFieldDelimiter, QStringLiteral(";"));
    QTest::keyClicks(w->TextFieldFieldCount, QStringLiteral("2"));
    w->TextFieldHeaders->setFocus();
    QTest::keyClicks(w->TextFieldHeaders, QStringLiteral("lo;hi"));
    // Return in the header box runs Try Settings, not Accept. The list takes "lo" and "hi" with
    // row 0's values, and Cancelled stays true.
    QTest::keyClick(w->TextFieldHeaders, Qt::Key_Return);
    EXPECT_TRUE(w->Cancelled);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(column(*w, ImportColumnsModel::ColName), QStringList({"lo", "hi"}));
    EXPECT_EQ(column(*w, ImportColumnsModel::ColData), QStringList({"1", "2"}));
}

TEST_F(ImportCustomTest, ReturnOrKeypadEnterOnAFocusedButtonPressesThatButtonNotTrySettings) {
    // Runs once for Return and once for keypad Enter with its keypad modifier.
    for (const EnterKey& k : kEnterKeys) {
        SCOPED_TRACE(k.name);
        ClassDataFile r = recordOf({"a,b", "1,2"});
        auto w = open(r);
        w->TextFieldDelimiter->setText(QStringLiteral(","));
        w->TextFieldFieldCount->setText(QStringLiteral("2"));
        // Try Settings builds two generated names, and the first is then renamed. Any later
        // rebuild would show as field_name0 coming back.
        QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
        // A name typed into the list, which Try Settings would rebuild away.
        w->ListboxColumnsModel->setData(w->ListboxColumnsModel->index(0, ImportColumnsModel::ColName),
                                        QStringLiteral("typed"));
        w->activateWindow();

        // Enter on the focused Help button opens help; the import window stays open and is not
        // accepted.
        w->PushButtonHelp->setFocus();
        ASSERT_EQ(w->focusWidget(), w->PushButtonHelp);
        QTest::keyClick(w->PushButtonHelp, k.key, k.modifiers);
        ASSERT_NE(helpWindow(), nullptr);
        EXPECT_TRUE(helpWindow()->isVisible());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->Cancelled);
        // The help window is deleted so that the next round starts without one.
        delete helpWindow();

        w->activateWindow();
        w->PushButtonAccept->setFocus();
        ASSERT_EQ(w->focusWidget(), w->PushButtonAccept);
        // Enter on the focused Accept button closes the window accepted. The typed name reaches
        // HeadersCured, so Try Settings did not run first.
        QTest::keyClick(w->PushButtonAccept, k.key, k.modifiers);
        EXPECT_FALSE(w->Cancelled);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(r.HeadersCured, QStringList({"typed", "field_name1"}));
    }
}

// ---- The sample's menu -------------------------------------------------------------------------

TEST_F(ImportCustomTest, SampleMenuSendsTheSelectedLineToTheHeaderBoxWithoutItsLineEnds) {
    ClassDataFile r = recordOf({"id;name;city", "1;Ann;Oslo", "2;Bob"});
    auto w = open(r);
    // The delimiter is set by code only: 59 is the semicolon, and the delimiter box stays empty.
    w->TextFieldDelimiterChr->setText(QStringLiteral("59"));

    selectSampleLine(*w, 1);
    ASSERT_TRUE(w->TextAreaSample->textCursor().selectedText().startsWith(QChar(QChar::ParagraphSeparator)));
    QStringList offered;
    EXPECT_FALSE(sampleMenu(*w, QStringLiteral("Use selected for field count"), &offered));
    EXPECT_EQ(offered, QStringList({"Send selected text to Headers box", "Use selected for field count"}));
    EXPECT_EQ(w->TextFieldFieldCount->text(), QStringLiteral("3"));
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 2);

    selectSampleLine(*w, 0);
    EXPECT_TRUE(sampleMenu(*w, QStringLiteral("Send selected text to Headers box")));
    EXPECT_EQ(w->TextFieldHeaders->text(), QStringLiteral("id;name;city"));
    EXPECT_EQ(headerBackground(*w), WindowImportCustom::HeaderFits);
    // Dismissed: nothing changes.
    selectSampleLine(*w, 2);
    // An empty choice matches no action, so the menu is closed as a dismissal: the handler answers
    // false and the header box is unchanged.
    EXPECT_FALSE(sampleMenu(*w, QString()));
    EXPECT_EQ(w->TextFieldHeaders->text(), QStringLiteral("id;name;city"));

    // Try Settings takes the header box as the record's header line. Only "2;Bob", two fields of
    // three, is grey.
    QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
    EXPECT_EQ(r.HeaderLineKnown, QStringLiteral("id;name;city"));
    EXPECT_EQ(column(*w, ImportColumnsModel::ColName), QStringList({"id", "name", "city"}));
    EXPECT_EQ(greyLines(*w), QList<int>({2}));
}

TEST_F(ImportCustomTest, TrySettingsGreysOnlyTheLinesThatDoNotFitWhereverTheCaretStood) {
    ClassDataFile r = recordOf({"a,b", "1,2", "3", "4,5"});
    auto w = open(r);
    {
        // The driver is scoped so it collects only the messages of this first Try Settings.
        ModalDriver driver;
        QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);  // empty boxes: every line grey
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Please choose a delimiter first.")});
    }
    ASSERT_EQ(greyLines(*w), QList<int>({0, 1, 2, 3}));
    w->TextFieldDelimiterChr->setText(QStringLiteral("44"));
    w->TextFieldFieldCount->setText(QStringLiteral("2"));
    const struct {
        int anchorLine;
        bool toNextLineStart;  // a triple click leaves the caret at the start of the next line
    } carets[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    // Selections on fitting and non-fitting lines alike, ending at a line's end or at the next
    // line's start, all give the same greying: only "3".
    for (const auto& c : carets) {
        QTextCursor cursor(w->TextAreaSample->document()->findBlockByNumber(c.anchorLine));
        cursor.movePosition(c.toNextLineStart ? QTextCursor::NextBlock : QTextCursor::EndOfBlock,
                            QTextCursor::KeepAnchor);
        w->TextAreaSample->setTextCursor(cursor);
        QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
        EXPECT_EQ(greyLines(*w), QList<int>({2})) << "caret from line " << c.anchorLine;
    }
}

// ---- Accept and close --------------------------------------------------------------------------

TEST_F(ImportCustomTest, AcceptWritesTheColumnListAndTheCloseBoxLeavesCancelled) {
    ClassDataFile r = webLog();
    {
        auto w = open(r);
        w->ComboBoxPresetSelect->setCurrentIndex(kIis10);
        QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
        // The close box leaves Cancelled true. The delimiter the preset wrote through the boxes
        // stays in the record, while the table name and include list, which Accept writes, stay
        // empty.
        w->close();
        EXPECT_TRUE(w->Cancelled);
        // What the boxes wrote stays in the record; Accept's fields do not.
        EXPECT_EQ(r.DelimiterGuessed, QStringLiteral(" "));
        EXPECT_TRUE(r.TableNameChosen.isEmpty());
        EXPECT_TRUE(r.HeadersInclude.isEmpty());
    }
    // A second window over the same record, with the first column renamed and the last one left
    // out.
    auto w = open(r);
    w->ComboBoxPresetSelect->setCurrentIndex(kIis10);
    QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
    ImportColumnsModel& m = *w->ListboxColumnsModel;
    m.setData(m.index(0, ImportColumnsModel::ColName), QStringLiteral("day"));
    m.setData(m.index(14, ImportColumnsModel::ColInclude), Qt::Unchecked, Qt::CheckStateRole);
    // Brackets are kept as typed in the chosen table name.
    w->TextFieldTableName->setText(QStringLiteral("[web log]"));
    QTest::mouseClick(w->PushButtonAccept, Qt::LeftButton);

    EXPECT_FALSE(w->Cancelled);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(r.TableNameChosen, QStringLiteral("[web log]"));
    // HeadersCured takes the list's names, the edit included, while HeadersGuessed keeps the
    // header as written in the file, "s-ip".
    ASSERT_EQ(r.HeadersCured.size(), 15);
    EXPECT_EQ(r.HeadersCured[0], QStringLiteral("day"));
    EXPECT_EQ(r.HeadersCured[2], QStringLiteral("sip"));
    EXPECT_EQ(r.HeadersGuessed[2], QStringLiteral("s-ip"));
    // Fifteen entries, all true but the unticked last. The upper bound follows the 15 columns, and
    // SaveRequested stays false because Remember was not ticked.
    QList<bool> include(15, true);
    include[14] = false;
    EXPECT_EQ(r.HeadersInclude, include);
    EXPECT_EQ(r.DelimiterGuessedFieldUbound, 14);
    EXPECT_FALSE(r.SaveRequested);
}

// Comma, three fields to a line and a header of two names, then "Try Settings": what the window
// said meanwhile.
static QStringList tryThreeFieldsWithTwoNames(WindowImportCustom& w) {
    w.TextFieldDelimiter->setText(QStringLiteral(","));
    w.TextFieldFieldCount->setText(QStringLiteral("3"));
    w.TextFieldHeaders->setText(QStringLiteral("a,b"));
    // The driver lives only for the Try Settings click, so only that click's messages are
    // returned.
    ModalDriver driver;
    QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
    return driver.seen;
}

// Each case must end in exactly one message box and a window left as it was: boxes, preset text,
// list rows, the Remember tick and the record all unchanged.
TEST_F(ImportCustomTest, AcceptOfSettingsThatCannotMakeATableIsRefusedAndEverythingEnteredStays) {
    // Each case leaves the window as a user would before pressing Accept, with "Remember" ticked.
    const struct {
        const char* what;
        std::function<void(WindowImportCustom&)> enter;
        const char* message;  // the whole refusal
        LineList lines;       // the file's first lines as analysed (none: the web-server log)
    } cases[] = {
        {"the IIS 10.0 preset without Try Settings: an empty list",
         [](WindowImportCustom& w) { w.ComboBoxPresetSelect->setCurrentIndex(kIis10); },
         "Its settings do not agree with each other: 0 column names, 0 include entries and 15 fields to a line. "
         "The column list is the one made at the last \"Try Settings\": press \"Try Settings\" to make it again "
         "from the header and the field count.", {}},
        {"field count 0",
         [](WindowImportCustom& w) {
             w.TextFieldDelimiter->setText(QStringLiteral(" "));
             // A count of 0 reads as a number, but lies below the 1 field that a line needs.
             w.TextFieldFieldCount->setText(QStringLiteral("0"));
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
         },
         "Its settings do not fit: they give 0 fields to a line, where a line holds 1 to 2147483647.", {}},
        {"field count -3",
         [](WindowImportCustom& w) {
             w.TextFieldDelimiter->setText(QStringLiteral(" "));
             w.TextFieldFieldCount->setText(QStringLiteral("-3"));
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
         },
         "Its settings do not fit: they give -3 fields to a line, where a line holds 1 to 2147483647.", {}},
        {"field count as text",
         [](WindowImportCustom& w) {
             w.TextFieldDelimiter->setText(QStringLiteral(" "));
             // Text that is no number is read as 0 fields, giving the same refusal as a count of
             // 0.
             w.TextFieldFieldCount->setText(QStringLiteral("fifteen"));
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
         },
         "Its settings do not fit: they give 0 fields to a line, where a line holds 1 to 2147483647.", {}},
        {"every column left out",
         [](WindowImportCustom& w) {
             w.ComboBoxPresetSelect->setCurrentIndex(kIis10);
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
             QList<int> all;
             for (int i = 0; i < w.ListboxColumnsModel->rowCount(); ++i) all << i;
             // setIncluded unticks every row in one call.
             w.ListboxColumnsModel->setIncluded(all, false);
         },
         "No column is included: please include at least one column.", {}},
        {"a column named select",
         [](WindowImportCustom& w) {
             w.ComboBoxPresetSelect->setCurrentIndex(kIis10);
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
             // Column 3 is renamed to an SQL keyword, and the refusal quotes SQLite's own syntax
             // error.
             w.ListboxColumnsModel->setData(w.ListboxColumnsModel->index(3, ImportColumnsModel::ColName),
                                            QStringLiteral("select"));
         },
         "The column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or "
         "leave it out.",
         {}},
        {"an empty table name",
         [](WindowImportCustom& w) {
             w.ComboBoxPresetSelect->setCurrentIndex(kIis10);
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
             w.TextFieldTableName->clear();
         },
         "The table has no name: please give it one.", {}},
        {"a table of another database",
         [](WindowImportCustom& w) {
             w.ComboBoxPresetSelect->setCurrentIndex(kIis10);
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
             // A dot outside quotes makes SQLite read "main" as a database name.
             w.TextFieldTableName->setText(QStringLiteral("main.iis"));
         },
         "The table name \"main.iis\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it.",
         {}},
        {"a CSV export whose data lines end in a comma: three fields to a line, two names",
         [](WindowImportCustom& w) {
             // Try Settings itself warns that the 2 names and the 3 fields disagree; the refusal
             // at Accept is checked apart from this warning.
             EXPECT_EQ(tryThreeFieldsWithTwoNames(w), QStringList{QStringLiteral("Header count and field count disagree.")});
         },
         "Its settings do not agree with each other: 2 column names, 2 include entries and 3 fields to a line. "
         "The column list is the one made at the last \"Try Settings\": press \"Try Settings\" to make it again "
         "from the header and the field count.",
         {"a,b", "1,2,", "3,4,"}},
        {"the header mended after Try Settings: the boxes agree, the list is still the old one",
         [](WindowImportCustom& w) {
             tryThreeFieldsWithTwoNames(w);
             // The boxes now agree, but the list still holds the 2 rows of the last Try Settings,
             // so Accept is refused all the same.
             w.TextFieldHeaders->setText(QStringLiteral("a,b,c"));
         },
         "Its settings do not agree with each other: 2 column names, 2 include entries and 3 fields to a line. "
         "The column list is the one made at the last \"Try Settings\": press \"Try Settings\" to make it again "
         "from the header and the field count.",
         {"a,b", "1,2,", "3,4,"}},
        {"a column name holding a comma, remembered",
         [](WindowImportCustom& w) {
             w.ComboBoxPresetSelect->setCurrentIndex(kIis10);
             QTest::mouseClick(w.PushButtonUpdate, Qt::LeftButton);
             // A comma in a name is refused here because Remember is ticked in every case.
             w.ListboxColumnsModel->setData(w.ListboxColumnsModel->index(3, ImportColumnsModel::ColName),
                                            QStringLiteral("'cs,method'"));
         },
         "These settings cannot be remembered: the column name \"'cs,method'\" holds a comma, which separates the "
         "names in the settings file. Untick \"Remember\" to load the file without remembering them.",
         {}},
    };
    for (const auto& c : cases) {
        // Cases with no lines use the web-server log; the others run the analysis on their own
        // lines.
        ClassDataFile r = c.lines.empty() ? webLog() : analysed(c.lines);
        ASSERT_TRUE(r.DelimiterGuessed.isEmpty()) << c.what;  // the analysis leaves it to this window
        auto w = open(r);
        c.enter(*w);
        // Remember is ticked in every case, and the checks afterwards show that a refused Accept
        // keeps the tick.
        w->CheckBoxSaveRequested->setChecked(true);
        // What the window shows and what the record holds just before Accept.
        const QString table = w->TextFieldTableName->text();
        const QStringList boxes{w->TextFieldDelimiter->text(), w->TextFieldDelimiterChr->text(),
                                w->TextFieldFieldCount->text(), w->TextFieldHeaders->text(),
                                w->ComboBoxPresetSelect->currentText()};
        const std::vector<ImportColumnRow> rows = w->ListboxColumnsModel->rows();
        // A full copy of the record, compared with it field by field after the refusal.
        const ClassDataFile before = r;
        const QString problem = QString::fromUtf8(c.message);
        {
            ModalDriver driver;
            QTest::mouseClick(w->PushButtonAccept, Qt::LeftButton);
            // The window itself is seen again once the message is gone (it is modal).
            QStringList messages = driver.seen;
            messages.removeAll(w->windowTitle());
            EXPECT_EQ(messages, QStringList{problem}) << c.what;
        }
        EXPECT_TRUE(w->isVisible()) << c.what;
        EXPECT_TRUE(w->Cancelled) << c.what;
        // The dialog's result stays Rejected: the refusal did not end the dialog.
        EXPECT_EQ(w->result(), QDialog::Rejected) << c.what;
        EXPECT_EQ(w->TextFieldTableName->text(), table) << c.what;
        EXPECT_EQ((QStringList{w->TextFieldDelimiter->text(), w->TextFieldDelimiterChr->text(),
                               w->TextFieldFieldCount->text(), w->TextFieldHeaders->text(),
                               w->ComboBoxPresetSelect->currentText()}),
                  boxes)
            << c.what;
        EXPECT_EQ(w->ListboxColumnsModel->rows(), rows) << c.what;
        EXPECT_TRUE(w->CheckBoxSaveRequested->isChecked()) << c.what;
        EXPECT_EQ(r.TableNameChosen, before.TableNameChosen) << c.what;
        EXPECT_EQ(r.HeadersCured, before.HeadersCured) << c.what;
        EXPECT_EQ(r.HeadersGuessed, before.HeadersGuessed) << c.what;
        EXPECT_EQ(r.HeadersInclude, before.HeadersInclude) << c.what;
        EXPECT_EQ(r.DelimiterGuessed, before.DelimiterGuessed) << c.what;
        EXPECT_EQ(r.DelimiterGuessedFieldUbound, before.DelimiterGuessedFieldUbound) << c.what;
        // SaveRequested stays false: a refused Accept writes nothing into the record, the Remember
        // tick included.
        EXPECT_FALSE(r.SaveRequested) << c.what;
    }
}

// ---- Help --------------------------------------------------------------------------------------

// The text the help window shows, word for word.
const QString kCustomHelp = QStringLiteral(
    "Import Custom file.\n\n"
    "Choose the Delimiter.  For visible characters, type the character in the left box. For non visible "
    "characters, type the ASCII Character Code in the right box.\n\n"
    "Fully highlight (double-click) a data row from the sample data.  Right click the highlighted row and "
    "choose the option to use as field count.\n\n"
    "If your data has headers, fully highlight the header row.  Right click the highlighted data and choose "
    "the option to use as headers.  The headers are then copied to the Headers box.  The Headers box "
    "background color will be green if the header count matches the field count.  You can remove any text "
    "preceding the headers in that box if needed.\n\n"
    "Press the Try Settings button.\n\n"
    "If your data did not have headers, editable headers are created.\n\n"
    "Press Accept when satisfied. ");

TEST_F(ImportCustomTest, HelpIsOneSharedWindowThatOutlivesTheImportWindow) {
    // No help window exists at the start, because each test's tear-down deletes any left over.
    ASSERT_EQ(helpWindow(), nullptr);
    QPointer<WindowImportCustomHelp> help;
    {
        ClassDataFile r = recordOf({"a"});
        auto w = open(r);
        // The help window opens without closing or blocking the import window. It has a fixed
        // size, with its text area inset 20 pixels on every side.
        QTest::mouseClick(w->PushButtonHelp, Qt::LeftButton);
        help = helpWindow();
        ASSERT_TRUE(help);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Help"));
        EXPECT_EQ(help->size(), QSize(968, 700));
        EXPECT_EQ(help->TextAreaHelp->geometry(), QRect(20, 20, 928, 660));
        EXPECT_EQ(help->TextAreaHelp->toPlainText(), kCustomHelp);
        EXPECT_TRUE(w->isVisible());  // the import window stays open and in use

        // A note is added to the help text. Pressing Help again brings up the same window with the
        // note kept, not a new one.
        help->TextAreaHelp->append(QStringLiteral("my note"));
        QTest::mouseClick(w->PushButtonHelp, Qt::LeftButton);
        EXPECT_EQ(helpWindow(), help.data());
        EXPECT_TRUE(help->TextAreaHelp->toPlainText().endsWith(QStringLiteral("my note")));

        // Closing the import window leaves the help window open and alive.
        w->close();
    }
    // The import window is gone; the help window is still open.
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());

    // The next import window shows the same one; once closed, a fresh one with the plain text.
    ClassDataFile r = recordOf({"a"});
    auto w = open(r);
    QTest::mouseClick(w->PushButtonHelp, Qt::LeftButton);
    EXPECT_EQ(helpWindow(), help.data());
    // Closing help deletes it once deferred deletions run, as the QPointer turning null shows. The
    // next press of Help makes a new window with the plain text.
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(help.isNull());
    QTest::mouseClick(w->PushButtonHelp, Qt::LeftButton);
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_EQ(helpWindow()->TextAreaHelp->toPlainText(), kCustomHelp);
}

// ---- Names and values from other programs ------------------------------------------------------

// A "|"-delimited file from another program, its value or its column name holding a tag, an
// entity, an image tag naming a FIFO or 2 MB: the sample, the header box the header line is sent
// to from the sample and the column list's cells show each as it stands, a long one by its
// beginning and length; what is sent from the sample, the name's editor closed unchanged and
// Accept keep the whole line, name and value, and the load stores them whole.
TEST_F(ImportCustomTest, NamesAndValuesFromTheFileAreShownPlainAndBoundedAndLoadedWhole) {
    using namespace ImportShown;
    startedWithProjectsRoot();
    const QString fifoPath = tmp.filePath(QStringLiteral("fifo"));
    // The FIFO exists so that texts naming its path name a real FIFO.
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    // Every text is tried once as the second column's name and once as its value.
    for (const QString& text : texts(fifoPath)) {
        for (const bool asName : {false, true}) {
            SCOPED_TRACE(traced(text) + (asName ? " as the column name" : " in a value"));
            const QString name = asName ? text : QStringLiteral("note");
            const QString value = asName ? QStringLiteral("one") : text;
            const QStringList lines{QStringLiteral("id|") + name, QStringLiteral("1|") + value, QStringLiteral("2|plain")};
            // Three lines joined by line feeds, with one more at the end, so the sample splits
            // into four parts, the last of them empty.
            const QString path = writeFile(QStringLiteral("pipes.txt"), (lines.join(QLatin1Char('\n')) + "\n").toUtf8());

            QString loadedName;
            // The dropped-file processing calls host.importWindow to show an import window. Here
            // it must be the custom kind, and the test drives that window and answers with its
            // Cancelled.
            host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
                EXPECT_EQ(kind, ImportWindowKind::Custom);
                const auto w = open(r, false);
                const auto sampleShows = [&] {
                    const QStringList sample = w->TextAreaSample->toPlainText().split(QLatin1Char('\n'));
                    EXPECT_EQ(sample.size(), 4);  // each line is followed by a line feed
                    for (int i = 0; i < 3; ++i) EXPECT_PRED_FORMAT2(SameText, asShown(lines[i]), sample.value(i));
                };
                sampleShows();

                w->TextFieldDelimiter->setText(QStringLiteral("|"));
                w->TextFieldFieldCount->setText(QStringLiteral("2"));
                selectSampleLine(*w, 0);
                EXPECT_TRUE(sampleMenu(*w, QStringLiteral("Send selected text to Headers box")));
                // What reaches the header box is the shown form of the header line, while Try
                // Settings gives the record the whole line.
                EXPECT_PRED_FORMAT2(SameText, asShown(lines[0]), w->TextFieldHeaders->text());
                EXPECT_EQ(headerBackground(*w), WindowImportCustom::HeaderFits);
                QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
                EXPECT_PRED_FORMAT2(SameText, lines[0], r.HeaderLineKnown);
                sampleShows();

                // Row 1 holds the data line, so the list shows each column's value from it.
                w->UpDownArrowsSampleRow_Down();
                const ImportColumnsModel& m = *w->ListboxColumnsModel;
                EXPECT_EQ(m.rowCount(), 2);
                // Returning true, as a cancelled window would, keeps the row checks below from
                // reading a missing row.
                if (m.rowCount() != 2) return true;
                // The model's row holds header and value whole; the list's cells show them in
                // their shown form.
                const ImportColumnsModel::Row& row = m.rows().at(1);
                EXPECT_PRED_FORMAT2(SameText, name, row.header);
                EXPECT_PRED_FORMAT2(SameText, value, row.data);
                EXPECT_PRED_FORMAT2(SameText, asShown(name), cell(w->ListboxColumns, m.index(1, ImportColumnsModel::ColHeader)));
                EXPECT_PRED_FORMAT2(SameText, asShown(value), cell(w->ListboxColumns, m.index(1, ImportColumnsModel::ColData)));
                EXPECT_PRED_FORMAT2(SameText, asShown(row.name), cell(w->ListboxColumns, m.index(1, ImportColumnsModel::ColName)));

                // The name's editor shows the name as the cell does; left as it was, it changes nothing.
                expectEditorLeavesNameWhole(w->ListboxColumns, m.index(1, ImportColumnsModel::ColName), row.name,
                                            [&m] { return m.rows().at(1).name; });

                // The name as it stands in the list just before Accept is the one the stored table
                // must carry.
                loadedName = m.rows().at(1).name;
                w->PushButtonAccept_Action();
                return w->Cancelled;
            };
            // Runs the whole import of the written file as a drop does, reaching the window
            // through host.importWindow above.
            ModuleFileProcess::ProcessDroppedFile(session, path);

            // The loaded table is named after the file, pipes. The flag marks a column name longer
            // than 10,000 characters.
            expectLoadedWhole(*session.MyDataBase, QStringLiteral("pipes"), loadedName, asName && text.size() > 10000, value);
        }
    }
}

// A line shown by its beginning and length gives, to the sample's menu, the characters selected in
// its beginning, or the whole line when the selection reaches into its length or past its end.
TEST_F(ImportCustomTest, ASelectionInALongLineOfTheSampleTakesTheLinesOwnCharacters) {
    using namespace ImportShown;
    // A line of 9 + 100,000 + 4 = 100,013 characters, so the sample shows it by its length and its
    // first 10,000 characters.
    const QString line = QStringLiteral("id|start ") + QString(100000, QLatin1Char('v')) + QStringLiteral("|end");
    // The second line gives a selection somewhere to reach into.
    ClassDataFile r = recordOf({line.toStdString(), "1|a|b"});
    auto w = open(r);
    const QString shown = asShown(line);
    ASSERT_PRED_FORMAT2(SameText, shown, w->TextAreaSample->document()->findBlockByNumber(0).text());
    const int beginning = static_cast<int>(shown.size() - 1 - 10000);  // after "(… follow) "
    const int end = static_cast<int>(shown.size());

    const struct {
        int from;
        int to;
        QString sent;
    } cases[] = {
        {beginning, beginning + 8, QStringLiteral("id|start")},
        {beginning + 3, beginning + 5, QStringLiteral("st")},
        {5, beginning + 2, QStringLiteral("id")},  // from within the length: the line from its start
        {beginning + 3, end, line.mid(3)},          // to the "…": the line to its end
        {0, end + 3, line},                         // into the next line: the header takes the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(traced(c.sent));
        QTextCursor cursor(w->TextAreaSample->document());
        // The cursor selects positions in the shown text, and the menu maps them back onto the
        // line's own characters.
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        w->TextAreaSample->setTextCursor(cursor);
        EXPECT_TRUE(sampleMenu(*w, QStringLiteral("Send selected text to Headers box")));
        EXPECT_PRED_FORMAT2(SameText, c.sent, w->form().headerText());
    }
    // The field count is taken from the lines' own characters too: "start v…v", "end" joined to
    // the next line's "1", then "a" and "".
    w->TextFieldDelimiter->setText(QStringLiteral("|"));
    QTextCursor cursor(w->TextAreaSample->document());
    cursor.setPosition(beginning + 3);
    cursor.setPosition(end + 5, QTextCursor::KeepAnchor);
    w->TextAreaSample->setTextCursor(cursor);
    sampleMenu(*w, QStringLiteral("Use selected for field count"));
    EXPECT_EQ(w->TextFieldFieldCount->text(), QStringLiteral("4"));
}

// A selection in a long line that holds characters outside the basic plane (each two UTF-16
// units in the sample area) gives the very characters selected, before and after them.
TEST_F(ImportCustomTest, ASelectionAfterCharactersOutsideTheBasicPlaneTakesThoseCharacters) {
    using namespace ImportShown;
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82");  // three emoji
    // Three emoji of two UTF-16 units each, "|id|name|" and 30,000 v make 30,012 characters but
    // 30,015 units; the length shown counts characters.
    const QString line = faces + QStringLiteral("|id|name|") + QString(30000, QLatin1Char('v'));
    ClassDataFile r = recordOf({line.toStdString(), "1|a|b"});
    auto w = open(r);
    const QString shown = w->TextAreaSample->document()->findBlockByNumber(0).text();
    ASSERT_TRUE(shown.startsWith(QStringLiteral("(30,012 characters in all; the first 10,000 follow) ") + faces))
        << shown.left(80).toStdString();
    // From here the shown block holds the line's own UTF-16 units: the emoji take 0–5, a bar 6,
    // "id" 7–8, a bar 9 and "name" 10–13, matching the cases.
    const int beginning = static_cast<int>(shown.indexOf(faces));

    const struct {
        int from;  // in UTF-16 units from the beginning's start
        int count;
        QString sent;
    } cases[] = {
        {7, 2, QStringLiteral("id")},
        {10, 4, QStringLiteral("name")},
        {2, 8, faces.mid(2) + QStringLiteral("|id|")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        QTextCursor cursor(w->TextAreaSample->document());
        cursor.setPosition(beginning + c.from);
        cursor.setPosition(beginning + c.from + c.count, QTextCursor::KeepAnchor);
        w->TextAreaSample->setTextCursor(cursor);
        EXPECT_TRUE(sampleMenu(*w, QStringLiteral("Send selected text to Headers box")));
        EXPECT_PRED_FORMAT2(SameText, c.sent, w->form().headerText());
        // The header box itself shows the same characters as the form's value.
        EXPECT_PRED_FORMAT2(SameText, c.sent, w->TextFieldHeaders->text());
    }
}

namespace {
// A header line of `chars` characters of at most 1,500 names: "col00000000" and so on (longer
// ones in a longer line), joined by commas, the last one longer to make up the length.
QString headerOf(qsizetype chars) {
    // Each name is "col" plus width digits and takes width + 4 with its comma. For 20,003
    // characters the width is max(13, 11) - 3 = 10, so each name is 13 characters.
    const int width = static_cast<int>(std::max<qsizetype>(chars / 1500, 11)) - 3;
    QStringList names;
    // Starts at -1 because the first name has no comma before it.
    qsizetype used = -1;
    // For 20,003 characters, 1,428 names bring used to 19,991; one more name would reach 20,005,
    // past the length.
    for (int i = 0; used + width + 4 <= chars; ++i) {
        names << QStringLiteral("col%1").arg(i, width, 10, QLatin1Char('0'));
        used += width + 4;
    }
    // The last name takes the rest as "z": 12 of them for 20,003, so the total is exactly chars.
    names.back() += QString(chars - used, QLatin1Char('z'));
    return names.join(QLatin1Char(','));
}
}  // namespace

// A header line pasted into the header box is kept whole, also past Qt's 32,767 characters, and
// typing goes on from it: the columns are named by the whole line and the key, never by the form
// a long text is shown in elsewhere.
TEST_F(ImportCustomTest, APastedHeaderLineOfThousandsOfColumnsIsKeptWholeAndTypedOn) {
    // Sizes below and above the 32,767 characters a QLineEdit allows by default.
    for (const qsizetype chars : {qsizetype{20003}, qsizetype{40001}, qsizetype{100000}}) {
        SCOPED_TRACE(chars);
        const QString header = headerOf(chars);
        ASSERT_EQ(header.size(), chars);
        // One field per name, so the count is the commas plus one.
        const int fields = static_cast<int>(header.count(QLatin1Char(',')) + 1);
        ClassDataFile r = recordOf({"1,2,3"});
        auto w = open(r);
        QTest::keyClicks(w->TextFieldDelimiter, QStringLiteral(","));
        QTest::keyClicks(w->TextFieldFieldCount, QString::number(fields));
        QApplication::clipboard()->setText(header);
        w->TextFieldHeaders->setFocus();
        // Pasted with Ctrl+V, then "x" is typed after it, so the last name becomes the pasted one
        // plus x.
        QTest::keyClick(w->TextFieldHeaders, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w->TextFieldHeaders, Qt::Key_X);
        QCoreApplication::processEvents();
        EXPECT_PRED_FORMAT2(ImportShown::SameText, header + QLatin1Char('x'), w->TextFieldHeaders->text());
        // The fit colour counts the names of the whole line, not of a shortened form.
        EXPECT_EQ(headerBackground(*w), WindowImportCustom::HeaderFits);

        QTest::mouseClick(w->PushButtonUpdate, Qt::LeftButton);
        EXPECT_PRED_FORMAT2(ImportShown::SameText, header + QLatin1Char('x'), r.HeaderLineKnown);
        const QStringList names = column(*w, ImportColumnsModel::ColHeader);
        ASSERT_EQ(names.size(), fields);
        // The first and last names come from the two ends of the whole line, so nothing was lost
        // at either end.
        EXPECT_EQ(names.front(), header.section(QLatin1Char(','), 0, 0));
        EXPECT_EQ(names.back(), header.section(QLatin1Char(','), -1) + QLatin1Char('x'));
    }
}

// A header line too long to lay out at every keystroke (more than 200,000 characters) is the box's
// value all the same: shown by its length and beginning, changed where the user changes that
// beginning, replaced when everything shown is; an edit into the length or the "…" is refused
// with words and changes nothing.
TEST_F(ImportCustomTest, AHeaderLineTooLongToLayOutIsShownBoundedAndEditedWhole) {
    using namespace ImportShown;
    // 250,003 characters, past the 200,000 that the box lays out at each keystroke.
    const QString header = headerOf(250003);
    ClassDataFile r = recordOf({"1,2,3"});
    auto w = open(r);
    QTest::keyClicks(w->TextFieldDelimiter, QStringLiteral(","));
    QApplication::clipboard()->setText(header);
    QLineEdit* box = w->TextFieldHeaders;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The paste reaches the form's value later, so the test waits up to a minute for its full
    // length.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->form().headerText().size() == header.size(); }, 60'000));
    EXPECT_PRED_FORMAT2(SameText, header, w->form().headerText());
    EXPECT_PRED_FORMAT2(SameText, asShown(header), box->text());
    // As in the sample, the shown text ends in one "…" after 10,000 characters; beginning is where
    // those characters start.
    const int beginning = static_cast<int>(box->text().size() - 1 - 10000);

    // Typed into the beginning: the whole line changes there.
    box->setCursorPosition(beginning + 3);
    QTest::keyClick(box, Qt::Key_Q);
    const QString typed = header.left(3) + QLatin1Char('q') + header.mid(3);
    EXPECT_PRED_FORMAT2(SameText, typed, w->form().headerText());
    EXPECT_PRED_FORMAT2(SameText, asShown(typed), box->text());
    EXPECT_EQ(box->cursorPosition(), beginning + 4);

    {
        // Into the "…" or the length: refused with words, nothing changed.
        ModalDriver driver;
        // Backspace at the end would remove the "…". It is refused, and the message quotes the
        // line's length: 250,004 after the inserted q.
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.seen.size() == 1; }, 60'000));
        EXPECT_TRUE(driver.seen[0].contains(QStringLiteral("250,004 characters"))) << driver.seen[0].toStdString();
        EXPECT_PRED_FORMAT2(SameText, typed, w->form().headerText());
        // Delete at the start would cut into the length shown in front. It is refused too, with
        // the box and the value as before.
        box->home(false);
        QTest::keyClick(box, Qt::Key_Delete);
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.seen.size() == 2; }, 60'000));
        EXPECT_PRED_FORMAT2(SameText, typed, w->form().headerText());
        EXPECT_PRED_FORMAT2(SameText, asShown(typed), box->text());
    }

    // Everything selected and typed over: the typed text is the line.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("a,b"));
    EXPECT_EQ(w->form().headerText(), QStringLiteral("a,b"));
    EXPECT_EQ(box->text(), QStringLiteral("a,b"));
}
