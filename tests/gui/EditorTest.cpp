#include "workbench/FileTypes1.h"
#include "workbench/QueryTextArea.h"
#include "workbench/SQLPickerContextMenu.h"

#include "EditorTestSupport.h"
#include "LongQueries.h"
#include "support/QtPrinters.h"
#include "ui/EditorText.h"
#include "ui/PlainText.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <stdexcept>

using namespace editortest;

namespace {

class EditorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FileTypes1::_Initialize();  // drops are taken by the "Data" file type
        editor.setSession(&session);
        editor.setSaveStatusLabel(&label);
        editor.resize(400, 300);
        // The menu is answered by the test: it picks the item shown with `choose` (none: dismissed).
        editor.setMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            ++menusShown;
            if (throwInMenu) throw std::runtime_error("menu failed");
            if (choose.isEmpty()) return nullptr;
            QAction* a = findAction(&menu, choose);
            EXPECT_NE(a, nullptr) << choose.toStdString();
            return a;
        });
    }
    void TearDown() override {
        session.SavedSQLPicker.clear();
        EngineTest::TearDown();
    }

    void select(int anchor, int position) {
        QTextCursor c(editor.document());
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(c);
    }
    // A right click in the editor, as the window system delivers it.
    void rightClick(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor.viewport()->mapToGlobal(at), modifiers);
        QApplication::sendEvent(editor.viewport(), &event);
    }

    QueryTextArea editor;
    QLabel label;
    QString choose;
    bool throwInMenu = false;
    int menusShown = 0;
};

TEST_F(EditorTest, SavedLabelComparesTheTextExactly) {
    EXPECT_EQ(label.text(), "");
    editor.setPlainText("abc");
    EXPECT_EQ(label.text(), "Unsaved");
    editor.clear();
    EXPECT_EQ(label.text(), "Saved");  // the reference text starts empty

    editor.setPlainText("SELECT a\nFROM t");
    editor.markSaved();
    EXPECT_EQ(label.text(), "Saved");
    EXPECT_EQ(editor.queryForSavedStateAwareness(), "SELECT a\nFROM t");

    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, "x");
    EXPECT_EQ(label.text(), "Unsaved");
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(label.text(), "Saved");

    // A change of letter case alone is a change of the query.
    editor.setPlainText("select a\nfrom t");
    EXPECT_EQ(label.text(), "Unsaved");
}

// A paste (the keyboard's, the menu's or a drop of text) puts the whole text in when no run of
// characters without a place to break the line would grow longer than the editor lays out in good
// time; otherwise it is refused with the reason, and the editor keeps its text, caret and
// selection. A line of megabytes with places to break goes in. The editor is shown, so that what
// is pasted is laid out.
TEST_F(EditorTest, APasteThatWouldMakeARunTooLongIsRefusedWithTheReason) {
    enum class Way { Keyboard, Menu, Drop };
    const QString y30000(30000, u'y');
    const QString z35000(35000, u'z');
    const QString inLines = longqueries::queryInLines(5 * 1024 * 1024);
    const QString oneLine = longqueries::queryOnOneLine(5 * 1024 * 1024);
    const QString hex = longqueries::hexBlobInsert(5 * 1024 * 1024);
    const QString limit = " characters in a row with no place to break the line, and the query editor takes at most "
                          "50,000 characters in a row";
    const QString wholeLine = " characters, and the query editor takes lines of at most 1,000,000 characters";
    const struct {
        const char* what;
        QString text;
        int anchor, position;  // the selection the paste replaces
        QString pasted;
        QString refusal;  // empty: pasted
        std::vector<Way> ways;
    } cases[] = {
        {"5 MB in lines into an empty editor", "", 0, 0, inLines, {}, {Way::Keyboard, Way::Menu, Way::Drop}},
        {"5 MB on one line into an empty editor", "", 0, 0, oneLine,
         "line 1 would hold " + longqueries::grouped(oneLine.size()) + wholeLine, {Way::Keyboard, Way::Menu, Way::Drop}},
        {"a blob of 5 MB into an empty editor", "", 0, 0, hex,
         "line 1 would hold " + longqueries::grouped(hex.size() - 38) + limit, {Way::Keyboard, Way::Menu, Way::Drop}},
        {"a run of 50,000 characters", "", 0, 0, QString(kLongestUnbrokenRun, u'z'), {}, {Way::Keyboard, Way::Menu}},
        {"35,000 characters into the middle of a run of 30,000", "a\n" + y30000 + "\nb", 15002, 15002, z35000,
         "line 2 would hold 65,000" + limit, {Way::Keyboard, Way::Menu, Way::Drop}},
        {"the same over 15,000 of them", "a\n" + y30000 + "\nb", 7502, 22502, z35000, {}, {Way::Keyboard, Way::Menu}},
        {"a last line that joins the rest of the line", "a\n" + y30000, 15002, 15002, "x\n" + z35000 + "z",
         "line 3 would hold 50,001" + limit, {Way::Keyboard, Way::Menu}},
        {"after a paragraph separator, on the editor's next line", "", 0, 0,
         "a" + QString(QChar::ParagraphSeparator) + QString(kLongestUnbrokenRun + 1, u'z'), "line 2 would hold 50,001" + limit,
         {Way::Keyboard}},
    };
    editor.resize(800, 600);
    editor.show();
    for (const auto& c : cases) {
        for (const Way way : c.ways) {
            SCOPED_TRACE(std::string(c.what) +
                         (way == Way::Keyboard ? ", keyboard" : way == Way::Menu ? ", menu" : ", drop"));
            const longqueries::HangWatchdog watchdog(c.what);
            host.messages.clear();
            editor.setPlainText(c.text);
            select(c.anchor, c.position);
            QGuiApplication::clipboard()->setText(c.pasted);
            QMimeData dropped;
            dropped.setText(c.pasted);
            bool dropTaken = false;
            bool dragAccepted = false;
            QString dragRefusalShown;
            switch (way) {
                case Way::Keyboard: editor.paste(); break;
                case Way::Menu:
                    choose = "Paste";
                    rightClick();
                    break;
                case Way::Drop: {
                    // As the window system delivers a drag from another program, dropped at the caret.
                    QToolTip::hideText();
                    const QPoint point = editor.cursorRect().center();
                    QDragEnterEvent enter(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(editor.viewport(), &enter);
                    QDragMoveEvent move(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(editor.viewport(), &move);
                    // The answer to the move is the one the program the drag comes from acts on.
                    dragAccepted = move.isAccepted();
                    dragRefusalShown = QToolTip::isVisible() ? QToolTip::text() : QString();
                    QDropEvent drop(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(editor.viewport(), &drop);
                    dropTaken = drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
                    break;
                }
            }
            QCoreApplication::processEvents();  // shown and laid out
            if (c.refusal.isEmpty()) {
                const int from = std::min(c.anchor, c.position);
                QString expected = c.text;
                expected.replace(from, std::abs(c.position - c.anchor), c.pasted);
                EXPECT_TRUE(editor.toPlainText() == expected) << editor.toPlainText().size() << " characters";
                EXPECT_TRUE(host.messages.isEmpty());
                if (way == Way::Drop) {
                    EXPECT_TRUE(dragAccepted);
                    EXPECT_TRUE(dropTaken);
                }
                // Typing goes on where the paste ended (a blank: a letter would lengthen a run of 50,000).
                QTest::keyClicks(&editor, " ");
                EXPECT_TRUE(editor.toPlainText() == expected.insert(from + c.pasted.size(), u' '));
                EXPECT_EQ(label.text(), "Unsaved");
            } else {
                if (way == Way::Drop) {
                    // Refused while the drag moves over the editor, with the words beside the pointer:
                    // the drop never comes, and the program it came from keeps its text.
                    EXPECT_FALSE(dragAccepted);
                    EXPECT_EQ(dragRefusalShown, PlainToolTip("Can't drop: " + c.refusal));
                    EXPECT_FALSE(dropTaken);
                    EXPECT_TRUE(host.messages.isEmpty());
                } else {
                    const QString what = way == Way::Menu ? "Can't insert: " : "Can't paste: ";
                    EXPECT_EQ(host.messages, QStringList{what + c.refusal});
                }
                EXPECT_TRUE(editor.toPlainText() == c.text) << editor.toPlainText().size() << " characters";
                EXPECT_EQ(editor.textCursor().anchor(), c.anchor);
                EXPECT_EQ(editor.textCursor().position(), c.position);
            }
        }
    }
}

// A key that would leave a run longer than the editor takes does nothing: a letter typed at the
// end of a run of 50,000 characters, Delete at the end of a line or Backspace at the start of the
// next joining two runs, Delete of the blank between two runs, a letter typed over a selection.
// The editor beeps and says why at the caret, without a box; the text stays as it was. Keys that
// leave every run within the limit work as ever.
// A line full of places to break is still laid out whole at every change of it: one longer than
// the editor takes is found by its length in characters (a surrogate pair counts once), with what
// the editor holds beside a change on its first and last line counted in.
TEST(EditorTextLines, ALineTooLongToLayOutIsFoundHoweverManyPlacesToBreakItHolds) {
    const QString words = QString("ab ").repeated(kLongestEditorLineToLayOut / 3);  // 999,999 characters
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80 ").repeated(kLongestEditorLineToLayOut / 2);
    const struct {
        const char* what;
        QString text;
        qsizetype firstExtra, lastExtra;
        std::optional<OverlongRun> found;
    } cases[] = {
        {"a line as long as the editor takes", words + "a", 0, 0, std::nullopt},
        {"one character more", words + "ab", 0, 0, OverlongRun{1, kLongestEditorLineToLayOut + 1, true}},
        {"on the second line, after CR LF", "x\r\n" + words + "ab\r\ny", 0, 0,
         OverlongRun{2, kLongestEditorLineToLayOut + 1, true}},
        {"after U+2029", "x" + QString(QChar::ParagraphSeparator) + words + "ab", 0, 0,
         OverlongRun{2, kLongestEditorLineToLayOut + 1, true}},
        {"characters outside the basic plane count once", emoji, 0, 0, std::nullopt},
        {"the editor's characters before a change", "ab", kLongestEditorLineToLayOut - 1, 0,
         OverlongRun{1, kLongestEditorLineToLayOut + 1, true}},
        {"and after it", "ab", 0, kLongestEditorLineToLayOut - 1, OverlongRun{1, kLongestEditorLineToLayOut + 1, true}},
        {"a change that ends the line keeps them apart", "a\nb", kLongestEditorLineToLayOut - 1,
         kLongestEditorLineToLayOut - 1, std::nullopt},
        {"the last line of the change", "a\nbc", 0, kLongestEditorLineToLayOut - 1,
         OverlongRun{2, kLongestEditorLineToLayOut + 1, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<OverlongRun> found = FirstOverlongRun(c.text, 1, c.firstExtra, c.lastExtra);
        EXPECT_EQ(found.has_value(), c.found.has_value());
        if (found && c.found) {
            EXPECT_EQ(found->line, c.found->line);
            EXPECT_EQ(found->characters, c.found->characters);
            EXPECT_TRUE(found->wholeLine);
        }
    }
    EXPECT_EQ(OverlongRunReason(OverlongRun{3, 1200000, true}, true),
              "line 3 would hold 1,200,000 characters, and the query editor takes lines of at most 1,000,000 "
              "characters");
}

TEST_F(EditorTest, AKeyThatWouldMakeARunTooLongDoesNothingAndSaysWhy) {
    const QString run30000(30000, u'y');
    const QString run25000(25000, u'z');
    const QString lineOfWords = QString("ab ").repeated(kLongestEditorLineToLayOut / 3) + "a";
    const QString limit = " characters in a row with no place to break the line, and the query editor takes at most "
                          "50,000 characters in a row";
    const struct {
        const char* what;
        QString text;
        int anchor, position;
        int key;
        QString typed;
        QString refusal;  // empty: the key works
        QString after;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    } cases[] = {
        {"a letter at the end of a run of 50,000", "a\n" + QString(kLongestUnbrokenRun, u'x'),
         2 + kLongestUnbrokenRun, 2 + kLongestUnbrokenRun, Qt::Key_Q, "q", "Can't type: line 2 would hold 50,001" + limit,
         {}},
        {"a blank there", "a\n" + QString(kLongestUnbrokenRun, u'x'), 2 + kLongestUnbrokenRun, 2 + kLongestUnbrokenRun,
         Qt::Key_Space, " ", {}, "a\n" + QString(kLongestUnbrokenRun, u'x') + " "},
        {"Delete at a line end joining two runs", "a\n" + run30000 + "\n" + run25000, 30002, 30002, Qt::Key_Delete, {},
         "Can't delete: line 2 would hold 55,000" + limit, {}},
        {"Backspace at a line start joining two runs", "a\n" + run30000 + "\n" + run25000, 30003, 30003,
         Qt::Key_Backspace, {}, "Can't delete: line 2 would hold 55,000" + limit, {}},
        {"Backspace after the blank between two runs", "a\n" + run30000 + " " + run25000, 30003, 30003,
         Qt::Key_Backspace, {}, "Can't delete: line 2 would hold 55,000" + limit, {}},
        {"Delete of a selection holding the line end", "a\n" + run30000 + "\nb\n" + run25000, 30002, 30005,
         Qt::Key_Delete, {}, "Can't delete: line 2 would hold 55,000" + limit, {}},
        {"Delete joining a run and a short line", "a\n" + run30000 + "\nb", 30002, 30002, Qt::Key_Delete, {}, {},
         "a\n" + run30000 + "b"},
        {"a letter over a selected blank", "a\n" + run30000 + " " + run25000, 30002, 30003, Qt::Key_Q, "q",
         "Can't type: line 2 would hold 55,001" + limit, {}},
        {"Ctrl+X of the blank between two runs", "a\n" + run30000 + " " + run25000, 30002, 30003, Qt::Key_X, {},
         "Can't cut: line 2 would hold 55,000" + limit, {}, Qt::ControlModifier},
        {"Ctrl+X of a word", "a\n" + run30000 + " bc", 30003, 30005, Qt::Key_X, {}, {}, "a\n" + run30000 + " ",
         Qt::ControlModifier},
        // far from either end of the line, which the check counts in whole
        {"a blank in the middle of a line of words as long as the editor takes", "a\n" + lineOfWords, 500002, 500002,
         Qt::Key_Space, " ", "Can't type: line 2 would hold 1,000,001 characters, and the query editor takes lines of at "
                             "most 1,000,000 characters",
         {}},
    };
    editor.resize(800, 600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        editor.setPlainText(c.text);
        select(c.anchor, c.position);
        QGuiApplication::clipboard()->setText("before");
        QTest::keyClick(&editor, static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_TRUE(host.messages.isEmpty());  // no box
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(editor.toPlainText() == c.after) << editor.toPlainText().size() << " characters";
        } else {
            EXPECT_TRUE(editor.toPlainText() == c.text) << editor.toPlainText().size() << " characters";
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");  // nothing was cut
            EXPECT_EQ(editor.textCursor().anchor(), c.anchor);
            EXPECT_EQ(editor.textCursor().position(), c.position);
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
            EXPECT_EQ(QToolTip::text(), PlainToolTip(c.refusal));
        }
    }
    QToolTip::hideText();
}

// Any character Qt puts in for a key is checked, not only a printable one: typed over the blank
// between two runs, a word joiner, a zero-width non-joiner, a private-use character, a letter
// outside the basic plane and a no-break space would each join the runs into one the editor does
// not take. Each is refused with a beep and the words at the caret; a blank goes in, and a key that
// types nothing (a letter with Ctrl) changes nothing and says nothing.
TEST_F(EditorTest, EveryCharacterAKeyPutsInKeepsTheRule) {
    const QString run = halfRunAndOne();
    const QString text = "a\n" + run + " " + run;
    const int blank = 2 + run.size();
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed;
        bool goesIn;  // false: refused, or nothing typed
    } cases[] = {
        {"a word joiner", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x2060)), false},
        {"a zero-width non-joiner", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x200C)), false},
        {"a private-use character", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xE000)), false},
        {"a letter outside the basic plane", Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(U"\U0001D400"), false},
        {"a no-break space", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x00A0)), false},
        {"a letter", Qt::Key_Q, Qt::NoModifier, "q", false},
        {"a blank", Qt::Key_Space, Qt::NoModifier, " ", true},
        {"a letter with Ctrl", Qt::Key_Q, Qt::ControlModifier, QString(QChar(0x11)), false},
    };
    editor.resize(800, 600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        editor.setPlainText(text);
        select(blank, blank + 1);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.typed);
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.typed);
        QApplication::sendEvent(&editor, &release);
        QString typedOver = text;
        typedOver.replace(blank, 1, c.typed);
        EXPECT_TRUE(host.messages.isEmpty());  // no box
        if (c.goesIn) {
            EXPECT_TRUE(editor.toPlainText() == typedOver) << editor.toPlainText().size() << " characters";
            continue;
        }
        EXPECT_TRUE(editor.toPlainText() == text) << editor.toPlainText().size() << " characters";
        EXPECT_EQ(editor.textCursor().anchor(), blank);
        EXPECT_EQ(editor.textCursor().position(), blank + 1);
        if (c.modifiers & Qt::ControlModifier) {
            QCoreApplication::processEvents();
            EXPECT_FALSE(QToolTip::isVisible());
        } else {
            const QString words = ruleRefusalOf(typedOver);
            ASSERT_FALSE(words.isEmpty());
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
            EXPECT_EQ(QToolTip::text(), PlainToolTip("Can't type: " + words));
        }
    }
    QToolTip::hideText();
}

// What an input method gives goes through the same rule as a typed key, as Qt takes it: a commit
// replaces the selection, and the characters it names around the caret; merely beginning to compose
// over a selection takes the selection out. Whatever would join the runs is refused at the caret,
// the editor left as it was; what keeps them apart goes in.
TEST_F(EditorTest, AnInputMethodsTextKeepsTheRule) {
    const QString run = halfRunAndOne();
    const QString text = "a\n" + run + " " + run;
    const int blank = 2 + run.size();
    const struct {
        const char* what;
        int anchor, position;
        QString preedit, commit;
        int replaceFrom, replaceLength;  // around the caret once the selection is gone
        QString after;                   // the editor's text had it been let through
        bool refused;
    } cases[] = {
        {"a letter committed over the selected blank", blank, blank + 1, "", "q", 0, 0,
         "a\n" + run + "q" + run, true},
        {"a letter committed in place of the blank before the caret", blank + 1, blank + 1, "", "q", -1, 1,
         "a\n" + run + "q" + run, true},
        {"composing begun over the selected blank", blank, blank + 1, "k", "", 0, 0, "a\n" + run + run, true},
        {"a blank committed over the selected blank", blank, blank + 1, "", " ", 0, 0, text, false},
        {"letters committed on the first line", 1, 1, "", "bc", 0, 0, "abc\n" + run + " " + run, false},
    };
    editor.resize(800, 600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        editor.setPlainText(text);
        select(c.anchor, c.position);
        QInputMethodEvent event(c.preedit, {});
        event.setCommitString(c.commit, c.replaceFrom, c.replaceLength);
        QApplication::sendEvent(&editor, &event);
        EXPECT_TRUE(host.messages.isEmpty());  // no box
        if (!c.refused) {
            EXPECT_TRUE(editor.toPlainText() == c.after) << editor.toPlainText().size() << " characters";
            continue;
        }
        EXPECT_TRUE(editor.toPlainText() == text) << editor.toPlainText().size() << " characters";
        const QString words = ruleRefusalOf(c.after);
        ASSERT_FALSE(words.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
        EXPECT_EQ(QToolTip::text(), PlainToolTip("Can't type: " + words));
    }
    QToolTip::hideText();
}

TEST_F(EditorTest, RightClickOffersTheSelectionWithoutOneTrailingBlank) {
    struct Case {
        QString text;
        int anchor, position;
        QString after;
    };
    const Case cases[] = {
        {"a word here", 2, 7, "a /* word */ here"},
        {"a word here", 7, 2, "a /* word */ here"},     // selected backwards
        {"a word  here", 2, 8, "a /* word  */ here"},   // only one blank is dropped
        {"a word\there", 2, 7, "a /* word\t */here"},  // a Tab is kept
        {"a word here", 2, 2, "a /*  */word here"},     // nothing selected: inserted at the caret
    };
    choose = "/* Comment Select Text */";
    for (const Case& c : cases) {
        editor.setPlainText(c.text);
        select(c.anchor, c.position);
        rightClick();
        EXPECT_EQ(editor.toPlainText(), c.after) << c.text.toStdString();
    }
}

TEST_F(EditorTest, SelectionEndingInALineEndReachesTheMenuWithIt) {
    editor.setPlainText("ab\ncd");
    select(0, 3);
    choose = "Copy";
    rightClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab\n");
    EXPECT_EQ(editor.toPlainText(), "ab\ncd");
}

TEST_F(EditorTest, DismissedMenuLeavesTextAndSelection) {
    editor.setPlainText("a word here");
    select(2, 7);
    choose.clear();
    rightClick();
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(editor.toPlainText(), "a word here");
    EXPECT_EQ(editor.textCursor().selectedText(), "word ");
}

TEST_F(EditorTest, ShiftStateOfTheClickEmbedsTheName) {
    makeWorkingDatabase(session, {{"t1", {"a"}}});
    editor.setPlainText("x = ''");
    select(5, 5);
    choose = "t1.a";
    rightClick(Qt::ShiftModifier);
    EXPECT_EQ(editor.toPlainText(), "x = '' || t1.a || ''");
    editor.setPlainText("x");
    select(0, 1);
    rightClick();
    EXPECT_EQ(editor.toPlainText(), "t1.a");
}

TEST_F(EditorTest, LeftClickShowsNoMenu) {
    editor.setPlainText("abc");
    editor.show();
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(menusShown, 0);
    EXPECT_EQ(editor.toPlainText(), "abc");
}

TEST_F(EditorTest, ErrorInsideTheMenuLeavesTheEditorAndKeepsWorking) {
    editor.setPlainText("a word here");
    select(2, 7);
    throwInMenu = true;
    rightClick();
    EXPECT_EQ(editor.toPlainText(), "a word here");
    EXPECT_EQ(editor.textCursor().selectedText(), "word ");
    EXPECT_EQ(host.messages, QStringList{"menu failed"});

    throwInMenu = false;
    choose = "UPPERCASE";
    rightClick();
    EXPECT_EQ(editor.toPlainText(), "a WORD here");
}

TEST_F(EditorTest, CancelledMultiSelectLeavesTheSelection) {
    makeWorkingDatabase(session, {{"t1", {"a", "b"}}});
    editor.setPlainText("SELECT x FROM t1");
    select(7, 9);
    choose = "MultiSelect";
    whenModal<QDialog>([](QDialog* d) { d->reject(); });
    rightClick();
    EXPECT_EQ(editor.toPlainText(), "SELECT x FROM t1");
    EXPECT_EQ(editor.textCursor().selectedText(), "x ");
}

TEST_F(EditorTest, ReplaceFromTheMenuKeepsTheLineEndAndCancelKeepsTheSelection) {
    makeWorkingDatabase(session, {{"t1", {"a"}}});
    choose = "Replace";

    editor.setPlainText("SELECT x\nFROM t1");
    select(7, 9);  // "x" and the line end
    QString searchShown;
    whenModal<QDialog>([&searchShown](QDialog* d) {
        auto* search = d->findChild<QLineEdit*>("SearchFieldFind");
        auto* combo = d->findChild<QComboBox*>("ComboBoxReplace");
        auto* button = d->findChild<QPushButton*>("PushButtonReplace");
        ASSERT_TRUE(search && combo && button);
        searchShown = search->text();
        combo->setCurrentIndex(combo->findText("t1.a"));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    rightClick();
    EXPECT_EQ(searchShown, "x");
    EXPECT_EQ(editor.toPlainText(), "SELECT t1.a\nFROM t1");

    editor.setPlainText("SELECT x\nFROM t1");
    select(7, 9);
    whenModal<QDialog>([](QDialog* d) { d->reject(); });
    rightClick();
    EXPECT_EQ(editor.toPlainText(), "SELECT x\nFROM t1");
    EXPECT_EQ(SelectedQueryText(&editor), "x\n");
}

TEST_F(EditorTest, DroppedDataFilesReachTheLoaderAfterTheDrop) {
    QList<QStringList> handed;
    editor.setDropHandler([&handed](const QStringList& paths) { handed << paths; });

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/data/a.csv"), QUrl::fromLocalFile("/data/b.TXT"),
                  QUrl::fromLocalFile("/data/c.ini"), QUrl::fromLocalFile("/data/d.log"),
                  QUrl("https://example.invalid/e.csv")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &drop);

    EXPECT_TRUE(handed.isEmpty());  // nothing runs inside the drop event
    QCoreApplication::processEvents();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0], (QStringList{"/data/a.csv", "/data/b.TXT", "/data/d.log"}));
    EXPECT_EQ(editor.toPlainText(), "");
}

TEST_F(EditorTest, DropWithoutDataFilesIsRefused) {
    int calls = 0;
    editor.setDropHandler([&calls](const QStringList&) { ++calls; });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/data/settings.ini"), QUrl::fromLocalFile("/data/db.sqlite")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(editor.toPlainText(), "");
}

}  // namespace
