// The Edit menu of the real main window on the query editor: every command that changes the
// editor's text keeps the editor's rule on what it takes.

#include "gui/ShellFixture.h"

#include "EditorTestSupport.h"
#include "workbench/QueryTextArea.h"
#include "workbench/Window1.h"

#include <QAction>
#include <QClipboard>
#include <QTest>

namespace {

// Cut, Delete and Paste from the Edit menu that would join two lines of 600,000 letters into one
// longer than the editor lays out in good time are refused with a box in the rule's words; the
// editor and the clipboard stay as they were. The same commands work as ever where they keep the
// lines apart.
TEST_F(ShellTest, TheEditMenusCommandsKeepTheQueryEditorsRule) {
    Window1 window;
    startedWithRoot(window.session());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60'000));
    QueryTextArea* editor = window.TextAreaQuery();
    const QString run = editortest::halfLineAndMore();
    const QString text = "SELECT 1\n" + run + "\n" + run;
    const int lineEnd = 9 + run.size();
    const QString joined = "SELECT 1\n" + run + run;
    const struct {
        const char* item;
        int from, to;  // the selection
        QString clipboard;
        QString refusal;  // empty: the command works
        QString editorAfter;
        QString clipboardAfter;
    } cases[] = {
        {"EditClear", lineEnd, lineEnd + 1, "zzz", "Can't delete: " + editortest::ruleRefusalOf(joined), text, "zzz"},
        {"EditCut", lineEnd, lineEnd + 1, "zzz", "Can't cut: " + editortest::ruleRefusalOf(joined), text, "zzz"},
        {"EditPaste", lineEnd, lineEnd + 1, "q",
         "Can't paste: " + editortest::ruleRefusalOf("SELECT 1\n" + run + "q" + run), text, "q"},
        {"EditClear", 7, 8, "zzz", {}, "SELECT \n" + run + "\n" + run, "zzz"},
        {"EditCut", 0, 7, "zzz", {}, "1\n" + run + "\n" + run, "SELECT "},
        {"EditPaste", lineEnd, lineEnd + 1, " \n", {}, "SELECT 1\n" + run + " \n" + run, " \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.refusal.isEmpty() ? ", taken" : ", refused"));
        ASSERT_FALSE(c.refusal.endsWith(": "));  // the rule refuses the joined text
        editor->setPlainText(text);
        // A box of the case before took the focus with it: the menu acts on the focused control.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60'000));
        editor->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), editor);
        QTextCursor selection = editor->textCursor();
        selection.setPosition(c.from);
        selection.setPosition(c.to, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        QApplication::clipboard()->setText(c.clipboard);
        ModalDriver driver;
        window.menuItem(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ(driver.seen, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        EXPECT_TRUE(editor->toPlainText() == c.editorAfter) << editor->toPlainText().size() << " characters";
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboardAfter);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(editor->textCursor().selectionStart(), c.from);
            EXPECT_EQ(editor->textCursor().selectionEnd(), c.to);
        }
    }
}

}  // namespace
