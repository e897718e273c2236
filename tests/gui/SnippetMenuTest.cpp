/*
 * Builds the query editor's SQL context menu from the session's working database, its known tables
 * and its stored snippets, and checks both what it shows and what each item does. describeMenu
 * flattens a menu into captions, with "-" for a separator, a trailing ">" on an item that opens a
 * submenu and a two-space indent for that submenu's items. choose builds a fresh menu, finds an
 * action by caption and passes it to dispatch, whose Outcome says whether the selection is
 * replaced and with what text. Stored snippets live in the session, so the fixture empties them
 * around every test.
 */
#include "workbench/SQLPickerContextMenu.h"
#include "workbench/QueryTextArea.h"

#include "EditorTestSupport.h"
#include "engine/SqlInfo.h"

#include <QClipboard>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace editortest;
using Outcome = SQLPickerContextMenu::Outcome;

namespace {

class SnippetMenuTest : public EngineTest {
protected:
    // Emptied first so that snippets left in the session do not add a Recall Item submenu and
    // shift the expected captions.
    void SetUp() override {
        EngineTest::SetUp();
        session.SavedSQLPicker.clear();
    }
    // Emptied again so that snippets stored here do not reach later tests.
    void TearDown() override {
        session.SavedSQLPicker.clear();
        EngineTest::TearDown();
    }
    // Builds a menu, chooses the item shown with the caption and carries it out.
    Outcome choose(const QString& caption, const QString& selection, bool shift = false) {
        // A new menu on each call, so a snippet stored by an earlier choose already shows up as an
        // item.
        SQLPickerContextMenu picker(session);
        QAction* action = findAction(&picker.menu(), caption);
        EXPECT_NE(action, nullptr) << caption.toStdString();
        // When no item has the caption, the failure is already recorded; the caller's checks then
        // run against a value-initialized Outcome.
        if (!action) return {};
        return picker.dispatch(action, selection, shift, &editor);
    }

    // The editor handed to every dispatch; no test here reads its text.
    QPlainTextEdit editor;
};

// Finds the Recall Item action that has a submenu; with no stored snippet the item has none and
// this gives nullptr.
QMenu* recallMenu(SQLPickerContextMenu& picker) {
    for (QAction* a : picker.menu().actions())
        if (a->menu() && a->text() == "Recall Item") return a->menu();
    return nullptr;
}

// The last items of every menu, after the table, snippet and statement groups.
const QStringList kTail{"-", "Escape Single Quotes", "/* Comment Select Text */", "/* DECLARE Constant = Value */",
                        "UPPERCASE", "lowercase", "Title Case"};

// With no tables, the column and table groups are empty, which leaves two separators next to each
// other twice, and Recall Item has no submenu.
TEST_F(SnippetMenuTest, ItemsOfADatabaseWithoutTables) {
    makeWorkingDatabase(session, {});
    SQLPickerContextMenu picker(session);
    const QStringList expected = QStringList{"Cut", "Copy", "Paste", "-", "Replace", "-", "MultiSelect", "-", "-",
                                             "Store Item", "Recall Item", "-"} +
                                 kTail;
    EXPECT_EQ(describeMenu(&picker.menu()), expected);
}

// Each table gets a submenu of its qualified columns, then a plain item, then a SELECT with the
// name in double quotes; every group keeps the tables in the same order.
TEST_F(SnippetMenuTest, ItemsOfTwoTables) {
    makeWorkingDatabase(session, {{"t1", {"a", "b"}}, {"t2", {"c"}}});
    SQLPickerContextMenu picker(session);
    const QStringList expected = QStringList{"Cut",
                                             "Copy",
                                             "Paste",
                                             "-",
                                             "Replace",
                                             "-",
                                             "t1>",
                                             "  t1.a",
                                             "  t1.b",
                                             "t2>",
                                             "  t2.c",
                                             "MultiSelect",
                                             "-",
                                             "t1",
                                             "t2",
                                             "-",
                                             "Store Item",
                                             "Recall Item",
                                             "-",
                                             "SELECT * FROM \"t1\"",
                                             "SELECT * FROM \"t2\""} +
                                 kTail;
    EXPECT_EQ(describeMenu(&picker.menu()), expected);
}

// Only SQLite's own sqlite_sequence is left out; a name that merely starts with "sqlite" is
// offered like any other.
TEST_F(SnippetMenuTest, ATableNamedLikeSQLitesOwnIsOffered) {
    makeWorkingDatabase(session, {{"sqliteXdata", {"v"}}});
    // An AUTOINCREMENT table makes SQLite add its own "sqlite_sequence", which is never offered.
    session.MyDataBase->execute("CREATE TABLE counter (id INTEGER PRIMARY KEY AUTOINCREMENT)");
    ASSERT_FALSE(session.MyDataBase->error());
    ModuleCommon::RefreshKnownTables(session);  // as after any change of the database
    SQLPickerContextMenu picker(session);
    const QStringList expected = QStringList{"Cut",
                                             "Copy",
                                             "Paste",
                                             "-",
                                             "Replace",
                                             "-",
                                             "sqliteXdata>",
                                             "  sqliteXdata.v",
                                             "counter>",
                                             "  counter.id",
                                             "MultiSelect",
                                             "-",
                                             "sqliteXdata",
                                             "counter",
                                             "-",
                                             "Store Item",
                                             "Recall Item",
                                             "-",
                                             "SELECT * FROM \"sqliteXdata\"",
                                             "SELECT * FROM \"counter\""} +
                                 kTail;
    EXPECT_EQ(describeMenu(&picker.menu()), expected);
}

// With no working database the table groups and the separators around them go entirely, unlike the
// empty database above, where the separators stay.
TEST_F(SnippetMenuTest, WithoutAWorkingDatabaseTheTableGroupsAndTheirSeparatorsGo) {
    session.MyDataBase.reset();
    SQLPickerContextMenu picker(session);
    const QStringList expected =
        QStringList{"Cut", "Copy", "Paste", "-", "Replace", "-", "MultiSelect", "-", "Store Item", "Recall Item"} + kTail;
    EXPECT_EQ(describeMenu(&picker.menu()), expected);
}

// Store Item keeps the selection exactly as it is, even "-" or an empty one, and leaves the
// editor's text alone.
TEST_F(SnippetMenuTest, StoredSnippetsShowUnderRecallItem) {
    makeWorkingDatabase(session, {});
    EXPECT_EQ(choose("Store Item", "SELECT 1").kind, Outcome::Unchanged);
    choose("Store Item", "-");
    choose("Store Item", "");
    ASSERT_EQ(session.SavedSQLPicker, (QStringList{"SELECT 1", "-", ""}));

    SQLPickerContextMenu picker(session);
    const QStringList shown = describeMenu(&picker.menu());
    const qsizetype at = shown.indexOf("Recall Item>");
    ASSERT_GE(at, 0);
    EXPECT_EQ(shown.mid(at + 1, 3), (QStringList{"  SELECT 1", "  -", "  "}));
    // The "-" entry is a separator line, which cannot be chosen.
    QMenu* recall = recallMenu(picker);
    ASSERT_NE(recall, nullptr);
    EXPECT_TRUE(recall->actions().at(1)->isSeparator());

    // A recalled snippet replaces the selection with the snippet, whatever the selection was.
    EXPECT_EQ(choose("SELECT 1", "x").text, "SELECT 1");
}

TEST_F(SnippetMenuTest, CommandsOnTheSelection) {
    makeWorkingDatabase(session, {{"t1", {"a"}}});
    const QString sel = "it's a tEST";
    // A caption, whether Shift was held, and the outcome expected for the selection "it's a tEST".
    struct Case {
        QString caption;
        bool shift;
        Outcome::Kind kind;
        QString text;
    };
    // Shift wraps a column or table name as "' || name || '", for splicing into a string literal;
    // the commands on the selection ignore it. DECLARE inserts fixed text, and Recall Item with no
    // snippets does nothing.
    const Case cases[] = {
        {"UPPERCASE", false, Outcome::ReplaceSelection, "IT'S A TEST"},
        {"UPPERCASE", true, Outcome::ReplaceSelection, "IT'S A TEST"},  // Shift adds no quotes here
        {"lowercase", false, Outcome::ReplaceSelection, "it's a test"},
        {"Title Case", false, Outcome::ReplaceSelection, "It's A Test"},
        {"Escape Single Quotes", false, Outcome::ReplaceSelection, "it''s a tEST"},
        {"/* Comment Select Text */", false, Outcome::ReplaceSelection, "/* it's a tEST */"},
        {"/* DECLARE Constant = Value */", false, Outcome::ReplaceSelection, "/* DECLARE Constant = Value */"},
        {"t1.a", false, Outcome::ReplaceSelection, "t1.a"},
        {"t1.a", true, Outcome::ReplaceSelection, "' || t1.a || '"},
        {"t1", true, Outcome::ReplaceSelection, "' || t1 || '"},
        {"SELECT * FROM \"t1\"", false, Outcome::ReplaceSelection, "SELECT * FROM \"t1\""},
        {"Recall Item", false, Outcome::Unchanged, ""},
    };
    for (const Case& c : cases) {
        const Outcome got = choose(c.caption, sel, c.shift);
        EXPECT_EQ(got.kind, c.kind) << c.caption.toStdString();
        EXPECT_EQ(got.text, c.text) << c.caption.toStdString();
    }
}

// Cut puts the selection on the clipboard and replaces it with nothing; Copy leaves the editor
// unchanged; Paste takes the clipboard's text, and with an empty clipboard leaves the editor
// unchanged.
TEST_F(SnippetMenuTest, ClipboardCommands) {
    makeWorkingDatabase(session, {});
    QClipboard* clipboard = QGuiApplication::clipboard();

    Outcome cut = choose("Cut", "abc");
    EXPECT_EQ(cut.kind, Outcome::ReplaceSelection);
    EXPECT_EQ(cut.text, "");
    EXPECT_EQ(clipboard->text(), "abc");

    clipboard->setText("old");
    EXPECT_EQ(choose("Copy", "line 1\nline 2").kind, Outcome::Unchanged);
    EXPECT_EQ(clipboard->text(), "line 1\nline 2");

    clipboard->setText("pasted");
    Outcome paste = choose("Paste", "abc");
    EXPECT_EQ(paste.kind, Outcome::ReplaceSelection);
    EXPECT_EQ(paste.text, "pasted");

    clipboard->clear();
    EXPECT_EQ(choose("Paste", "abc").kind, Outcome::Unchanged);

    // Cut of an empty selection empties the clipboard and deletes nothing.
    clipboard->setText("old");
    Outcome emptyCut = choose("Cut", "");
    EXPECT_EQ(clipboard->text(), "");
    EXPECT_EQ(emptyCut.text, "");
}

// Tables named like the commands "Copy" (in lower case) and "UPPERCASE" show that dispatch goes by
// the action chosen, not by matching its caption.
TEST_F(SnippetMenuTest, ItemsActByWhatTheyAreNotByTheirCaption) {
    makeWorkingDatabase(session, {{"copy", {"x"}}, {"UPPERCASE", {"y"}}});
    QGuiApplication::clipboard()->setText("untouched");

    Outcome table = choose("copy", "sel");
    EXPECT_EQ(table.kind, Outcome::ReplaceSelection);
    EXPECT_EQ(table.text, "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");

    EXPECT_EQ(choose("UPPERCASE.y", "sel").text, "UPPERCASE.y");

    // Two items captioned "UPPERCASE": the table comes first in the menu, the command last.
    SQLPickerContextMenu picker(session);
    QList<QAction*> upper;
    for (QAction* a : picker.menu().actions())
        if (a->text() == "UPPERCASE" && !a->menu()) upper << a;
    ASSERT_EQ(upper.size(), 2);
    // The first item is the table, so the name goes in; the second is the command, so "sel"
    // becomes "SEL".
    EXPECT_EQ(picker.dispatch(upper[0], "sel", false, &editor).text, "UPPERCASE");
    EXPECT_EQ(picker.dispatch(upper[1], "sel", false, &editor).text, "SEL");

    // A stored snippet "Paste" inserts itself, not the clipboard.
    session.SavedSQLPicker = {"Paste"};
    SQLPickerContextMenu withSnippet(session);
    QMenu* recall = recallMenu(withSnippet);
    ASSERT_NE(recall, nullptr);
    const Outcome snippet = withSnippet.dispatch(recall->actions().at(0), "sel", false, &editor);
    EXPECT_EQ(snippet.text, "Paste");
}

// In the statement, the table name's inner double quotes are doubled, as SQL needs, while the
// column item shows the name as it stands.
TEST_F(SnippetMenuTest, StatementsQuoteTheTableName) {
    makeWorkingDatabase(session, {{"my \"odd\" table", {"c"}}});
    SQLPickerContextMenu picker(session);
    QAction* statement = findAction(&picker.menu(), "SELECT * FROM \"my \"\"odd\"\" table\"");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(picker.dispatch(statement, "", false, &editor).text, "SELECT * FROM \"my \"\"odd\"\" table\"");
    EXPECT_NE(findAction(&picker.menu(), "my \"odd\" table.c"), nullptr);
}

// An "&" in a name is doubled in the caption so the menu shows it rather than making a shortcut of
// it; dispatch still inserts the single "&".
TEST_F(SnippetMenuTest, CaptionsShowTextLiterally) {
    makeWorkingDatabase(session, {{"R&D", {"a"}}});
    session.SavedSQLPicker = {"SELECT 1\nFROM t"};
    SQLPickerContextMenu picker(session);
    QAction* table = findAction(&picker.menu(), "R&&D");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(picker.dispatch(table, "", false, &editor).text, "R&D");
    // A snippet of two lines keeps its line end when it is inserted.
    QAction* snippet = findAction(&picker.menu(), QStringLiteral("SELECT 1") + QChar(0x23CE) + QStringLiteral("FROM t"));
    ASSERT_NE(snippet, nullptr);
    EXPECT_EQ(picker.dispatch(snippet, "", false, &editor).text, "SELECT 1\nFROM t");
}

// TitleCase capitalizes the first letter after a space, "." or "_" and lowers the rest, so "don't"
// keeps its "t" and "2nd" is unchanged. Accented letters change case too, and the empty text stays
// empty. It needs no database.
TEST_F(SnippetMenuTest, TitleCaseCases) {
    const std::pair<QString, QString> cases[] = {
        {"hello WORLD", "Hello World"},
        {"select a.b_c from t", "Select A.B_C From T"},
        {"don't stop", "Don't Stop"},
        {"2nd row", "2nd Row"},
        {"", ""},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89"), QString::fromUtf8("\xC3\x89t\xC3\xA9 \xC3\x89t\xC3\xA9")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SQLPickerContextMenu::TitleCase(in), out) << in.toStdString();
}

// The dialog lists t1.a, t1.b, t2.c at rows 0 to 2. Ticking row 2 before row 0 still gives "t1.a,
// t2.c", in list order joined by ", ".
TEST_F(SnippetMenuTest, MultiSelectGivesItsTextOrNothingWhenClosed) {
    makeWorkingDatabase(session, {{"t1", {"a", "b"}}, {"t2", {"c"}}});
    whenModal<QDialog>([](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("ListboxMultiSelect");
        ASSERT_NE(list, nullptr);
        list->item(2)->setCheckState(Qt::Checked);
        list->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(d->findChild<QPushButton*>("PushButtonStringClose"), Qt::LeftButton);
    });
    Outcome done = choose("MultiSelect", "x");
    EXPECT_EQ(done.kind, Outcome::ReplaceSelection);
    EXPECT_EQ(done.text, "t1.a, t2.c");

    // Closing the dialog instead of pressing its button discards the ticks and leaves the
    // selection as it was.
    whenModal<QDialog>([](QDialog* d) {
        d->findChild<QListWidget*>("ListboxMultiSelect")->item(1)->setCheckState(Qt::Checked);
        d->close();
    });
    EXPECT_EQ(choose("MultiSelect", "x").kind, Outcome::Unchanged);
}

}  // namespace
