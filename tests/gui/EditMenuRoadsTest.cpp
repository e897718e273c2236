// The roads of the real main window on the query editor: every command of the Edit menu that
// changes the editor's text keeps the editor's rule on what it takes, and every road the editor's
// text leaves by takes it as the editor holds it.

#include "gui/ShellFixture.h"

#include "EditorTestSupport.h"
#include "dialogs/WindowQueryReview.h"
#include "support/QtPrinters.h"
#include "workbench/QueryFiles.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListView.h"
#include "workbench/Window1.h"
#include "workbench/WorkbenchHost.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

// A text area's characters as they stand, its lines ended by "\n".
QString heldText(const QPlainTextEdit* area) {
    QString held = area->document()->toRawText();
    held.replace(QChar::ParagraphSeparator, u'\n');
    return held;
}

// A query file as French data often holds one, with a no-break space (U+00A0) inside a string of the
// WHERE and in the value the query shows, and CR LF line ends. What leaves the editor is what it
// holds, on every road: Save Query writes the file back byte for byte; both Run Query paths run the
// query as it is (it finds its row only with the no-break space, and shows it as hex 61C2A062); the
// performance list's tag, the Query Review window (what it shows, what it copies, what "Revert" hands
// back after an edit) and the Edit menu's Copy and Cut give the text with its no-break spaces and
// "\n" line ends, and so does the text the engine reads; a no-break space turned into a blank is a
// change the "Saved" label sees, and the text back as loaded is "Saved" again. (A drag of the
// selection out is in tests/x11.)
TEST_F(ShellTest, WhatLeavesTheQueryEditorIsWhatItHolds) {
    const QByteArray file = "SELECT hex('a\xC2\xA0" "b') AS h\r\n"
                            "WHERE 'Jean\xC2\xA0" "Dupont' = 'Jean' || char(160) || 'Dupont'\r\n";
    const QString held = QString::fromUtf8(file).replace("\r\n", "\n");
    const QString path = writeFile("query.txt", file);
    const QString savedPath = tmp.filePath("saved.txt");
    // The first cell of the result of a run, by the visible (threaded) Run Query or the hidden one.
    const auto runBy = [](bool threaded) {
        return [threaded](Window1& window) {
            (threaded ? window.PushButtonRunQueryNew() : window.PushButtonRunQuery())->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.queryRunner()->isRunning(); }, 120'000));
            QAbstractItemModel* results = window.ListboxQueryResults()->model();
            return results->rowCount() == 1 ? results->index(0, 0).data().toString() : QString("no row");
        };
    };
    // Runs the query, opens the Query Review window of its performance row and hands it to `act`.
    const auto review = [](Window1& window, const std::function<void(WindowPerfQuery&)>& act) {
        window.PushButtonRunQueryNew()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.queryRunner()->isRunning(); }, 120'000));
        QTreeWidget* perf = window.ListboxPerf();
        ModalDriver driver;
        driver.then([&act](QWidget* shown) {
            auto* w = qobject_cast<WindowPerfQuery*>(shown);
            ASSERT_NE(w, nullptr);
            act(*w);
            if (w->isVisible()) w->PushButtonClose->click();
        });
        window.queryRunner()->ListboxPerf_DoubleClick(perf->topLevelItem(perf->topLevelItemCount() - 1));
    };
    const auto editMenu = [](const char* item) {
        return [item](Window1& window) {
            // The menu acts on the focused control.
            window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 60'000));
            window.TextAreaQuery()->setFocus();
            EXPECT_EQ(QApplication::focusWidget(), window.TextAreaQuery());
            window.TextAreaQuery()->selectAll();
            QApplication::clipboard()->setText("before");
            window.menuItem(QString::fromLatin1(item))->trigger();
            return QApplication::clipboard()->text();
        };
    };
    const struct {
        const char* road;
        std::function<QString(Window1&)> take;  // what leaves by the road
        QString expected;
    } roads[] = {
        {"Save Query",
         [&](Window1& window) {
             EXPECT_EQ(QueryFiles::SaveQueryTo(window.session(), *window.TextAreaQuery(), savedPath),
                       CommandOutcome::Done);
             return QString::fromLatin1(readBytes(savedPath).toHex());
         },
         QString::fromLatin1(file.toHex())},
        {"Run Query", runBy(true), "61C2A062"},
        {"the hidden Run Query", runBy(false), "61C2A062"},
        {"the performance list's tag",
         [](Window1& window) {
             window.PushButtonRunQueryNew()->click();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !window.queryRunner()->isRunning(); }, 120'000));
             QTreeWidget* perf = window.ListboxPerf();
             return perf->topLevelItem(perf->topLevelItemCount() - 1)->data(0, Qt::UserRole).toString();
         },
         held},
        {"what the Query Review window shows",
         [&](Window1& window) {
             QString shown;
             review(window, [&](WindowPerfQuery& w) { shown = heldText(w.TextAreaQueryReview); });
             return shown;
         },
         held},
        {"what the Query Review window copies",
         [&](Window1& window) {
             QApplication::clipboard()->setText("before");
             review(window, [](WindowPerfQuery& w) {
                 w.TextAreaQueryReview->selectAll();
                 w.TextAreaQueryReview->copy();
             });
             return QApplication::clipboard()->text();
         },
         held},
        {"what Revert hands back after an edit",
         [&](Window1& window) {
             review(window, [](WindowPerfQuery& w) {
                 // A letter typed and taken back: the text is the query's, edited.
                 w.TextAreaQueryReview->moveCursor(QTextCursor::End);
                 QTest::keyClicks(w.TextAreaQueryReview, "x");
                 QTest::keyClick(w.TextAreaQueryReview, Qt::Key_Backspace);
                 w.PushButtonRevert->click();
             });
             return heldText(window.TextAreaQuery());
         },
         held},
        {"the text the engine reads (to tell the untouched template)",
         [](Window1& window) { return window.host().queryEditorText(); }, held},
        {"the Edit menu's Copy", editMenu("EditCopy"), held},
        {"the Edit menu's Cut", editMenu("EditCut"), held},
        {"the Saved label, once a no-break space is a blank and once it is back",
         [&held](Window1& window) {
             QTextCursor nbsp(window.TextAreaQuery()->document());
             nbsp.setPosition(int(held.indexOf(QChar(0x00A0))));
             nbsp.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
             nbsp.insertText(" ");
             const QString changed = window.LabelQuerySaveStatus()->text();
             window.TextAreaQuery()->undo();
             return changed + ", then " + window.LabelQuerySaveStatus()->text();
         },
         "Unsaved, then Saved"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        Window1 window;
        startedWithRoot(window.session());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60'000));
        ModalDriver driver;  // answers what a road that loses the no-break space would show
        ASSERT_EQ(QueryFiles::LoadQueryFrom(window.session(), *window.TextAreaQuery(), path), CommandOutcome::Done);
        ASSERT_EQ(heldText(window.TextAreaQuery()), held);
        ASSERT_EQ(window.LabelQuerySaveStatus()->text(), "Saved");
        EXPECT_EQ(r.take(window), r.expected);
        EXPECT_TRUE(driver.seen.isEmpty()) << driver.seen.join(" | ").toStdString();
    }
}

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
