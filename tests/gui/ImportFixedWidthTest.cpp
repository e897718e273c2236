// The fixed-width import window offscreen: its constructor, the marking area, the field list's
// menu and arrows, Accept, the layout-template buttons and the help window.
#include "import/WindowImportFixedWidth.h"

#include "gui/ImportShownTexts.h"
#include "gui/ShellFixture.h"
#include "import/ImportWidgets.h"
#include "import/WindowImportFixedWidthHelp.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"
#include "support/ScriptHost.h"
#include "gui/EnterKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace {

using Model = FixedWidthFieldsModel;

ClassDataFile fixedRecord(const QString& fileName, LineList lines) {
    ClassDataFile r;
    r.DataFileName = fileName;
    r.FileLines = std::move(lines);
    r.IsFixedWidth = true;
    r.IsFixedWidthSize = r.FileLines.empty() ? 0 : TextLines::charCount(r.FileLines[0]);
    return r;
}

// 60 lines "L00 ....." of 20 characters.
LineList numberedLines(int count) {
    LineList lines;
    for (int i = 0; i < count; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "L%02d  value%-8d", i, i * 7);
        lines.emplace_back(buf);
    }
    return lines;
}

QStringList column(const Model& m, int col) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, col)).toString();
    return out;
}

// Selects `count` characters of the marking area from the 0-based `from`, as the mouse does.
void select(WindowImportFixedWidth& w, int from, int count) {
    QTextCursor c = w.TextAreaTabEditor->textCursor();
    c.setPosition(from);
    c.setPosition(from + count, QTextCursor::KeepAnchor);
    w.TextAreaTabEditor->setTextCursor(c);
}

// The text colour and underline of the character at 0-based `pos` of the marking area.
struct Look {
    QColor colour;
    bool underlined;
};
Look lookAt(const WindowImportFixedWidth& w, int pos) {
    QTextCursor c(w.TextAreaTabEditor->document());
    c.setPosition(pos + 1);  // the format of the character before the cursor
    const QTextCharFormat f = c.charFormat();
    return {f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(), f.fontUnderline()};
}

class ImportFixedWidthTest : public ShellTest {
protected:
    void TearDown() override {
        // The help window outlives import windows by design; no test leaves one to the next.
        if (QWidget* help = openHelp()) help->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellTest::TearDown();
    }
    static WindowImportFixedWidthHelp* openHelp() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<WindowImportFixedWidthHelp*>(w); help && help->isVisible()) return help;
        return nullptr;
    }
    static int helpWindows() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<WindowImportFixedWidthHelp*>(w) != nullptr;
        return n;
    }
    void showWindow(WindowImportFixedWidth& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
    }
    QString folder() const { return tmp.path(); }
};

struct MenuRun {
    bool answered = false;
    QStringList offered;
};

// Right-clicks the field list at `pos` and picks `choice` from the menu (nothing when empty).
MenuRun rightClick(WindowImportFixedWidth& w, const QPoint& pos, const QString& choice) {
    MenuRun run;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* pick = nullptr;
        for (QAction* a : menu->actions()) {
            run.offered << a->text();
            if (a->text() == choice) pick = a;
        }
        if (pick)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
        else
            menu->close();
    });
    run.answered = w.ListboxFields_MouseDown(pos);
    return run;
}

QPoint rowPoint(const WindowImportFixedWidth& w, int row) {
    return w.ListboxFields->visualRect(w.ListboxFieldsModel->index(row, Model::ColData)).center();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Constructor: table name, sample lines, marking line

TEST_F(ImportFixedWidthTest, ProposesTheCleanedNameBeforeTheFirstDot) {
    ModuleFileProcess::ReadSQLReservedWords(session);
    const struct {
        const char* file;
        const char* table;
    } cases[] = {
        {"sales data.2024.txt", "salesdata"}, {"2024 figures.txt", "_2024figures"}, {"ORDER.TXT", "_ORDER"},
        {"my-file.dat", "myfile"},            {"README", "README"},                 {".hidden.txt", ""},
    };
    for (const auto& c : cases) {
        ClassDataFile r = fixedRecord(QString::fromUtf8(c.file), {"AB  C"});
        WindowImportFixedWidth w(r, false, folder());
        EXPECT_EQ(w.TextFieldTableName->text(), QString::fromUtf8(c.table)) << c.file;
    }
}

TEST_F(ImportFixedWidthTest, RawAreaShowsAtMostTheFirst51LinesAndTheMarkingAreaLineZero) {
    {
        ClassDataFile r = fixedRecord(QStringLiteral("one.txt"), {" A  B "});
        WindowImportFixedWidth w(r, false, folder());
        EXPECT_EQ(w.FileLinesSampleSize, 0);
        EXPECT_EQ(w.TextAreaRawFile->toPlainText(), QStringLiteral(" A  B "));
        EXPECT_EQ(w.TextAreaTabEditor->toPlainText(), QStringLiteral(".A..B."));
        EXPECT_EQ(w.FileLinesSampleRow, 0);
        EXPECT_EQ(w.ListboxFieldsModel->rowCount(), 0);
        EXPECT_EQ(w.TextAreaRawFile->font().pointSize(), 14);
        EXPECT_EQ(w.TextAreaTabEditor->font().pointSize(), 14);
        EXPECT_EQ(w.LabelCursorPosition->text(), QStringLiteral("Untitled"));
    }
    {
        ClassDataFile r = fixedRecord(QStringLiteral("sixty.txt"), numberedLines(60));
        WindowImportFixedWidth w(r, false, folder());
        EXPECT_EQ(w.FileLinesSampleSize, 50);
        const QStringList shown = w.TextAreaRawFile->toPlainText().split(QLatin1Char('\n'));
        ASSERT_EQ(shown.size(), 51);
        EXPECT_EQ(shown.front(), TextLines::toQString(r.FileLines[0]));
        EXPECT_EQ(shown.back(), TextLines::toQString(r.FileLines[50]));
    }
    {
        ClassDataFile r = fixedRecord(QStringLiteral("empty-line.txt"), {""});
        WindowImportFixedWidth w(r, false, folder());
        EXPECT_TRUE(w.TextAreaRawFile->toPlainText().isEmpty());
        EXPECT_TRUE(w.TextAreaTabEditor->toPlainText().isEmpty());
    }
}

TEST_F(ImportFixedWidthTest, VeryLongLinesAreShownInPartAndCutWhole) {
    // A file of lines of 25,000 characters is taken for fixed width: the areas show the first
    // 10,000 characters of a line, so the window opens at once, and the raw area says how long each
    // line it cuts is (the marking area keeps the line's own positions); a field further on still
    // shows its data.
    std::string line;
    for (int i = 0; i < 25000; ++i) line.push_back(static_cast<char>('a' + i % 26));
    line.replace(20000, 5, "HELLO");
    const std::string longer = line + std::string(1234, 'z');
    ClassDataFile r = fixedRecord(QStringLiteral("long.txt"), {line, longer, "short"});
    WindowImportFixedWidth w(r, false, folder());
    EXPECT_EQ(w.TextAreaTabEditor->toPlainText(), TextLines::toQString(line).left(10000));
    const QStringList raw = w.TextAreaRawFile->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(raw.size(), 3);
    EXPECT_PRED_FORMAT2(ImportShown::SameText, ImportShown::asShown(TextLines::toQString(line)), raw[0]);
    EXPECT_PRED_FORMAT2(ImportShown::SameText, ImportShown::asShown(TextLines::toQString(longer)), raw[1]);
    EXPECT_TRUE(raw[1].startsWith(QStringLiteral("(26,234 characters in all; the first 10,000 follow) abcd")));
    EXPECT_EQ(raw[2], QStringLiteral("short"));
    w.ListboxFieldsModel->addTemplateFields({{QStringLiteral("far"), QStringLiteral("20001"), QStringLiteral("5")}});
    w.PushButtonRefresh->click();
    EXPECT_EQ(w.ListboxFieldsModel->data(w.ListboxFieldsModel->index(0, Model::ColData)).toString(), QStringLiteral("HELLO"));
}

TEST_F(ImportFixedWidthTest, ARecordWithoutLinesFailsTheConstructor) {
    ClassDataFile r = fixedRecord(QStringLiteral("none.txt"), {});
    EXPECT_THROW(WindowImportFixedWidth w(r, true, folder()), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// Marking

TEST_F(ImportFixedWidthTest, AKeyTurnsTheSelectionIntoAFieldRow) {
    ClassDataFile r = fixedRecord(QStringLiteral("m.txt"), {"AB  C       hello world 12"});
    WindowImportFixedWidth w(r, false, folder());
    showWindow(w);
    w.TextAreaTabEditor->setFocus();

    select(w, 12, 5);
    EXPECT_EQ(w.LabelCursorPosition->text(), QStringLiteral("Selection Start at 13 and Length is 5"));
    select(w, 0, 4);
    EXPECT_EQ(w.LabelCursorPosition->text(), QStringLiteral("Selection Start at 1 and Length is 4"));
    QTest::keyClick(w.TextAreaTabEditor, Qt::Key_X);

    const Model& m = *w.ListboxFieldsModel;
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.rows()[0].name, QStringLiteral("FieldAt1"));
    EXPECT_TRUE(m.rows()[0].include);
    EXPECT_EQ(m.rows()[0].start, QStringLiteral("1"));
    EXPECT_EQ(m.rows()[0].length, QStringLiteral("4"));
    EXPECT_EQ(m.rows()[0].id, QStringLiteral("000001"));
    EXPECT_EQ(m.data(m.index(0, Model::ColData)).toString(), QStringLiteral("AB"));
    // The key was consumed: the selection is still there, the text unchanged.
    EXPECT_TRUE(w.TextAreaTabEditor->textCursor().hasSelection());
    EXPECT_EQ(w.TextAreaTabEditor->toPlainText(), QStringLiteral("AB..C.......hello.world.12"));

    // Marked later but earlier on the line: sorted before; a second key with the same selection
    // adds the same field again.
    select(w, 12, 11);
    QTest::keyClick(w.TextAreaTabEditor, Qt::Key_Space);
    QTest::keyClick(w.TextAreaTabEditor, Qt::Key_Return);
    EXPECT_EQ(column(m, Model::ColField), QStringList({"FieldAt1", "FieldAt13", "FieldAt13"}));
    EXPECT_EQ(column(m, Model::ColData), QStringList({"AB", "hello world", "hello world"}));
    EXPECT_TRUE(w.isVisible());  // Return in the marking area does not accept the window
    EXPECT_TRUE(w.Cancelled);

    // With nothing selected a key adds nothing and does what it does in the area (the caret moves).
    QTextCursor caret = w.TextAreaTabEditor->textCursor();
    caret.setPosition(2);
    w.TextAreaTabEditor->setTextCursor(caret);
    EXPECT_EQ(w.LabelCursorPosition->text(), QStringLiteral("Selection Start at 3 and Length is 0"));
    QTest::keyClick(w.TextAreaTabEditor, Qt::Key_Right);
    EXPECT_EQ(w.TextAreaTabEditor->textCursor().position(), 3);
    EXPECT_EQ(m.rowCount(), 3);
}

TEST_F(ImportFixedWidthTest, APressInsideTheLastMarkingStartsANewOne) {
    ClassDataFile r = fixedRecord(QStringLiteral("p.txt"), {"0001 Ann   Oslo      "});
    WindowImportFixedWidth w(r, false, folder());
    showWindow(w);
    QTextEdit* line = w.TextAreaTabEditor;
    const auto pointOf = [&](int pos) {
        QTextCursor c(line->document());
        c.setPosition(pos);
        return line->cursorRect(c).center() + QPoint(1, 0);
    };
    select(w, 5, 6);  // "Ann..."
    // Pressing on a character of the marking drops it at once (no drag of its text) ...
    QTest::mousePress(line->viewport(), Qt::LeftButton, {}, pointOf(8));
    EXPECT_FALSE(line->textCursor().hasSelection());
    QTest::mouseRelease(line->viewport(), Qt::LeftButton, {}, pointOf(8));
    // ... while Shift+click still extends it.
    select(w, 5, 6);
    QTest::mouseClick(line->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOf(15));
    EXPECT_EQ(line->textCursor().selectionStart(), 5);
    EXPECT_EQ(line->textCursor().selectionEnd(), 15);
}

TEST_F(ImportFixedWidthTest, ModifierKeysAloneAndHeldDownRepeatsAddNoRow) {
    ClassDataFile r = fixedRecord(QStringLiteral("m.txt"), {"ABCDEFGHIJ"});
    WindowImportFixedWidth w(r, false, folder());
    showWindow(w);
    w.TextAreaTabEditor->setFocus();
    select(w, 2, 3);
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr, Qt::Key_CapsLock}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w.TextAreaTabEditor, &press);
    }
    EXPECT_EQ(w.ListboxFieldsModel->rowCount(), 0);

    // A key held down adds its field once; the repeats leave the selection as it is.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QCoreApplication::sendEvent(w.TextAreaTabEditor, &first);
    for (int i = 0; i < 5; ++i) QCoreApplication::sendEvent(w.TextAreaTabEditor, &repeat);
    EXPECT_EQ(w.ListboxFieldsModel->rowCount(), 1);
    EXPECT_EQ(w.ListboxFieldsModel->rows()[0].name, QStringLiteral("FieldAt3"));
    EXPECT_EQ(w.TextAreaTabEditor->textCursor().selectedText(), QStringLiteral("CDE"));
}

TEST_F(ImportFixedWidthTest, RefreshColoursTheSpanOfEveryRowByItsPlaceInTheList) {
    ClassDataFile r = fixedRecord(QStringLiteral("c.txt"), {std::string(30, 'x')});
    WindowImportFixedWidth w(r, false, folder());
    Model& m = *w.ListboxFieldsModel;
    m.addMarkedField(0, 5);
    m.addMarkedField(10, 5);
    m.addMarkedField(20, 5);
    // Marked rows are not coloured until Refresh.
    EXPECT_FALSE(lookAt(w, 0).underlined);
    w.PushButtonRefresh->click();

    const QColor green(0x00, 0x99, 0x00), purple(0x99, 0x00, 0x99);
    const struct {
        int pos;
        QColor colour;
        bool underlined;
    } expected[] = {
        {0, green, true}, {4, green, true}, {5, QColor(), false}, {10, purple, true}, {14, purple, true},
        {15, QColor(), false}, {20, green, true}, {24, green, true}, {25, QColor(), false}, {29, QColor(), false},
    };
    for (const auto& e : expected) {
        const Look l = lookAt(w, e.pos);
        EXPECT_EQ(l.colour, e.colour) << "at " << e.pos;
        EXPECT_EQ(l.underlined, e.underlined) << "at " << e.pos;
    }

    // Overlapping spans: the later row's colour on the shared characters. Rows whose span lies
    // outside the line (an added empty row, a start past the end) colour nothing and fail nothing.
    m.deleteRow(2);
    m.deleteRow(1);
    m.addEmptyRow(-1);
    m.addMarkedField(2, 6);  // positions 3..8 over the 1..5 of FieldAt1
    m.addTemplateFields({{QStringLiteral("far"), QStringLiteral("100"), QStringLiteral("3")}});
    w.PushButtonRefresh->click();
    ASSERT_EQ(column(m, Model::ColField), QStringList({"Empty", "FieldAt1", "FieldAt3", "far"}));
    // Row 1 is odd (purple), row 2 even (green) and shows on the shared characters.
    EXPECT_EQ(lookAt(w, 0).colour, purple);
    EXPECT_EQ(lookAt(w, 1).colour, purple);
    for (int pos = 2; pos <= 7; ++pos) {
        EXPECT_EQ(lookAt(w, pos).colour, green) << "at " << pos;
        EXPECT_TRUE(lookAt(w, pos).underlined) << "at " << pos;
    }
    EXPECT_FALSE(lookAt(w, 8).underlined);
    EXPECT_EQ(lookAt(w, 8).colour, QColor());
    EXPECT_EQ(w.TextAreaTabEditor->toPlainText(), QString(30, QLatin1Char('x')));
}

TEST_F(ImportFixedWidthTest, CharactersBeyondTheBasicPlaneCountAsOneWhenMarkingAndColouring) {
    // "A", U+1D11E (musical G clef), U+1F600 (an emoji), "B", a blank, "hello", two blanks, "9":
    // each of the two takes two UTF-16 units in the marking line but is one character of the line,
    // as the fixed-width cut counts them.
    const std::string line = "A\xF0\x9D\x84\x9E\xF0\x9F\x98\x80" "B hello  9";
    ClassDataFile r = fixedRecord(QStringLiteral("clef.txt"), {line, line});
    WindowImportFixedWidth w(r, false, folder());
    showWindow(w);
    w.TextAreaTabEditor->setFocus();
    // UTF-16 units: A 0, clef 1-2, emoji 3-4, B 5, "." 6, hello 7-11, ".." 12-13, 9 14.
    ASSERT_EQ(w.TextAreaTabEditor->toPlainText(), QString::fromUtf8("A\xF0\x9D\x84\x9E\xF0\x9F\x98\x80" "B.hello..9"));

    select(w, 7, 5);  // "hello": characters 6 to 10 of the line
    EXPECT_EQ(w.LabelCursorPosition->text(), QStringLiteral("Selection Start at 6 and Length is 5"));
    QTest::keyClick(w.TextAreaTabEditor, Qt::Key_M);
    select(w, 3, 2);  // the emoji alone: character 3
    EXPECT_EQ(w.LabelCursorPosition->text(), QStringLiteral("Selection Start at 3 and Length is 1"));
    QTest::keyClick(w.TextAreaTabEditor, Qt::Key_M);

    const Model& m = *w.ListboxFieldsModel;
    EXPECT_EQ(column(m, Model::ColField), QStringList({"FieldAt3", "FieldAt6"}));
    EXPECT_EQ(column(m, Model::ColStart), QStringList({"3", "6"}));
    EXPECT_EQ(column(m, Model::ColLength), QStringList({"1", "5"}));
    EXPECT_EQ(column(m, Model::ColData), QStringList({QString::fromUtf8("\xF0\x9F\x98\x80"), "hello"}));

    // Refresh colours exactly the marked characters: the emoji's two units (row 0, green) and
    // "hello" (row 1, purple); nothing either side, not the clef before them.
    w.PushButtonRefresh->click();
    const QColor green(0x00, 0x99, 0x00), purple(0x99, 0x00, 0x99);
    const struct {
        int unit;  // the UTF-16 unit whose look is checked (a pair is checked at its second unit)
        QColor colour;
        bool underlined;
    } expected[] = {
        {0, QColor(), false}, {2, QColor(), false}, {4, green, true},    {5, QColor(), false},
        {6, QColor(), false}, {7, purple, true},    {11, purple, true},  {12, QColor(), false},
        {14, QColor(), false},
    };
    for (const auto& e : expected) {
        const Look l = lookAt(w, e.unit);
        EXPECT_EQ(l.colour, e.colour) << "at unit " << e.unit;
        EXPECT_EQ(l.underlined, e.underlined) << "at unit " << e.unit;
    }

    // Accept stores the same starts and lengths, in characters.
    w.TextFieldTableName->setText(QStringLiteral("clef"));
    QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
    EXPECT_FALSE(w.Cancelled);
    EXPECT_EQ(r.IsFixedDefineFieldsStarts, QList<qint64>({3, 6}));
    EXPECT_EQ(r.IsFixedDefineFieldsLengths, QList<qint64>({1, 5}));
}

// ---------------------------------------------------------------------------------------------
// Field list: arrows and menu

TEST_F(ImportFixedWidthTest, ArrowsStepTheSampleRowWithinTheFirst51Lines) {
    ClassDataFile r = fixedRecord(QStringLiteral("n.txt"), numberedLines(60));
    WindowImportFixedWidth w(r, false, folder());
    w.ListboxFieldsModel->addMarkedField(0, 3);
    const auto data = [&] { return w.ListboxFieldsModel->data(w.ListboxFieldsModel->index(0, Model::ColData)).toString(); };
    EXPECT_EQ(data(), QStringLiteral("L00"));
    w.UpDownArrowsSelectDataRow->ButtonUp->click();
    EXPECT_EQ(w.FileLinesSampleRow, 0);
    w.UpDownArrowsSelectDataRow->ButtonDown->click();
    EXPECT_EQ(w.FileLinesSampleRow, 1);
    EXPECT_EQ(data(), QStringLiteral("L01"));
    for (int i = 0; i < 70; ++i) w.UpDownArrowsSelectDataRow_Down();
    EXPECT_EQ(w.FileLinesSampleRow, 50);
    EXPECT_EQ(data(), QStringLiteral("L50"));
    // The marking area keeps line 0 whatever the sample row.
    EXPECT_TRUE(w.TextAreaTabEditor->toPlainText().startsWith(QStringLiteral("L00")));
    w.UpDownArrowsSelectDataRow_Up();
    EXPECT_EQ(data(), QStringLiteral("L49"));

    ClassDataFile one = fixedRecord(QStringLiteral("one.txt"), {"abc"});
    WindowImportFixedWidth single(one, false, folder());
    single.UpDownArrowsSelectDataRow_Down();
    EXPECT_EQ(single.FileLinesSampleRow, 0);
}

TEST_F(ImportFixedWidthTest, ListMenuAddsAndDeletesRowsAndDoesNothingHarmfulBelowTheRows) {
    ClassDataFile r = fixedRecord(QStringLiteral("l.txt"), {std::string(40, 'x')});
    WindowImportFixedWidth w(r, false, folder());
    showWindow(w);
    Model& m = *w.ListboxFieldsModel;
    m.addMarkedField(0, 2);
    m.addMarkedField(10, 2);
    m.addMarkedField(20, 2);
    // The list shows its headings and hides the sort key.
    EXPECT_TRUE(w.ListboxFields->isColumnHidden(Model::ColId));
    EXPECT_FALSE(w.ListboxFields->isColumnHidden(Model::ColData));
    EXPECT_FALSE(w.ListboxFields->horizontalHeader()->isHidden());

    // "Delete Row" removes the row under the pointer, not the selected one.
    w.ListboxFields->selectRow(0);
    MenuRun run = rightClick(w, rowPoint(w, 1), QStringLiteral("Delete Row"));
    EXPECT_EQ(run.offered, QStringList({"Add Row", "Delete Row"}));
    EXPECT_TRUE(run.answered);
    EXPECT_EQ(column(m, Model::ColField), QStringList({"FieldAt1", "FieldAt21"}));

    // Below the last row: "Delete Row" removes nothing, "Add Row" adds the empty row (at the top).
    const QPoint below(10, w.ListboxFields->viewport()->height() - 5);
    ASSERT_FALSE(w.ListboxFields->indexAt(below).isValid());
    run = rightClick(w, below, QStringLiteral("Delete Row"));
    EXPECT_FALSE(run.answered);
    EXPECT_EQ(m.rowCount(), 2);
    run = rightClick(w, below, QStringLiteral("Add Row"));
    EXPECT_FALSE(run.answered);
    EXPECT_EQ(column(m, Model::ColField), QStringList({"Empty", "FieldAt1", "FieldAt21"}));
    EXPECT_EQ(m.data(m.index(0, Model::ColInclude), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // On a row it is added too; dismissing the menu changes nothing.
    rightClick(w, rowPoint(w, 2), QStringLiteral("Add Row"));
    EXPECT_EQ(column(m, Model::ColField), QStringList({"Empty", "Empty", "FieldAt1", "FieldAt21"}));
    rightClick(w, rowPoint(w, 2), QString());
    EXPECT_EQ(m.rowCount(), 4);

    // Accept leaves the empty rows out, as they are unticked.
    w.PushButtonAccept->click();
    EXPECT_FALSE(w.Cancelled);
    EXPECT_EQ(r.HeadersCured, QStringList({"FieldAt1", "FieldAt21"}));
}

TEST_F(ImportFixedWidthTest, NamesStartsAndLengthsAreEditedInPlace) {
    ClassDataFile r = fixedRecord(QStringLiteral("e.txt"), {"0001 Ann   Oslo"});
    WindowImportFixedWidth w(r, false, folder());
    showWindow(w);
    w.activateWindow();
    w.ListboxFieldsModel->addMarkedField(0, 4);
    const Model& m = *w.ListboxFieldsModel;
    for (int col : {Model::ColField, Model::ColStart, Model::ColLength})
        EXPECT_TRUE(m.flags(m.index(0, col)) & Qt::ItemIsEditable) << col;
    for (int col : {Model::ColData, Model::ColId}) EXPECT_FALSE(m.flags(m.index(0, col)) & Qt::ItemIsEditable) << col;

    // Typing a new start into the cell changes the Data cell, not the row's place or ID.
    const QModelIndex cell = m.index(0, Model::ColStart);
    w.ListboxFields->setFocus();
    w.ListboxFields->setCurrentIndex(cell);
    w.ListboxFields->edit(cell);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && w.ListboxFields->viewport()->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("6"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit is committed, and the editor closed, from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ListboxFields->indexWidget(cell) == nullptr; }, 60'000));
    EXPECT_EQ(m.rows()[0].start, QStringLiteral("6"));
    EXPECT_EQ(m.rows()[0].id, QStringLiteral("000001"));
    EXPECT_EQ(m.data(m.index(0, Model::ColData)).toString(), QStringLiteral("Ann"));
    EXPECT_TRUE(w.isVisible());
}

// ---------------------------------------------------------------------------------------------
// Accept, "Remember" and the close box

TEST_F(ImportFixedWidthTest, AcceptWithABadStartIsRefusedWithAMessageAndTheWindowStaysOpen) {
    ClassDataFile r = fixedRecord(QStringLiteral("a.txt"), {"0001 Ann   Oslo"});
    WindowImportFixedWidth w(r, true, folder());
    showWindow(w);
    Model& m = *w.ListboxFieldsModel;
    m.addMarkedField(0, 4);
    m.addMarkedField(5, 6);
    m.setData(m.index(1, Model::ColLength), QStringLiteral("zero"));
    w.CheckBoxSaveRequested->setChecked(true);
    {
        ModalDriver driver;
        QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Row 2 (FieldAt6): Length must be a whole number of 1 or more.")});
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Cancelled);
    EXPECT_TRUE(r.HeadersCured.isEmpty());
    EXPECT_TRUE(r.IsFixedDefineFieldsStarts.isEmpty());
    EXPECT_TRUE(r.TableNameChosen.isEmpty());
    EXPECT_FALSE(r.SaveRequested);

    m.setData(m.index(1, Model::ColLength), QStringLiteral("6"));
    w.TextFieldTableName->setText(QStringLiteral("people"));
    QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
    EXPECT_FALSE(w.Cancelled);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(r.HeadersCured, QStringList({"FieldAt1", "FieldAt6"}));
    EXPECT_EQ(r.HeadersInclude, QList<bool>({true, true}));
    EXPECT_EQ(r.IsFixedDefineFieldsStarts, QList<qint64>({1, 6}));
    EXPECT_EQ(r.IsFixedDefineFieldsLengths, QList<qint64>({4, 6}));
    EXPECT_EQ(r.TableNameChosen, QStringLiteral("people"));
    EXPECT_TRUE(r.SaveRequested);
}

TEST_F(ImportFixedWidthTest, AcceptOfSettingsThatCannotMakeATableIsRefusedAndEverythingEnteredStays) {
    const struct {
        const char* what;
        const char* table;
        const char* renamed;  // the first field's new name (none: kept)
        bool tickFirst;
        const char* message;  // the whole refusal
    } cases[] = {
        {"no ticked field", "edge", nullptr, false, "No column is included: please include at least one column."},
        {"a field named select", "edge", "select", true,
         "The column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out."},
        {"an empty table name", "", nullptr, true, "The table has no name: please give it one."},
        {"a blank table name", "   ", nullptr, true, "The table has no name: please give it one."},
        {"a table of another database", "main.edge", nullptr, true,
         "The table name \"main.edge\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it."},
        {"a TEMP table", "temp.edge", nullptr, true,
         "The table name \"temp.edge\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it."},
        // SQLite takes the quoted name; the settings file, which separates the names by commas,
        // cannot hold it, and "Remember" is ticked.
        {"a field name holding a comma, remembered", "edge", "'id,no'", true,
         "These settings cannot be remembered: the column name \"'id,no'\" holds a comma, which separates the "
         "names in the settings file. Untick \"Remember\" to load the file without remembering them."},
    };
    for (const auto& c : cases) {
        ClassDataFile r = fixedRecord(QStringLiteral("a.txt"), {"0001 Ann   Oslo", "0002 Bob   Rome"});
        WindowImportFixedWidth w(r, true, folder());
        showWindow(w);
        Model& m = *w.ListboxFieldsModel;
        m.addMarkedField(0, 4);
        m.addMarkedField(5, 6);
        m.setData(m.index(1, Model::ColInclude), Qt::Unchecked, Qt::CheckStateRole);
        if (c.renamed) m.setData(m.index(0, Model::ColField), QString::fromUtf8(c.renamed));
        if (!c.tickFirst) m.setData(m.index(0, Model::ColInclude), Qt::Unchecked, Qt::CheckStateRole);
        const QString table = QString::fromUtf8(c.table);
        w.TextFieldTableName->setText(table);
        w.CheckBoxSaveRequested->setChecked(true);
        w.UpDownArrowsSelectDataRow_Down();
        const std::vector<Model::Row> rowsBefore = m.rows();
        const QString problem = QString::fromUtf8(c.message);
        {
            ModalDriver driver;
            QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
            // The window itself is seen again once the message is gone (it is modal).
            QStringList messages = driver.seen;
            messages.removeAll(w.windowTitle());
            EXPECT_EQ(messages, QStringList{problem}) << c.what;
        }
        // The window is open with what was entered; the record is as it was.
        EXPECT_TRUE(w.isVisible()) << c.what;
        EXPECT_TRUE(w.Cancelled) << c.what;
        EXPECT_EQ(w.result(), QDialog::Rejected) << c.what;
        EXPECT_EQ(w.TextFieldTableName->text(), table) << c.what;
        EXPECT_TRUE(w.CheckBoxSaveRequested->isChecked()) << c.what;
        EXPECT_EQ(w.FileLinesSampleRow, 1) << c.what;
        ASSERT_EQ(m.rows().size(), rowsBefore.size()) << c.what;
        for (size_t i = 0; i < rowsBefore.size(); ++i) {
            EXPECT_EQ(m.rows()[i].name, rowsBefore[i].name) << c.what;
            EXPECT_EQ(m.rows()[i].include, rowsBefore[i].include) << c.what;
            EXPECT_EQ(m.rows()[i].start, rowsBefore[i].start) << c.what;
            EXPECT_EQ(m.rows()[i].length, rowsBefore[i].length) << c.what;
        }
        EXPECT_TRUE(r.HeadersCured.isEmpty()) << c.what;
        EXPECT_TRUE(r.HeadersInclude.isEmpty()) << c.what;
        EXPECT_TRUE(r.IsFixedDefineFieldsStarts.isEmpty()) << c.what;
        EXPECT_TRUE(r.IsFixedDefineFieldsLengths.isEmpty()) << c.what;
        EXPECT_TRUE(r.TableNameChosen.isEmpty()) << c.what;
        EXPECT_FALSE(r.SaveRequested) << c.what;

        // Put right, the same window accepts.
        m.setData(m.index(0, Model::ColField), QStringLiteral("id"));
        m.setData(m.index(0, Model::ColInclude), Qt::Checked, Qt::CheckStateRole);
        w.TextFieldTableName->setText(QStringLiteral("edge"));
        QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
        EXPECT_FALSE(w.Cancelled) << c.what;
        EXPECT_EQ(r.HeadersCured, QStringList{QStringLiteral("id")}) << c.what;
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("edge")) << c.what;
        EXPECT_TRUE(r.SaveRequested) << c.what;
    }
}

TEST_F(ImportFixedWidthTest, ReturnOrKeypadEnterPressesAFocusedButtonAndStartsNoLoadElsewhere) {
    for (const EnterKey& k : kEnterKeys) {
        SCOPED_TRACE(k.name);
        ClassDataFile r = fixedRecord(QStringLiteral("edge.txt"), {"0001 Ann   Oslo", "0002 Bob   Rome"});
        WindowImportFixedWidth w(r, false, folder());
        showWindow(w);
        w.activateWindow();
        // A field that Accept would take as it is.
        w.ListboxFieldsModel->addMarkedField(0, 4);
        const QString marking = w.TextAreaTabEditor->toPlainText();

        // A click on the marking line leaves a caret and no selection; the key, with or without
        // the keypad's flag, does nothing.
        QTextEdit* line = w.TextAreaTabEditor;
        line->setFocus();
        QTextCursor caret = line->textCursor();
        caret.setPosition(6);
        line->setTextCursor(caret);
        QTest::keyClick(line, k.key);
        QTest::keyClick(line, k.key, Qt::KeypadModifier);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.Cancelled);
        EXPECT_EQ(w.ListboxFieldsModel->rowCount(), 1);
        EXPECT_EQ(line->textCursor().position(), 6);
        EXPECT_EQ(line->toPlainText(), marking);

        // Nor in the table name or the field list.
        for (QWidget* place : {static_cast<QWidget*>(w.TextFieldTableName), static_cast<QWidget*>(w.ListboxFields)}) {
            place->setFocus();
            QTest::keyClick(place, k.key, k.modifiers);
            EXPECT_TRUE(w.isVisible()) << place->metaObject()->className();
            EXPECT_TRUE(w.Cancelled) << place->metaObject()->className();
        }
        EXPECT_TRUE(r.HeadersCured.isEmpty());
        EXPECT_TRUE(r.TableNameChosen.isEmpty());

        // On a focused button it presses that button: the template import asks for its file,
        // and nothing else happens.
        {
            ModalDriver driver;
            driver.then(ModalDriver::cancel());
            w.PushButtonTemplateImport->setFocus();
            ASSERT_EQ(w.focusWidget(), w.PushButtonTemplateImport);
            QTest::keyClick(w.PushButtonTemplateImport, k.key, k.modifiers);
            EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Select file with Fixed Width layout")});
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(w.Cancelled);
        }
        w.activateWindow();
        w.PushButtonAccept->setFocus();
        ASSERT_EQ(w.focusWidget(), w.PushButtonAccept);
        QTest::keyClick(w.PushButtonAccept, k.key, k.modifiers);
        EXPECT_FALSE(w.Cancelled);
        EXPECT_EQ(r.HeadersCured, QStringList{QStringLiteral("FieldAt1")});
        EXPECT_EQ(r.TableNameChosen, QStringLiteral("edge"));
    }
}

TEST_F(ImportFixedWidthTest, RememberIsShownOnlyWhenOffered) {
    for (bool offered : {true, false}) {
        ClassDataFile r = fixedRecord(QStringLiteral("r.txt"), {"abc"});
        WindowImportFixedWidth w(r, offered, folder());
        showWindow(w);
        w.ListboxFieldsModel->addMarkedField(0, 3);
        EXPECT_EQ(w.CheckBoxSaveRequested->isVisible(), offered);
        EXPECT_FALSE(w.CheckBoxSaveRequested->isChecked());
        EXPECT_EQ(w.CheckBoxSaveRequested->text(), QStringLiteral("Remember"));
        w.CheckBoxSaveRequested->setChecked(true);
        w.PushButtonAccept->click();
        EXPECT_FALSE(w.Cancelled);
        EXPECT_EQ(r.SaveRequested, offered);
    }
}

TEST_F(ImportFixedWidthTest, ClosingWithoutAcceptLeavesTheRecordAsItWas) {
    ClassDataFile r = fixedRecord(QStringLiteral("x.txt"), {"0001 Ann   Oslo", "0002 Bob   Rome"});
    const ClassDataFile before = r;
    WindowImportFixedWidth w(r, true, folder());
    showWindow(w);
    w.ListboxFieldsModel->addMarkedField(0, 4);
    w.TextFieldTableName->setText(QStringLiteral("changed"));
    w.CheckBoxSaveRequested->setChecked(true);
    w.UpDownArrowsSelectDataRow_Down();
    w.close();
    EXPECT_TRUE(w.Cancelled);
    EXPECT_TRUE(r.HeadersCured.isEmpty());
    EXPECT_TRUE(r.HeadersInclude.isEmpty());
    EXPECT_TRUE(r.IsFixedDefineFieldsStarts.isEmpty());
    EXPECT_TRUE(r.IsFixedDefineFieldsLengths.isEmpty());
    EXPECT_EQ(r.TableNameChosen, before.TableNameChosen);
    EXPECT_EQ(r.SaveRequested, before.SaveRequested);
    EXPECT_EQ(r.FileLines, before.FileLines);
}

TEST_F(ImportFixedWidthTest, WindowHasItsTitleSizeAndControls) {
    ClassDataFile r = fixedRecord(QStringLiteral("w.txt"), {"abc"});
    QWidget parent;
    WindowImportFixedWidth w(r, true, folder(), &parent);
    showWindow(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Import Fixed Width File"));
    EXPECT_EQ(w.size(), QSize(1208, 730));
    EXPECT_TRUE(w.TextAreaRawFile->isReadOnly());
    EXPECT_TRUE(w.TextAreaTabEditor->isReadOnly());
    // No default button: Return typed in the window never presses Accept on its own.
    for (QPushButton* b : w.findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    EXPECT_EQ(w.GroupBoxImportFields->title(), QStringLiteral("Import Fields"));
    EXPECT_EQ(w.PushButtonTemplateCreate->text(), QStringLiteral("Template"));
    EXPECT_EQ(w.PushButtonTemplateImport->text(), QStringLiteral("Import"));
    EXPECT_EQ(w.PushButtonRefresh->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(w.ButtonHelp->text(), QStringLiteral("Help"));
    EXPECT_EQ(w.LabelTableName->text(), QStringLiteral("Table Name"));
    EXPECT_EQ(w.ListboxFields->selectionMode(), QAbstractItemView::SingleSelection);
    // Top to bottom: raw lines, marking line, then settings on the left of the field list.
    EXPECT_LT(w.TextAreaRawFile->geometry().bottom(), w.TextAreaTabEditor->geometry().top());
    EXPECT_LT(w.TextAreaTabEditor->geometry().bottom(), w.ListboxFields->geometry().top());
    EXPECT_LT(w.TextFieldTableName->mapTo(&w, QPoint(w.TextFieldTableName->width(), 0)).x(),
              w.ListboxFields->geometry().left());
    // The field list grows with the window; the columns share its width.
    const int listWidth = w.ListboxFields->width();
    w.resize(1408, 830);
    (void)QTest::qWaitFor([&] { return w.ListboxFields->width() == listWidth + 200; }, 60'000);
    EXPECT_EQ(w.ListboxFields->width(), listWidth + 200);
    const int viewport = w.ListboxFields->viewport()->width();
    EXPECT_EQ(w.ListboxFields->columnWidth(Model::ColField), viewport * 30 / 100);
    EXPECT_GE(w.ListboxFields->columnWidth(Model::ColData), viewport * 40 / 100 - 2);
    // Every heading fits its column, and the columns fill the list without a sideways scroll.
    const QFontMetrics metrics(w.ListboxFields->horizontalHeader()->font());
    int total = 0;
    for (int c = 0; c < Model::ColId; ++c) {
        const QString heading = w.ListboxFieldsModel->headerData(c, Qt::Horizontal).toString();
        EXPECT_GT(w.ListboxFields->columnWidth(c), metrics.horizontalAdvance(heading)) << c;
        total += w.ListboxFields->columnWidth(c);
    }
    EXPECT_EQ(total, viewport);
}

TEST_F(ImportFixedWidthTest, ModalRunOverItsParentReturnsAcceptedChoicesOrCancelled) {
    QWidget parent;
    parent.show();
    for (bool accept : {true, false}) {
        ClassDataFile r = fixedRecord(QStringLiteral("run.txt"), {"0001 Ann", "0002 Bob"});
        WindowImportFixedWidth w(r, false, folder(), &parent);
        ModalDriver driver;
        driver.then([&](QWidget* shown) {
            EXPECT_EQ(shown, &w);
            // Modal over its parent only, so that its help window can be used beside it.
            EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
            if (!accept) {
                QTest::keyClick(shown, Qt::Key_Escape);
                return;
            }
            w.TextAreaTabEditor->setFocus();
            select(w, 5, 3);
            QTest::keyClick(w.TextAreaTabEditor, Qt::Key_N);
            QTest::mouseClick(w.PushButtonAccept, Qt::LeftButton);
        });
        w.exec();
        EXPECT_EQ(w.Cancelled, !accept);
        EXPECT_EQ(r.HeadersCured, accept ? QStringList{QStringLiteral("FieldAt6")} : QStringList());
        EXPECT_EQ(r.TableNameChosen, accept ? QStringLiteral("run") : QString());
    }
}

// ---------------------------------------------------------------------------------------------
// Layout templates

// The sample layout template, byte for byte.
const QByteArray kSampleTemplate =
    "FieldName,FieldStart,FieldLength\r\n"
    "LastName,1,50\r\n"
    "FirstName,51,30\r\n"
    "MiddleName,81,30\r\n";

TEST_F(ImportFixedWidthTest, TemplateWritesTheSampleAndOpensIt) {
    ClassDataFile r = fixedRecord(QStringLiteral("t.txt"), {"abc"});
    WindowImportFixedWidth w(r, false, documents());
    showWindow(w);
    const QString target = QDir(documents()).filePath(QStringLiteral("layout.csv"));

    // Cancelled: nothing written, nothing opened.
    {
        ModalDriver driver;
        driver.then(ModalDriver::cancel());
        w.PushButtonTemplateCreate->click();
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Save Template")});
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(urls.opened.isEmpty());

    // Proposed in the given folder under "FixedWidthSampleFormat", with the CSV type.
    QString proposed;
    {
        ModalDriver driver;
        driver.then([&](QWidget* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            ASSERT_TRUE(fd);
            proposed = fd->directory().absolutePath() + QLatin1Char('|') +
                       fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text() + QLatin1Char('|') +
                       fd->nameFilters().join(QLatin1Char(';'));
            ModalDriver::chooseIn(fd, target);
            static_cast<QDialog*>(fd)->accept();
        });
        w.PushButtonTemplateCreate->click();
    }
    EXPECT_EQ(proposed, QDir(documents()).absolutePath() + QStringLiteral("|FixedWidthSampleFormat|CSV (*.csv)"));
    EXPECT_EQ(readBytes(target), kSampleTemplate);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl::fromLocalFile(target)});

    // Over an existing file (after the dialog's question): exactly the sample again.
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, 'z'));
    }
    {
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(target));
        driver.then(ModalDriver::clickButton(QStringLiteral("&Yes")));
        w.PushButtonTemplateCreate->click();
    }
    EXPECT_EQ(readBytes(target), kSampleTemplate);
    EXPECT_EQ(urls.opened.size(), 2);
    // The template buttons leave the field list and the record alone.
    EXPECT_EQ(w.ListboxFieldsModel->rowCount(), 0);
    EXPECT_TRUE(r.HeadersCured.isEmpty());
}

TEST_F(ImportFixedWidthTest, AFailedTemplateWriteIsReportedAndNothingIsOpened) {
    ClassDataFile r = fixedRecord(QStringLiteral("t.txt"), {"abc"});
    WindowImportFixedWidth w(r, false, documents());
    showWindow(w);
    // The name chosen is a link into a folder that does not exist: the file cannot be made.
    const QString target = QDir(documents()).filePath(QStringLiteral("layout.csv"));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("gone/layout.csv")), target));
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(target));
    w.PushButtonTemplateCreate->click();
    ASSERT_EQ(driver.seen.size(), 2);
    EXPECT_TRUE(driver.seen[1].startsWith(QStringLiteral("The template could not be written: ") + target))
        << driver.seen[1].toStdString();
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ImportFixedWidthTest, ImportAddsTheTemplatesFieldsOrReportsWhyNot) {
    ClassDataFile r = fixedRecord(QStringLiteral("i.txt"), {"Smith     John      Q         "});
    WindowImportFixedWidth w(r, false, documents());
    showWindow(w);
    w.ListboxFieldsModel->addMarkedField(25, 5);  // FieldAt26 was there before
    const QString good = writeFile(QStringLiteral("good.csv"),
                                   "fieldname,fieldstart,fieldlength\r\nLastName,1,10\r\n\r\nFirstName,11,10,x\r\n");
    const QString shortLine = writeFile(QStringLiteral("short.csv"), "FieldName,FieldStart,FieldLength\nMiddle,21\n");
    const QString noHeader = writeFile(QStringLiteral("noheader.csv"), "LastName,1,10\n");

    const struct {
        QString file;
        QString message;
    } refused[] = {
        {shortLine, QStringLiteral("Line 2 of the template needs a name, a start and a length: Middle,21")},
        {noHeader, QStringLiteral("Missing header row: FieldName,FieldStart,FieldLength")},
    };
    for (const auto& c : refused) {
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(c.file));
        w.PushButtonTemplateImport->click();
        EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("Select file with Fixed Width layout"), c.message}));
        EXPECT_EQ(w.ListboxFieldsModel->rowCount(), 1);
    }
    {
        ModalDriver driver;
        driver.then(ModalDriver::cancel());
        w.PushButtonTemplateImport->click();
        EXPECT_EQ(w.ListboxFieldsModel->rowCount(), 1);
    }
    {
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(good));
        w.PushButtonTemplateImport->click();
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Select file with Fixed Width layout")});
    }
    const Model& m = *w.ListboxFieldsModel;
    EXPECT_EQ(column(m, Model::ColField), QStringList({"LastName", "FirstName", "FieldAt26"}));
    EXPECT_EQ(column(m, Model::ColData), QStringList({"Smith", "John", ""}));
    EXPECT_EQ(column(m, Model::ColId), QStringList({"000001", "000011", "000026"}));
    // The marking area is recoloured only by Refresh.
    EXPECT_FALSE(lookAt(w, 0).underlined);
}

// ---------------------------------------------------------------------------------------------
// Help

// The text the help window shows, word for word.
const QString kFixedWidthHelp = QStringLiteral(
    "Import Fixed Width file.\n"
    "\n"
    "Highlight a data field in the middle sample area.  Be sure to include trailing spaces (shown as dots).  "
    "Press any key and the are added to the list box.\n"
    "\n"
    "You can edit the name.\n"
    "\n"
    "You can edit the Starts At and Length parameters, if needed.\n"
    "\n"
    "Press Accept when satisfied.");

TEST_F(ImportFixedWidthTest, HelpIsOneSharedWindowThatOutlivesTheImportWindow) {
    QPointer<WindowImportFixedWidthHelp> help;
    {
        ClassDataFile r = fixedRecord(QStringLiteral("h.txt"), {"abc"});
        WindowImportFixedWidth w(r, false, folder());
        showWindow(w);
        w.ButtonHelp->click();
        w.ButtonHelp->click();
        EXPECT_EQ(helpWindows(), 1);
        help = openHelp();
        ASSERT_TRUE(help);
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Help"));
        EXPECT_EQ(help->size(), QSize(968, 700));
        EXPECT_EQ(help->TextAreaHelp->toPlainText(), kFixedWidthHelp);
        EXPECT_EQ(help->parentWidget(), nullptr);
    }
    // The import window is gone; the help window is still open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());

    // Typed text stays while the window is open and is gone once it was closed.
    help->TextAreaHelp->setPlainText(QStringLiteral("my notes"));
    EXPECT_EQ(WindowImportFixedWidthHelp::showShared(), help.data());
    EXPECT_EQ(help->TextAreaHelp->toPlainText(), QStringLiteral("my notes"));
    // Resizing leaves the text where it is, at its size.
    help->resize(500, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->size() == QSize(500, 300); }, 60'000));
    EXPECT_EQ(help->TextAreaHelp->geometry(), QRect(20, 20, 928, 660));
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(help.isNull());
    WindowImportFixedWidthHelp* again = WindowImportFixedWidthHelp::showShared();
    EXPECT_EQ(again->TextAreaHelp->toPlainText(), kFixedWidthHelp);
}

// ---------------------------------------------------------------------------------------------
// Names and values from other programs

// A fixed-width file whose field holds a tag, an entity, an image tag naming a FIFO or 2 MB, and
// a layout template that names the field so: the raw area shows a long line by its length and
// beginning, the field list's cells show the name and the value as they stand, a long one by its
// beginning and length; the name's editor closed unchanged leaves the whole name, and the load
// stores both whole.
TEST_F(ImportFixedWidthTest, NamesAndValuesFromOtherProgramsAreShownPlainAndBoundedAndLoadedWhole) {
    using namespace ImportShown;
    ScriptHost host;
    Session loading(&host);
    startedWithRoot(loading);
    const QString fifoPath = tmp.filePath(QStringLiteral("fifo"));
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& text : texts(fifoPath)) {
        SCOPED_TRACE(traced(text));
        const QStringList lines{QStringLiteral("1") + text, QStringLiteral("2") + QString(text.size(), QLatin1Char('p'))};
        const QString path = writeFile(QStringLiteral("fixed.txt"), (lines.join(QLatin1Char('\n')) + "\n").toUtf8());
        // The template names the field in the quoted form, as the column list's Strict rule does.
        const QString name = QLatin1Char('\'') + text + QLatin1Char('\'');
        const QString layout = writeFile(QStringLiteral("layout.csv"),
                                         (QStringLiteral("FieldName,FieldStart,FieldLength\nid,1,1\n") + name +
                                          QStringLiteral(",2,") + QString::number(text.size()) + "\n")
                                             .toUtf8());

        host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
            EXPECT_EQ(kind, ImportWindowKind::FixedWidth);
            WindowImportFixedWidth w(r, false, documents());
            w.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 60'000));
            const QStringList raw = w.TextAreaRawFile->toPlainText().split(QLatin1Char('\n'));
            EXPECT_EQ(raw.size(), 2);
            for (int i = 0; i < 2; ++i) EXPECT_PRED_FORMAT2(SameText, asShown(lines[i]), raw.value(i));
            {
                ModalDriver driver;
                driver.then(ModalDriver::chooseFile(layout));
                w.PushButtonTemplateImport->click();
            }

            const Model& m = *w.ListboxFieldsModel;
            EXPECT_EQ(m.rowCount(), 2);
            if (m.rowCount() != 2) return true;
            const QModelIndex nameCell = m.index(1, Model::ColField);
            EXPECT_PRED_FORMAT2(SameText, name, m.rows().at(1).name);
            EXPECT_PRED_FORMAT2(SameText, asShown(name), cell(w.ListboxFields, nameCell));
            EXPECT_PRED_FORMAT2(SameText, asShown(text), cell(w.ListboxFields, m.index(1, Model::ColData)));

            // The name's editor shows the name as the cell does; left as it was, it changes nothing.
            expectEditorLeavesNameWhole(w.ListboxFields, nameCell, name, [&m] { return m.rows().at(1).name; });

            w.PushButtonAccept_Action();
            return w.Cancelled;
        };
        ModuleFileProcess::ProcessDroppedFile(loading, path);

        expectLoadedWhole(*loading.MyDataBase, QStringLiteral("fixed"), text, text.size() > 10000, text);
    }
}
