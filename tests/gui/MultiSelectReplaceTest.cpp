/*
 * Tests of the column-picking dialog and the replace dialog: each test fills a working database
 * with makeWorkingDatabase, builds a dialog from QualifiedColumnNames of it, works the dialog
 * through its buttons or its _Action methods, and checks Cancelled, ReturnSelections, Replaced or
 * the editor's text. ReplaceDialogTest owns the query editor and sets its selection with select()
 * before the dialog is made. A ModalDriver is alive only where a message box may come up, so that
 * the box is recorded and answered instead of blocking the click.
 */
#include "dialogs/WindowMultiSelect.h"
#include "dialogs/WindowReplaceDialog.h"
#include "engine/SqlInfo.h"
#include "ui/EditorText.h"

#include "EditorTestSupport.h"
#include "ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace editortest;

namespace {

using MultiSelectTest = EngineTest;

// Reads the rows in the order the list shows them, so a comparison also checks their order,
// dragged or not.
QStringList rowsOf(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

// Only ever checks rows: a name not in the list is ignored and a row already checked stays
// checked.
void tick(WindowMultiSelect& w, const QStringList& names) {
    for (int i = 0; i < w.ListboxMultiSelect->count(); ++i)
        if (names.contains(w.ListboxMultiSelect->item(i)->text())) w.ListboxMultiSelect->item(i)->setCheckState(Qt::Checked);
}

TEST_F(MultiSelectTest, ListsEveryColumnUntickedAsTheDatabaseNamesIt) {
    // The second table's name has a space and its column has quotes, and the test expects both
    // listed as they are, qualified by their table, tables in the order given.
    makeWorkingDatabase(session, {{"orders", {"id", "amount"}}, {"my table", {"it's \"odd\"", "id"}}});
    WindowMultiSelect w(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    EXPECT_EQ(w.windowTitle(), "MultiSelect");
    EXPECT_EQ(rowsOf(w.ListboxMultiSelect),
              (QStringList{"orders.id", "orders.amount", "my table.it's \"odd\"", "my table.id"}));
    for (int i = 0; i < w.ListboxMultiSelect->count(); ++i)
        EXPECT_EQ(w.ListboxMultiSelect->item(i)->checkState(), Qt::Unchecked);
    // Before any button, Cancelled is true and ReturnSelections is empty; these are the values a
    // window closed any other way keeps.
    EXPECT_EQ(w.ListboxMultiSelect->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_TRUE(w.Cancelled);
    EXPECT_EQ(w.ReturnSelections, "");
}

TEST_F(MultiSelectTest, ButtonTexts) {
    makeWorkingDatabase(session, {{"a", {"x", "y", "z"}}});
    struct Case {
        QStringList ticked;
        QString asString;
        QString asList;
    };
    // The string form joins with ", "; the list form puts four spaces before the first name and "
    // , " before each further one, every line ending in a newline. For {"a.x", "a.y"} that is "
    // a.x\n  , a.y\n", and with nothing ticked still "    \n".
    const Case cases[] = {
        {{}, "", "    \n"},
        {{"a.y"}, "a.y", "    a.y\n"},
        {{"a.x", "a.y"}, "a.x, a.y", "    a.x\n  , a.y\n"},
        {{"a.z", "a.x"}, "a.x, a.z", "    a.x\n  , a.z\n"},  // list order, not ticking order
    };
    // A fresh dialog for each form, so that the ticks and result of one button do not carry into
    // the other.
    for (const Case& c : cases) {
        WindowMultiSelect s(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
        tick(s, c.ticked);
        QTest::mouseClick(s.PushButtonStringClose, Qt::LeftButton);
        EXPECT_FALSE(s.Cancelled);
        EXPECT_EQ(s.ReturnSelections, c.asString);

        WindowMultiSelect l(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
        tick(l, c.ticked);
        QTest::mouseClick(l.PushButtonListClose, Qt::LeftButton);
        EXPECT_FALSE(l.Cancelled);
        EXPECT_EQ(l.ReturnSelections, c.asList);
    }
}

TEST_F(MultiSelectTest, DraggedOrderIsTheReturnedOrder) {
    makeWorkingDatabase(session, {{"a", {"x", "y"}}, {"b", {"z"}}});
    WindowMultiSelect w(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    tick(w, {"a.x", "b.z"});
    // The user drags b.z to the top.
    QListWidgetItem* moved = w.ListboxMultiSelect->takeItem(2);
    w.ListboxMultiSelect->insertItem(0, moved);
    w.PushButtonStringClose_Action();
    EXPECT_EQ(w.ReturnSelections, "b.z, a.x");
}

TEST_F(MultiSelectTest, HighlightedButUntickedRowsAreNotReturned) {
    makeWorkingDatabase(session, {{"a", {"x", "y"}}});
    WindowMultiSelect w(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    // Row 0 (a.x) is highlighted but unchecked, row 1 checked: only the check state decides what
    // is returned.
    w.ListboxMultiSelect->setCurrentRow(0);
    w.ListboxMultiSelect->item(1)->setCheckState(Qt::Checked);
    w.PushButtonListClose_Action();
    EXPECT_EQ(w.ReturnSelections, "    a.y\n");
}

TEST_F(MultiSelectTest, ClosedAnotherWayStaysCancelled) {
    makeWorkingDatabase(session, {{"a", {"x"}}});
    WindowMultiSelect w(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    w.show();
    tick(w, {"a.x"});
    // Closed without either button after ticking, the dialog keeps its defaults.
    w.close();
    EXPECT_TRUE(w.Cancelled);
    EXPECT_EQ(w.ReturnSelections, "");
}

TEST_F(MultiSelectTest, NoTablesOrNoDatabaseGiveAnEmptyList) {
    // With no database at all, QualifiedColumnNames still gives a list, an empty one.
    session.MyDataBase.reset();
    WindowMultiSelect none(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    EXPECT_EQ(none.ListboxMultiSelect->count(), 0);
    makeWorkingDatabase(session, {});
    WindowMultiSelect empty(ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    EXPECT_EQ(empty.ListboxMultiSelect->count(), 0);
    empty.PushButtonStringClose_Action();
    EXPECT_FALSE(empty.Cancelled);
    EXPECT_EQ(empty.ReturnSelections, "");
}

class ReplaceDialogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        makeWorkingDatabase(session, {{"t", {"c", "d"}}, {"u", {"e"}}});
    }
    // Sets the anchor first and moves the position with KeepAnchor, so position below anchor
    // selects backwards and equal values only place the caret.
    void select(int anchor, int position) {
        QTextCursor cur(editor.document());
        cur.setPosition(anchor);
        cur.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cur);
    }
    QPlainTextEdit editor;
};

TEST_F(ReplaceDialogTest, ShowsTheSelectionAndEveryColumn) {
    WindowReplaceDialog d("amount", &editor, ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    EXPECT_EQ(d.windowTitle(), "Replace");
    EXPECT_EQ(d.SelectedText, "amount");
    EXPECT_EQ(d.SearchFieldFind->text(), "amount");
    QStringList entries;
    for (int i = 0; i < d.ComboBoxReplace->count(); ++i) entries << d.ComboBoxReplace->itemText(i);
    EXPECT_EQ(entries, (QStringList{"t.c", "t.d", "u.e"}));
    EXPECT_EQ(d.ComboBoxReplace->currentText(), "");
    EXPECT_FALSE(d.CheckBoxWrapForEmbed->isChecked());
}

TEST_F(ReplaceDialogTest, PlainAndWrappedForms) {
    struct Case {
        QString name;  // chosen or typed
        bool wrap;
        QString after;
    };
    const Case cases[] = {
        {"t.c", false, "SELECT t.c FROM t"},
        {"t.c", true, "SELECT ' || t.c || ' FROM t"},
        {"typed.name", false, "SELECT typed.name FROM t"},  // not in the list: inserted as typed
    };
    for (const Case& c : cases) {
        editor.setPlainText("SELECT x FROM t");
        // Positions 7 to 8 hold the "x" of "SELECT x FROM t".
        select(7, 8);
        WindowReplaceDialog d("x", &editor, ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
        d.ComboBoxReplace->setEditText(c.name);
        d.CheckBoxWrapForEmbed->setChecked(c.wrap);
        QTest::mouseClick(d.PushButtonReplace, Qt::LeftButton);
        EXPECT_EQ(editor.toPlainText(), c.after) << c.name.toStdString();
        EXPECT_TRUE(d.Replaced);
    }
}

TEST_F(ReplaceDialogTest, EmptySearchFieldOrNameDoesNothing) {
    editor.setPlainText("SELECT x FROM t");
    select(7, 8);
    WindowReplaceDialog d("", &editor, ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    d.show();
    // Index 0 is "t.c", but with the search field empty the replace does nothing and the dialog
    // stays up.
    d.ComboBoxReplace->setCurrentIndex(0);
    QTest::mouseClick(d.PushButtonReplace, Qt::LeftButton);
    EXPECT_EQ(editor.toPlainText(), "SELECT x FROM t");
    EXPECT_TRUE(d.isVisible());

    // Anything typed in the search field lets it go on; an empty name still stops it.
    QTest::keyClicks(d.SearchFieldFind, "?");
    d.ComboBoxReplace->setEditText("");
    QTest::mouseClick(d.PushButtonReplace, Qt::LeftButton);
    EXPECT_EQ(editor.toPlainText(), "SELECT x FROM t");
    EXPECT_TRUE(d.isVisible());

    // Index 2 is "u.e"; search field and name both filled, the replace goes through and the dialog
    // hides.
    d.ComboBoxReplace->setCurrentIndex(2);
    QTest::mouseClick(d.PushButtonReplace, Qt::LeftButton);
    EXPECT_EQ(editor.toPlainText(), "SELECT u.e FROM t");
    EXPECT_FALSE(d.isVisible());
}

// A name that would make a line longer than the query editor takes (a column name of megabytes
// another tool gave) is refused as a paste is: the editor stays as it was, the dialog stays open,
// and the box says which line and how long. A name that fits goes in whole, a long run with no
// place to break the line too.
TEST_F(ReplaceDialogTest, ANameThatWouldMakeARunTooLongIsRefusedWithTheReason) {
    // "SELECT " and " FROM t" stand beside it on its line.
    const QString fits = "c" + QString(kLongestEditorLineToLayOut - 15, 'x');
    const QString tooLong = fits + "y";
    const struct {
        QString name;
        bool goesIn;
    } cases[] = {{"c" + QString(50000, 'x'), true}, {fits, true}, {tooLong, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        editor.setPlainText("SELECT x FROM t\nWHERE 1");
        select(7, 8);
        WindowReplaceDialog d("x", &editor, {c.name});
        d.show();
        d.ComboBoxReplace->setCurrentIndex(0);
        // Made before the click, with no steps queued, so a refusal box is recorded in seen and
        // answered by the driver's fallback, and the click returns.
        ModalDriver driver;
        QTest::mouseClick(d.PushButtonReplace, Qt::LeftButton);
        if (c.goesIn) {
            EXPECT_EQ(editor.toPlainText(), "SELECT " + c.name + " FROM t\nWHERE 1");
            EXPECT_TRUE(driver.seen.isEmpty());
            EXPECT_FALSE(d.isVisible());
        } else {
            EXPECT_EQ(editor.toPlainText(), "SELECT x FROM t\nWHERE 1");
            EXPECT_EQ(driver.seen, QStringList{"Can't insert: line 1 would hold 1,000,001 characters, and the query "
                                               "editor takes lines of at most 1,000,000 characters"});
            EXPECT_TRUE(d.isVisible());
            EXPECT_FALSE(d.Replaced);
        }
    }
}

TEST_F(ReplaceDialogTest, NothingSelectedInsertsAtTheCaret) {
    editor.setPlainText("SELECT  FROM t");
    select(7, 7);
    WindowReplaceDialog d("x", &editor, ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    d.ComboBoxReplace->setEditText("t.d");
    d.PushButtonReplace_Action();
    EXPECT_EQ(editor.toPlainText(), "SELECT t.d FROM t");
    // The caret ends after the inserted name: 7 + 3 = 10.
    EXPECT_EQ(editor.textCursor().position(), 10);
}

TEST_F(ReplaceDialogTest, EditMenuDialogReplacesTheSelectionOfTheMomentOfReplace) {
    editor.setPlainText("SELECT x\nFROM y");
    // Positions 7 to 9 span "x" and the line end after it.
    select(7, 9);  // "x" and its line end
    QPointer<WindowReplaceDialog> d = WindowReplaceDialog::ShowFromEditMenu(&editor, ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()), nullptr);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isModal());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->SearchFieldFind->text(), "x");
    // After ShowFromEditMenu the search field and the editor's selection both hold "x" alone,
    // without the line end.
    EXPECT_EQ(editor.textCursor().selectedText(), "x");

    // The user selects something else meanwhile.
    select(14, 15);
    // The selection is now 14 to 15, the "y" of "FROM y"; the replace acts on that, not on the
    // selection of the moment the dialog opened.
    d->ComboBoxReplace->setEditText("u.e");
    d->PushButtonReplace_Action();
    EXPECT_EQ(editor.toPlainText(), "SELECT x\nFROM u.e");
    // No event loop runs here, so pending deferred deletions are delivered by hand before checking
    // that the dialog is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());  // closed and gone
}

TEST_F(ReplaceDialogTest, ClosingWithoutReplaceChangesNothing) {
    editor.setPlainText("SELECT x FROM t");
    select(7, 8);
    WindowReplaceDialog d("x", &editor, ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    d.show();
    d.ComboBoxReplace->setEditText("t.c");
    // Closed with a name entered but without Replace, the editor is untouched and Replaced stays
    // false.
    d.close();
    EXPECT_EQ(editor.toPlainText(), "SELECT x FROM t");
    EXPECT_FALSE(d.Replaced);
}

TEST_F(ReplaceDialogTest, NoDatabaseLeavesTheListEmptyAndTypingStillWorks) {
    // With no database the list is empty, yet a typed name still replaces the whole selected "x".
    session.MyDataBase.reset();
    editor.setPlainText("x");
    select(0, 1);
    WindowReplaceDialog d("x", &editor, ModuleCommon::QualifiedColumnNames(session.MyDataBase.get()));
    EXPECT_EQ(d.ComboBoxReplace->count(), 0);
    d.ComboBoxReplace->setEditText("a.b");
    d.PushButtonReplace_Action();
    EXPECT_EQ(editor.toPlainText(), "a.b");
}

}  // namespace
