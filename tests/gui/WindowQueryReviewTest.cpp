// The query review window: what it hands back for each way of closing it, how it takes a query of
// megabytes, what a copy from it gives, and its layout.

#include "dialogs/WindowQueryReview.h"
#include "ui/EditorText.h"
#include "ui/PlainText.h"
#include "ui/TextCounts.h"

#include "EditorTestSupport.h"
#include "LongQueries.h"
#include "gui/ModalDriver.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(WindowQueryReview, ResultForEachWayOfClosing) {
    enum class Close { Revert, CloseButton, CloseBox };
    struct Case {
        const char* name;
        QString query;
        QString edit;  // null: left as given
        Close how;
        bool cancelled;
        QString returned;
    } cases[] = {
        {"revert unedited", "SELECT 1", QString(), Close::Revert, false, "SELECT 1"},
        {"revert edited", "SELECT 1", "SELECT 2\nFROM t", Close::Revert, false, "SELECT 2\nFROM t"},
        {"revert empty", "", QString(), Close::Revert, false, ""},
        {"close button after an edit", "SELECT 1", "SELECT 9", Close::CloseButton, true, ""},
        {"close box", "SELECT 1", QString(), Close::CloseBox, true, ""},
    };
    for (const Case& c : cases) {
        WindowPerfQuery w(c.query, "2025-03-03 09:05:03");
        w.show();
        EXPECT_EQ(w.TextAreaQueryReview->toPlainText(), c.query) << c.name;
        if (!c.edit.isNull()) w.TextAreaQueryReview->setPlainText(c.edit);
        switch (c.how) {
        case Close::Revert: QTest::mouseClick(w.PushButtonRevert, Qt::LeftButton); break;
        case Close::CloseButton: QTest::mouseClick(w.PushButtonClose, Qt::LeftButton); break;
        case Close::CloseBox: w.close(); break;
        }
        EXPECT_FALSE(w.isVisible()) << c.name;
        EXPECT_EQ(w.Cancelled, c.cancelled) << c.name;
        EXPECT_EQ(w.ReturnQuery, c.returned) << c.name;
    }
}

// A query of megabytes in lines is shown whole and can be edited; one with a line longer than the
// editor takes is shown by its beginning and length, read only, and "Revert" hands it back whole.
TEST(WindowQueryReview, AQueryWithALineTooLongIsShownByItsBeginningAndRevertedWhole) {
    const QString inLines = longqueries::queryInLines(5 * 1024 * 1024);
    const QString oneLine = longqueries::queryOnOneLine(5 * 1024 * 1024);
    const QString justOver = QStringLiteral("SELECT 1\n") + QString(kLongestEditorLine + 1, u'x');
    const struct {
        const char* what;
        QString query;
        bool whole;
    } cases[] = {
        {"5 MB in lines", inLines, true},
        {"a line of 20,000 characters", QString(kLongestEditorLine, u'x'), true},
        {"5 MB on one line", oneLine, false},
        {"a second line of 20,001 characters", justOver, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const longqueries::HangWatchdog watchdog(c.what);
        WindowPerfQuery w(c.query, "2025-03-03 09:05:03");
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.filled(); }, 400'000));
        QCoreApplication::processEvents();  // shown and laid out
        const QString shown = w.TextAreaQueryReview->toPlainText();
        EXPECT_TRUE(shown == (c.whole ? c.query : ShownText(c.query))) << shown.left(100).toStdString();
        EXPECT_EQ(w.TextAreaQueryReview->isReadOnly(), !c.whole);
        QTest::mouseClick(w.PushButtonRevert, Qt::LeftButton);
        EXPECT_FALSE(w.Cancelled);
        EXPECT_TRUE(w.ReturnQuery == c.query) << w.ReturnQuery.size() << " characters";
    }
}

// A query of megabytes goes into the text area while the window's thread turns its event loop.
// Until it is all in, keys neither select, copy nor type anything, and "Revert" hands back the
// whole query; once it is in, it is the query, editable, and an undo takes back the user's edits
// only.
TEST(WindowQueryReview, AQueryOfMegabytesGoesInWhileTheWindowAnswers) {
    const QString query = longqueries::queryInLines(5 * 1024 * 1024);
    const longqueries::HangWatchdog watchdog("the query review window's filling");
    {
        WindowPerfQuery w(query, "t");
        w.show();
        QPlainTextEdit* text = w.TextAreaQueryReview;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        int turns = 0;
        while (!w.filled()) {
            ++turns;
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClicks(text, QStringLiteral("x"));
            EXPECT_FALSE(text->textCursor().hasSelection());
            QCoreApplication::processEvents();
        }
        EXPECT_GE(turns, 2);
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied == QStringLiteral("before")) << copied.size() << " characters copied";
        EXPECT_TRUE(text->toPlainText() == query);
        EXPECT_FALSE(text->isReadOnly());

        QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("x"));
        EXPECT_TRUE(text->toPlainText() == u'x' + query);
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);  // nothing more to undo
        EXPECT_TRUE(text->toPlainText() == query) << text->document()->characterCount() << " characters";
    }
    {
        WindowPerfQuery w(query, "t");
        w.show();
        ASSERT_FALSE(w.filled());
        QTest::mouseClick(w.PushButtonRevert, Qt::LeftButton);
        EXPECT_FALSE(w.Cancelled);
        EXPECT_TRUE(w.ReturnQuery == query) << w.ReturnQuery.size() << " characters";
    }
}

// Copy (Ctrl+C) of the text area: the selected text with "\n" line ends; the whole query when it is
// shown by its beginning and length, however much of that is selected.
TEST(WindowQueryReview, CopyGivesTheSelectedTextOrTheWholeQueryItStandsFor) {
    const QString inLines = longqueries::queryInLines(5 * 1024 * 1024);
    const QString oneLine = longqueries::queryOnOneLine(5 * 1024 * 1024);
    const int all = -1;
    const struct {
        const char* what;
        QString query;
        QString typed;  // typed at the start before the selection
        int from, to;   // the selection; `all`: Ctrl+A
        QString copied;
    } cases[] = {
        {"all of 5 MB in lines", inLines, "", 0, all, inLines},
        {"all of 5 MB in lines after a letter typed", inLines, "x", 0, all, u'x' + inLines},
        {"part of a line", "SELECT a\nFROM t", "", 2, 6, "LECT"},
        {"across a line end", "SELECT a\nFROM t", "", 7, 11, "a\nFR"},
        {"all of one long line", oneLine, "", 0, all, oneLine},
        {"part of the beginning of one long line", oneLine, "", 60, 70, oneLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const longqueries::HangWatchdog watchdog(c.what);
        WindowPerfQuery w(c.query, "t");
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.filled(); }, 400'000));
        QPlainTextEdit* text = w.TextAreaQueryReview;
        if (!c.typed.isEmpty()) {
            text->moveCursor(QTextCursor::Start);
            QTest::keyClicks(text, c.typed);
        }
        if (c.to == all) {
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        } else {
            QTextCursor selection = text->textCursor();
            selection.setPosition(c.from);
            selection.setPosition(c.to, QTextCursor::KeepAnchor);
            text->setTextCursor(selection);
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied == c.copied) << copied.size() << " characters: " << copied.left(60).toStdString();
    }
}

// What is pasted into the text area is laid out within the window's ~100 ms, or refused with a box
// in the rule's words and the text area left as it was: 1,000,000 letters with no place to break
// (which held the window for seconds), or a line of words longer than the window lays out in good
// time. A drag of such text is refused while it moves over the text area, so that where it comes
// from keeps it. Lines of ordinary length go in.
TEST(WindowQueryReview, APasteItCannotLayOutInGoodTimeIsRefusedWithTheReason) {
    enum class Way { Paste, Drop };
    const QString query = QStringLiteral("SELECT 1\nFROM t");
    const QString letters(1'000'000, u'q');
    const QString words = QString("ab ").repeated(kLongestEditorLine / 3 + 1);
    const QString thai(QChar(0x0E01));
    const struct {
        const char* what;
        QString pasted;
        QString refusal;  // empty: taken
        QString shown = {};  // the query shown, when not `query`
    } cases[] = {
        {"1,000,000 letters on the last line", letters, editortest::ruleRefusalOf(query + letters)},
        {"a line of words longer than the window lays out in good time", words,
         "line 2 would hold " + GroupedNumber(6 + words.size()) +
             " characters, and the Query Review window takes lines of at most " + GroupedNumber(kLongestEditorLine) +
             " characters"},
        {"lines of ordinary length", QStringLiteral("\nWHERE a = 1"), {}},
        // What stands before the caret counts at its cost: 1,999 Thai letters cost 19,990 plain ones.
        {"two Thai letters after 1,999", thai.repeated(2),
         "line 2 would hold 2,001 characters that take as long to lay out as 20,010 plain ones (ideographs, emoji, "
         "Thai and combining marks take longer), and the Query Review window takes lines of at most 20,000 plain "
         "characters",
         "SELECT 1\n" + thai.repeated(1999)},
        {"one Thai letter after 1,999", thai, {}, "SELECT 1\n" + thai.repeated(1999)},
    };
    for (const auto& c : cases) {
        for (const Way way : {Way::Paste, Way::Drop}) {
            SCOPED_TRACE(std::string(c.what) + (way == Way::Paste ? ", pasted" : ", dropped"));
            const longqueries::HangWatchdog watchdog(c.what, 60);
            const QString shown = c.shown.isEmpty() ? query : c.shown;
            WindowPerfQuery w(shown, "t");
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
            QPlainTextEdit* text = w.TextAreaQueryReview;
            text->setFocus();
            text->moveCursor(QTextCursor::End);
            ModalDriver driver;
            bool dragAccepted = false;
            if (way == Way::Paste) {
                QGuiApplication::clipboard()->setText(c.pasted);
                QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
            } else {
                QMimeData dropped;
                dropped.setText(c.pasted);
                const QPoint point = text->cursorRect().center();
                QDragEnterEvent enter(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(text->viewport(), &enter);
                QDragMoveEvent move(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(text->viewport(), &move);
                dragAccepted = move.isAccepted();
                QDropEvent drop(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(text->viewport(), &drop);
            }
            QCoreApplication::processEvents();  // laid out
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(driver.seen.isEmpty());
                EXPECT_TRUE(text->toPlainText() == shown + c.pasted) << text->toPlainText().size() << " characters";
                if (way == Way::Drop) {
                    EXPECT_TRUE(dragAccepted);
                }
            } else {
                ASSERT_FALSE(c.refusal.isEmpty());
                // Refused while the drag moves: the drop never comes, and nothing is said in a box.
                EXPECT_EQ(driver.seen, way == Way::Paste ? QStringList{"Can't paste: " + c.refusal} : QStringList());
                EXPECT_TRUE(text->toPlainText() == shown) << text->toPlainText().size() << " characters";
                if (way == Way::Drop) {
                    EXPECT_FALSE(dragAccepted);
                }
            }
        }
    }
}

TEST(WindowQueryReview, TitleIsTheGivenTitle) {
    WindowPerfQuery titled("q", "2025-03-03 09:05:03");
    EXPECT_EQ(titled.windowTitle(), "2025-03-03 09:05:03");
    WindowPerfQuery untitled("q", "");
    EXPECT_EQ(untitled.windowTitle(), "");
}

TEST(WindowQueryReview, TextAreaFollowsTheWindowAndButtonsKeepTheirCorners) {
    WindowPerfQuery w("q", "t");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
    EXPECT_EQ(w.size(), QSize(1076, 560));
    EXPECT_EQ(w.TextAreaQueryReview->geometry(), QRect(20, 20, 1036, 498));
    EXPECT_EQ(w.PushButtonRevert->geometry(), QRect(20, 530, 80, 22));
    EXPECT_EQ(w.PushButtonClose->geometry(), QRect(976, 530, 80, 22));
    w.resize(1176, 660);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.TextAreaQueryReview->geometry(), QRect(20, 20, 1136, 598));
    EXPECT_EQ(w.PushButtonRevert->geometry(), QRect(20, 630, 80, 22));
    EXPECT_EQ(w.PushButtonClose->geometry(), QRect(1076, 630, 80, 22));
}

// A key or an input method's text in the text area keeps the window's bound as a paste does: what
// would leave a line costing more than 20,000 plain characters does nothing, and the reason shows
// at the caret; what keeps the lines within it goes in.
TEST(WindowQueryReview, AKeyOrAnInputMethodsTextKeepsTheWindowsBound) {
    enum class Way { Type, Delete, Backspace, Commit };
    const QString full(kLongestEditorLine, u'x');
    const QString oneShort(kLongestEditorLine - 1, u'x');
    const QString half(15000, u'x');
    const QString thai = QString(QChar(0x0E01)).repeated(1999);
    const auto refusal = [](const char* what, qsizetype characters) {
        return QString(what) + "line 2 would hold " + GroupedNumber(characters) +
               " characters, and the Query Review window takes lines of at most " + GroupedNumber(kLongestEditorLine) +
               " characters";
    };
    const struct {
        const char* what;
        QString query;
        int caret;  // from the end of line 2
        Way way;
        QString after;    // the text once the key went in
        QString refused;  // the words at the caret; empty: taken
    } cases[] = {
        {"a letter at the end of a line of 19,999", "SELECT 1\n" + oneShort, 0, Way::Type, "SELECT 1\n" + oneShort + "y", {}},
        {"a letter at the end of a line of 20,000", "SELECT 1\n" + full, 0, Way::Type, {}, refusal("Can't type: ", 20001)},
        {"a letter after 1,999 Thai ones", "SELECT 1\n" + thai + "xxxxxxxxxx", 0, Way::Type, {},
         "Can't type: line 2 would hold 2,010 characters that take as long to lay out as 20,001 plain ones "
         "(ideographs, emoji, Thai and combining marks take longer), and the Query Review window takes lines of at "
         "most 20,000 plain characters"},
        {"Delete joining two lines of 15,000", "SELECT 1\n" + half + "\n" + half, 0, Way::Delete, {},
         refusal("Can't delete: ", 30000)},
        {"Backspace joining two lines of 15,000", "SELECT 1\n" + half + "\n" + half, -1, Way::Backspace, {},
         refusal("Can't delete: ", 30000)},
        {"Delete of a letter", "SELECT 1\n" + half + "y\n" + half, 1, Way::Delete, "SELECT 1\n" + half + "\n" + half, {}},
        {"an input method's letter at the end of a line of 20,000", "SELECT 1\n" + full, 0, Way::Commit, {},
         refusal("Can't type: ", 20001)},
        {"an input method's letter at the end of a line of 19,999", "SELECT 1\n" + oneShort, 0, Way::Commit,
         "SELECT 1\n" + oneShort + "y", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPerfQuery w(c.query, "t");
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
        QPlainTextEdit* text = w.TextAreaQueryReview;
        ASSERT_TRUE(text->toPlainText() == c.query);
        text->setFocus();
        QTextCursor cursor(text->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        if (c.caret > 0) cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, c.caret);
        if (c.caret < 0) cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, -c.caret);
        text->setTextCursor(cursor);
        QToolTip::hideText();
        switch (c.way) {
        case Way::Type: QTest::keyClick(text, Qt::Key_Y); break;
        case Way::Delete: QTest::keyClick(text, Qt::Key_Delete); break;
        case Way::Backspace: QTest::keyClick(text, Qt::Key_Backspace); break;
        case Way::Commit: {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("y"));
            QApplication::sendEvent(text, &commit);
            break;
        }
        }
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(text->toPlainText() == c.after) << text->toPlainText().size() << " characters";
            continue;
        }
        EXPECT_TRUE(text->toPlainText() == c.query) << text->toPlainText().size() << " characters";
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 60000));
        EXPECT_EQ(QToolTip::text(), PlainToolTip(c.refused));
    }
    QToolTip::hideText();
}

// The text area's own right-click menu keeps the window's rule as its Delete key does: its Cut or
// Delete that would join two lines of 15,000 into one longer than the window lays out in good time,
// or leave a letter with 40 combining marks, is refused with a box that says why, the text area, its
// selection and the clipboard left as they were. What keeps the rule is taken out as ever.
TEST(WindowQueryReview, ItsMenusCutAndDeleteKeepTheWindowsRule) {
    const QString half(15000, u'x');
    const QString lines = "SELECT 1\n" + half + "\n" + half;
    const int lineEnd = 9 + int(half.size());
    const QString marks = QString(QChar(0x0301)).repeated(20);
    const QString marked = "SELECT 1\na" + marks + "b" + marks;
    const QString joined = "line 2 would hold 30,000 characters, and the Query Review window takes lines of at most "
                           "20,000 characters";
    const struct {
        const char* what;
        const char* item;  // the menu item's name
        QString query;
        int from, to;      // the selection
        QString refusal;   // empty: taken
        QString after;     // the text once taken
        QString clipboard;  // the clipboard after
    } cases[] = {
        {"Delete of the line end between two lines of 15,000", "edit-delete", lines, lineEnd, lineEnd + 1,
         "Can't delete: " + joined, {}, "before"},
        {"Cut of that line end", "edit-cut", lines, lineEnd, lineEnd + 1, "Can't cut: " + joined, {}, "before"},
        {"Cut of the letter between two sets of 20 marks", "edit-cut", marked, 30, 31,
         "Can't cut: " + editortest::ruleRefusalOf("SELECT 1\na" + marks + marks), {}, "before"},
        {"Delete of it", "edit-delete", marked, 30, 31,
         "Can't delete: " + editortest::ruleRefusalOf("SELECT 1\na" + marks + marks), {}, "before"},
        {"Delete of a letter", "edit-delete", lines, 7, 8, {}, "SELECT \n" + half + "\n" + half, "before"},
        {"Cut of a word", "edit-cut", lines, 0, 7, {}, "1\n" + half + "\n" + half, "SELECT "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.refusal.endsWith(": "));
        WindowPerfQuery w(c.query, "t");
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
        QPlainTextEdit* text = w.TextAreaQueryReview;
        text->setFocus();
        QTextCursor selection(text->document());
        selection.setPosition(c.from);
        selection.setPosition(c.to, QTextCursor::KeepAnchor);
        text->setTextCursor(selection);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QPoint at = text->cursorRect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, text->viewport()->mapToGlobal(at));
        QApplication::sendEvent(text->viewport(), &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        ModalDriver driver;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 60000));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(driver.seen.isEmpty());
            EXPECT_TRUE(text->toPlainText() == c.after) << text->toPlainText().size() << " characters";
            continue;
        }
        EXPECT_EQ(driver.seen, QStringList{c.refusal});
        EXPECT_TRUE(text->toPlainText() == c.query) << text->toPlainText().size() << " characters";
        EXPECT_EQ(text->textCursor().anchor(), c.from);
        EXPECT_EQ(text->textCursor().position(), c.to);
    }
}

// What an input method composes counts as the text it would put in, against the window's bound and
// the query editor's rule: composing text that would leave the caret's line costing more than 20,000
// plain characters, or 1,000,000 letters at the end of a line, is refused at the caret and never
// laid out; composing text that keeps the line within the bound is shown.
TEST(WindowQueryReview, AnInputMethodsComposingTextKeepsTheWindowsBound) {
    const QString query = "SELECT 1\n" + QString(15000, u'x');
    const struct {
        const char* what;
        QString composing;
        QString refused;  // the words at the caret; empty: shown
    } cases[] = {
        {"6,000 letters composed at the end of a line of 15,000", QString(6000, u'z'),
         "Can't type: line 2 would hold 21,000 characters, and the Query Review window takes lines of at most 20,000 "
         "characters"},
        {"1,000,000 letters composed there", QString(kLongestEditorLineToLayOut, u'z'),
         "Can't type: " + editortest::ruleRefusalOf(query + QString(kLongestEditorLineToLayOut, u'z'))},
        {"5,000 letters composed there", QString(5000, u'z'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPerfQuery w(query, "t");
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
        QPlainTextEdit* text = w.TextAreaQueryReview;
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QToolTip::hideText();
        ModalDriver driver;
        QInputMethodEvent composing(c.composing, {});
        QApplication::sendEvent(text, &composing);
        EXPECT_TRUE(driver.seen.isEmpty());  // no box
        EXPECT_TRUE(text->toPlainText() == query) << text->toPlainText().size() << " characters";
        const QString laidOut = text->textCursor().block().layout()->preeditAreaText();
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(laidOut == c.composing) << laidOut.size() << " composed";
            continue;
        }
        EXPECT_TRUE(laidOut.isEmpty()) << laidOut.size() << " composed";
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 60000));
        EXPECT_EQ(QToolTip::text(), PlainToolTip(c.refused));
    }
    QToolTip::hideText();
}

}  // namespace
