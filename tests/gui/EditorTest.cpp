#include "dialogs/WindowQueryReview.h"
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
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <stdexcept>

using namespace editortest;

namespace {

// Returns once the event loop has run everything queued to it before the call (what is queued runs
// in turn), however long that takes.
void runWhatIsQueued() {
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    ASSERT_TRUE(QTest::qWaitFor([&reached] { return reached; }, 60'000));
}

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
    // Shows the editor at the size of a usual window; whether the window system showed it.
    bool showEditor() {
        editor.resize(800, 600);
        editor.show();
        return QTest::qWaitForWindowExposed(&editor, 60'000);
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

// A paste (the keyboard's, the menu's or a drop of text) puts the whole text in when no line would
// cost more to lay out than the editor lays out in good time; otherwise it is refused with the
// reason, and the editor keeps its text, caret and selection. Megabytes in lines go in, and so does
// a line of 999,999 letters with no place to break it. The editor is shown, so that what is pasted
// is laid out.
TEST_F(EditorTest, APasteThatWouldMakeALineTooCostlyIsRefusedWithTheReason) {
    enum class Way { Keyboard, Menu, Drop };
    const QString y600000(600000, u'y');
    const QString z600000(600000, u'z');
    const QString inLines = longqueries::queryInLines(5 * 1024 * 1024);
    const QString oneLine = longqueries::queryOnOneLine(5 * 1024 * 1024);
    const QString hex = longqueries::hexBlobInsert(5 * 1024 * 1024);
    const QString ideographs(500001, QChar(0x4E00));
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
         "line 1 would hold " + longqueries::grouped(hex.size()) + wholeLine, {Way::Keyboard, Way::Menu, Way::Drop}},
        {"a run of 999,999 letters", "", 0, 0, QString(kLongestEditorLineToLayOut - 1, u'z'), {},
         {Way::Keyboard, Way::Menu}},
        {"500,001 ideographs, which take twice as long as letters", "", 0, 0, ideographs,
         "line 1 would hold 500,001 characters that take as long to lay out as 1,000,002 plain ones (ideographs, "
         "emoji, Thai and combining marks take longer), and the query editor takes lines of at most 1,000,000 plain "
         "characters",
         {Way::Keyboard, Way::Menu, Way::Drop}},
        {"600,000 letters into the middle of a line of 600,000", "a\n" + y600000 + "\nb", 300002, 300002, z600000,
         "line 2 would hold 1,200,000" + wholeLine, {Way::Keyboard, Way::Menu, Way::Drop}},
        {"the same over 300,000 of them", "a\n" + y600000 + "\nb", 150002, 450002, z600000, {},
         {Way::Keyboard, Way::Menu}},
        {"a last line that joins the rest of the line", "a\n" + y600000, 300002, 300002,
         "x\n" + QString(700000, u'z') + "z", "line 3 would hold 1,000,001" + wholeLine, {Way::Keyboard, Way::Menu}},
        {"after a paragraph separator, on the editor's next line", "", 0, 0,
         "a" + QString(QChar::ParagraphSeparator) + QString(kLongestEditorLineToLayOut + 1, u'z'),
         "line 2 would hold 1,000,001" + wholeLine, {Way::Keyboard}},
    };
    ASSERT_TRUE(showEditor());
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
                // Typing goes on where the paste ended (a blank, which the longest line pasted still takes).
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

// A line full of places to break is still laid out whole at every change of it: one costlier than
// the editor takes is found by its length in characters (a surrogate pair counts once) and its
// cost (a character outside the basic plane costs two letters), with what the editor holds beside
// a change on its first and last line counted in.
TEST(EditorTextLines, ALineTooLongToLayOutIsFoundHoweverManyPlacesToBreakItHolds) {
    const QString words = QString("ab ").repeated(kLongestEditorLineToLayOut / 3);  // 999,999 characters
    // 666,666 characters in 999,999 UTF-16 units, as costly as 999,999 letters
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80 ").repeated(kLongestEditorLineToLayOut / 3);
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
        {"characters outside the basic plane count once, at twice a letter's cost", emoji, 0, 0, std::nullopt},
        {"one more of them", emoji + QString::fromUtf8("\xF0\x9F\x98\x80"), 0, 0,
         OverlongRun{1, 666667, true, kLongestEditorLineToLayOut + 1}},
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
            EXPECT_EQ(found->cost, c.found->cost);  // 0 where every character is plain
            EXPECT_TRUE(found->wholeLine);
        }
    }
    EXPECT_EQ(OverlongRunReason(OverlongRun{3, 1200000, true}, true),
              "line 3 would hold 1,200,000 characters, and the query editor takes lines of at most 1,000,000 "
              "characters");
}

// A key that would leave a line costlier than the editor lays out in good time does nothing: a
// letter typed at the end of a line of 1,000,000 letters, or a line separator (Shift+Return, which
// breaks the line on the screen only) there; Delete at the end of a line or Backspace at the start
// of the next joining two lines of 600,000; Delete or Backspace of a selection holding the line
// end, a letter typed over that line end, Ctrl+X of it. The editor beeps and says why at the caret,
// without a box; the text stays as it was. Keys that leave every line within the limit work as
// ever.
TEST_F(EditorTest, AKeyThatWouldMakeALineTooCostlyDoesNothingAndSaysWhy) {
    const QString run(600000, u'y');
    const int end = 2 + run.size();  // the end of the first long line
    const QString lineOfWords = QString("ab ").repeated(kLongestEditorLineToLayOut / 3) + "a";
    const QString longest(kLongestEditorLineToLayOut, u'x');
    const QString limit = " characters, and the query editor takes lines of at most 1,000,000 characters";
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
        {"a letter at the end of a line of 1,000,000", "a\n" + longest, 2 + int(longest.size()),
         2 + int(longest.size()), Qt::Key_Q, "q", "Can't type: line 2 would hold 1,000,001" + limit, {}},
        {"a line separator (Shift+Return) there, which the editor's line holds", "a\n" + longest,
         2 + int(longest.size()), 2 + int(longest.size()), Qt::Key_Return, {},
         "Can't type: line 2 would hold 1,000,001" + limit, {}, Qt::ShiftModifier},
        {"a letter at the end of a line of 999,999", "a\n" + longest.mid(1), 1 + int(longest.size()),
         1 + int(longest.size()), Qt::Key_Q, "q", {}, "a\n" + longest.mid(1) + "q"},
        {"Delete at a line end joining two lines", "a\n" + run + "\n" + run, end, end, Qt::Key_Delete, {},
         "Can't delete: line 2 would hold 1,200,000" + limit, {}},
        {"Backspace at a line start joining two lines", "a\n" + run + "\n" + run, end + 1, end + 1,
         Qt::Key_Backspace, {}, "Can't delete: line 2 would hold 1,200,000" + limit, {}},
        {"Backspace of a selection holding the line end", "a\n" + run + "\nb\n" + run, end + 3, end,
         Qt::Key_Backspace, {}, "Can't delete: line 2 would hold 1,200,000" + limit, {}},
        {"Delete of a selection holding the line end", "a\n" + run + "\nb\n" + run, end, end + 3, Qt::Key_Delete,
         {}, "Can't delete: line 2 would hold 1,200,000" + limit, {}},
        {"Delete joining a long line and a short one", "a\n" + run + "\nb", end, end, Qt::Key_Delete, {}, {},
         "a\n" + run + "b"},
        {"a letter over a selected line end", "a\n" + run + "\n" + run, end, end + 1, Qt::Key_Q, "q",
         "Can't type: line 2 would hold 1,200,001" + limit, {}},
        {"Ctrl+X of the line end between two lines", "a\n" + run + "\n" + run, end, end + 1, Qt::Key_X, {},
         "Can't cut: line 2 would hold 1,200,000" + limit, {}, Qt::ControlModifier},
        {"Ctrl+X of a word", "a\n" + run + " bc", end + 1, end + 3, Qt::Key_X, {}, {}, "a\n" + run + " ",
         Qt::ControlModifier},
        // far from either end of the line, which the check counts in whole
        {"a blank in the middle of a line of words as long as the editor takes", "a\n" + lineOfWords, 500002, 500002,
         Qt::Key_Space, " ", "Can't type: line 2 would hold 1,000,001" + limit, {}},
    };
    ASSERT_TRUE(showEditor());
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
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 60'000));
            EXPECT_EQ(QToolTip::text(), PlainToolTip(c.refusal));
        }
    }
    QToolTip::hideText();
}

// Any character Qt puts in for a key is checked, not only a printable one, and counted at what it
// costs to lay out. At the end of a line of 1,000,000 letters, a word joiner, a private-use
// character, a no-break space, a letter outside the basic plane, a zero-width non-joiner and a
// letter would each make the line longer than the editor takes; after 999,999 letters, a letter
// outside the basic plane (twice a letter's cost) and a zero-width non-joiner (a joiner, five times)
// still would, while a word joiner, a private-use character, a letter and a blank go in. On a letter
// that carries 30 combining marks a 31st is refused; on one with 29, the 30th goes in. Each refusal
// comes with a beep and the words at the caret, and a key that types nothing (a letter with Ctrl)
// changes nothing and says nothing.
TEST_F(EditorTest, EveryCharacterAKeyPutsInKeepsTheRule) {
    const QString full = "a\n" + QString(kLongestEditorLineToLayOut, u'x');
    const QString oneShort = "a\n" + QString(kLongestEditorLineToLayOut - 1, u'x');
    const QString marked = "a\n" + longqueries::letterWithMarks(kMostMarksOnOneCharacter);
    const QString markedOneShort = "a\n" + longqueries::letterWithMarks(kMostMarksOnOneCharacter - 1);
    const QString wordJoiner(QChar(0x2060));
    const QString nonJoiner(QChar(0x200C));
    const QString privateUse(QChar(0xE000));
    const QString astral = QString::fromUcs4(U"\U0001D400");
    const QString mark(QChar(0x0301));
    const struct {
        const char* what;
        QString text;  // typed at its end
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed;
        bool goesIn;  // false: refused, or nothing typed
    } cases[] = {
        {"a word joiner after 1,000,000 letters", full, Qt::Key_unknown, Qt::NoModifier, wordJoiner, false},
        {"a private-use character there", full, Qt::Key_unknown, Qt::NoModifier, privateUse, false},
        {"a no-break space there", full, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x00A0)), false},
        {"a letter outside the basic plane there", full, Qt::Key_unknown, Qt::NoModifier, astral, false},
        {"a zero-width non-joiner there", full, Qt::Key_unknown, Qt::NoModifier, nonJoiner, false},
        {"a letter there", full, Qt::Key_Q, Qt::NoModifier, "q", false},
        {"a letter with Ctrl there", full, Qt::Key_Q, Qt::ControlModifier, QString(QChar(0x11)), false},
        {"a letter outside the basic plane after 999,999 letters", oneShort, Qt::Key_unknown, Qt::NoModifier, astral,
         false},
        {"a zero-width non-joiner there", oneShort, Qt::Key_unknown, Qt::NoModifier, nonJoiner, false},
        {"a word joiner there", oneShort, Qt::Key_unknown, Qt::NoModifier, wordJoiner, true},
        {"a private-use character there", oneShort, Qt::Key_unknown, Qt::NoModifier, privateUse, true},
        {"a letter there", oneShort, Qt::Key_Q, Qt::NoModifier, "q", true},
        {"a blank there", oneShort, Qt::Key_Space, Qt::NoModifier, " ", true},
        {"a 31st combining mark", marked, Qt::Key_unknown, Qt::NoModifier, mark, false},
        {"a 30th", markedOneShort, Qt::Key_unknown, Qt::NoModifier, mark, true},
    };
    ASSERT_TRUE(showEditor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        editor.setPlainText(c.text);
        const int end = int(c.text.size());
        select(end, end);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.typed);
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.typed);
        QApplication::sendEvent(&editor, &release);
        const QString typedIn = c.text + c.typed;
        EXPECT_TRUE(host.messages.isEmpty());  // no box
        if (c.goesIn) {
            EXPECT_TRUE(editor.toPlainText() == typedIn) << editor.toPlainText().size() << " characters";
            continue;
        }
        EXPECT_TRUE(editor.toPlainText() == c.text) << editor.toPlainText().size() << " characters";
        EXPECT_EQ(editor.textCursor().anchor(), end);
        EXPECT_EQ(editor.textCursor().position(), end);
        if (c.modifiers & Qt::ControlModifier) {
            QCoreApplication::processEvents();
            EXPECT_FALSE(QToolTip::isVisible());
        } else {
            const QString words = ruleRefusalOf(typedIn);
            ASSERT_FALSE(words.isEmpty());
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 60'000));
            EXPECT_EQ(QToolTip::text(), PlainToolTip("Can't type: " + words));
        }
    }
    QToolTip::hideText();
}

// What an input method gives goes through the same rule as a typed key, as Qt takes it: a commit
// replaces the selection, and the characters it names around the caret; merely beginning to compose
// over a selection takes the selection out. Whatever would join two lines of 600,000 letters, or
// put an ideograph (twice a letter's cost) at the end of a line of 999,999, is refused at the
// caret, the editor left as it was; what keeps the lines within the rule goes in.
TEST_F(EditorTest, AnInputMethodsTextKeepsTheRule) {
    const QString run = halfLineAndMore();
    const QString text = "a\n" + run + "\n" + run;
    const int lineEnd = 2 + run.size();
    const QString oneShort = "a\n" + QString(kLongestEditorLineToLayOut - 1, u'x');
    const int oneShortEnd = int(oneShort.size());
    const QString ideograph(QChar(0x4E00));
    const struct {
        const char* what;
        QString text;
        int anchor, position;
        QString preedit, commit;
        int replaceFrom, replaceLength;  // around the caret once the selection is gone
        QString after;                   // the editor's text had it been let through
        bool refused;
    } cases[] = {
        {"a letter committed over the selected line end", text, lineEnd, lineEnd + 1, "", "q", 0, 0,
         "a\n" + run + "q" + run, true},
        {"a letter committed in place of the line end before the caret", text, lineEnd + 1, lineEnd + 1, "", "q", -1,
         1, "a\n" + run + "q" + run, true},
        {"composing begun over the selected line end", text, lineEnd, lineEnd + 1, "k", "", 0, 0, "a\n" + run + run,
         true},
        {"a line end committed over the selected line end", text, lineEnd, lineEnd + 1, "", "\n", 0, 0, text, false},
        {"letters committed on the first line", text, 1, 1, "", "bc", 0, 0, "abc\n" + run + "\n" + run, false},
        {"an ideograph committed after 999,999 letters", oneShort, oneShortEnd, oneShortEnd, "", ideograph, 0, 0,
         oneShort + ideograph, true},
        {"a letter committed there", oneShort, oneShortEnd, oneShortEnd, "", "q", 0, 0, oneShort + "q", false},
    };
    ASSERT_TRUE(showEditor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        editor.setPlainText(c.text);
        select(c.anchor, c.position);
        QInputMethodEvent event(c.preedit, {});
        event.setCommitString(c.commit, c.replaceFrom, c.replaceLength);
        QApplication::sendEvent(&editor, &event);
        EXPECT_TRUE(host.messages.isEmpty());  // no box
        if (!c.refused) {
            EXPECT_TRUE(editor.toPlainText() == c.after) << editor.toPlainText().size() << " characters";
            continue;
        }
        EXPECT_TRUE(editor.toPlainText() == c.text) << editor.toPlainText().size() << " characters";
        const QString words = ruleRefusalOf(c.after);
        ASSERT_FALSE(words.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 60'000));
        EXPECT_EQ(QToolTip::text(), PlainToolTip("Can't type: " + words));
    }
    QToolTip::hideText();
}

// What an input method composes is laid out with the caret's line as if it stood there, so it counts
// as the text it would put in: composing text that would make the line costlier than the editor lays
// out in good time is refused at the caret, never laid out, and the editor keeps its text; what keeps
// the line within the rule is shown. A commit and the composing text after it count together.
TEST_F(EditorTest, AnInputMethodsComposingTextCountsAsTheTextItWouldPutIn) {
    const QString run = halfLineAndMore();
    const QString text = "a\n" + run;
    const QString million(kLongestEditorLineToLayOut, u'z');
    const QString less(300000, u'z');
    const struct {
        const char* what;
        QString composing, commit;
        QString laidOut;  // the text with the composing text in the line, had it been let through
        bool refused;
    } cases[] = {
        {"1,000,000 letters composed at the end of a line", million, "", text + million, true},
        {"a line's worth composed after a letter committed", QString(kLongestEditorLineToLayOut - run.size(), u'z'),
         "q", text + "q" + QString(kLongestEditorLineToLayOut - run.size(), u'z'), true},
        {"300,000 composed there", less, "", text + less, false},
        {"300,000 composed after a letter committed", less, "q", text + "q" + less, false},
    };
    ASSERT_TRUE(showEditor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        editor.setPlainText(text);
        select(int(text.size()), int(text.size()));
        QInputMethodEvent event(c.composing, {});
        event.setCommitString(c.commit);
        QApplication::sendEvent(&editor, &event);
        EXPECT_TRUE(host.messages.isEmpty());  // no box
        const QTextLayout* line = editor.textCursor().block().layout();
        if (!c.refused) {
            EXPECT_TRUE(editor.toPlainText() == text + c.commit) << editor.toPlainText().size() << " characters";
            EXPECT_TRUE(line->preeditAreaText() == c.composing) << line->preeditAreaText().size() << " composed";
            QInputMethodEvent done;  // composing ends with nothing put in
            QApplication::sendEvent(&editor, &done);
            EXPECT_TRUE(line->preeditAreaText().isEmpty());
            continue;
        }
        EXPECT_TRUE(editor.toPlainText() == text) << editor.toPlainText().size() << " characters";
        EXPECT_TRUE(line->preeditAreaText().isEmpty()) << line->preeditAreaText().size() << " composed";
        const QString words = ruleRefusalOf(c.laidOut);
        ASSERT_FALSE(words.isEmpty());
        ASSERT_TRUE(ruleRefusalOf(text + c.commit).isEmpty());  // the commit alone is taken
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 60'000));
        EXPECT_EQ(QToolTip::text(), PlainToolTip("Can't type: " + words));
    }
    QToolTip::hideText();
}

// After a drop of text the caret stands just after what was dropped, in the query editor and in the
// Query Review window alike: a CR LF line end in the dropped text is one line end, one position, so
// the caret lands neither one character further per CR LF nor, at the end of the text, at its start.
TEST_F(EditorTest, AfterADropTheCaretStandsAfterWhatWasDropped) {
    const struct {
        const char* what;
        QString text;
        int at;  // where it is dropped
        QString dropped;
        QString after;
        int caret;
    } cases[] = {
        {"CR LF lines at the end of the text", "xyz", 3, "a\r\nb\r\nc", "xyza\nb\nc", 8},
        {"CR LF lines in the middle of a line", "xyz", 2, "a\r\nb\r\nc", "xya\nb\ncz", 7},
        {"LF lines at the end of the text", "xyz", 3, "a\nb", "xyza\nb", 6},
        {"one CR LF at the start", "xyz", 0, "\r\n", "\nxyz", 1},
    };
    WindowPerfQuery review("", "t");
    review.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&review, 60'000));
    ASSERT_TRUE(showEditor());
    for (QPlainTextEdit* area : {static_cast<QPlainTextEdit*>(&editor), review.TextAreaQueryReview}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (area == &editor ? ", query editor" : ", Query Review window"));
            area->setPlainText(c.text);
            QTextCursor at(area->document());
            at.setPosition(c.at);
            area->setTextCursor(at);
            QMimeData dropped;
            dropped.setText(c.dropped);
            // As the window system delivers a drag from another program, dropped at the caret.
            const QPoint point = area->cursorRect().center();
            QDragEnterEvent enter(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area->viewport(), &enter);
            QDragMoveEvent move(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area->viewport(), &move);
            QDropEvent drop(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area->viewport(), &drop);
            EXPECT_TRUE(drop.isAccepted());
            EXPECT_EQ(area->toPlainText(), c.after);
            EXPECT_FALSE(area->textCursor().hasSelection());
            EXPECT_EQ(area->textCursor().position(), c.caret);
        }
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

// The menu's Cut of the line end between two lines of 600,000 letters is refused as the Edit menu's
// Cut is: a box says it can't cut, and why; the editor, its selection and the clipboard stay as they
// were. A Cut that keeps the lines apart takes the selection out onto the clipboard.
TEST_F(EditorTest, TheMenusCutKeepsTheRuleAndSaysItCannotCut) {
    const QString run = halfLineAndMore();
    const QString text = "a\n" + run + "\n" + run;
    const int lineEnd = 2 + run.size();
    choose = "Cut";
    editor.setPlainText(text);
    select(lineEnd, lineEnd + 1);
    QGuiApplication::clipboard()->setText("before");
    rightClick();
    EXPECT_EQ(host.messages, QStringList{"Can't cut: " + ruleRefusalOf("a\n" + run + run)});
    EXPECT_TRUE(editor.toPlainText() == text) << editor.toPlainText().size() << " characters";
    EXPECT_EQ(editor.textCursor().anchor(), lineEnd);
    EXPECT_EQ(editor.textCursor().position(), lineEnd + 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    host.messages.clear();
    select(0, 1);
    rightClick();
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(editor.toPlainText() == "\n" + run + "\n" + run) << editor.toPlainText().size() << " characters";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a");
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
    runWhatIsQueued();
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
    runWhatIsQueued();  // a load the drop started would have run by now
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(editor.toPlainText(), "");
}

}  // namespace
