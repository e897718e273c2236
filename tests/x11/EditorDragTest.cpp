// The query editor's roads that only a real window system gives: a drag of the editor's own
// selection inside it (plain, a move, or with Ctrl, a copy), a drag of its selection out to another
// window, a drag from another widget onto it, a drag out of the Query Review window, and Ctrl+K of the
// X11 key scheme. The drags are real (QDrag, XDND): the pointer's moves and its release are given to
// the drag while it runs.

#include "support/EngineTest.h"
#include "dialogs/WindowQueryReview.h"
#include "dialogs/WindowReplaceDialog.h"
#include "ui/EditorText.h"
#include "workbench/FileTypes1.h"
#include "workbench/QueryTextArea.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QToolTip>

namespace {

// Counts the drag events a widget receives.
class DragEvents : public QObject {
public:
    explicit DragEvents(QWidget* widget) { widget->installEventFilter(this); }
    int moves = 0;
    int drops = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) ++moves;
        if (event->type() == QEvent::Drop) ++drops;
        return false;
    }
};

// Whether the program has had a move of the pointer (the X server's) to a point of the screen.
class PointerMoveSeen : public QObject {
public:
    explicit PointerMoveSeen(QPoint global) : global_(global) { QCoreApplication::instance()->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove &&
            static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == global_)
            seen = true;
        return false;
    }

private:
    QPoint global_;
};

// The editor, with the geometry of its lines open to the test.
class GeometryEditor : public QueryTextArea {
public:
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
};

class EditorX11Test : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        FileTypes1::_Initialize();
        editor.setSession(&session);
        editor.setGeometry(40, 40, 900, 500);
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, 60'000));
    }

    void select(int anchor, int position) {
        QTextCursor c(editor.document());
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(c);
        // Once more after the scroll bar that a long text brings has narrowed the lines.
        for (int i = 0; i < 2; ++i) {
            editor.ensureCursorVisible();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(editor.viewport()->rect().contains(editor.cursorRect().center()));
    }

    // Shows `window` beside the editor, where a drag out of it drops; whether the window system
    // showed it.
    static bool showBeside(QWidget& window) {
        window.setGeometry(1000, 40, 300, 100);
        window.show();
        return QTest::qWaitForWindowExposed(&window, 60'000);
    }

    // The point of the viewport at which the character at `position` is hit (its left part), or
    // just right of a line's last character: found on the visual line the character is drawn on,
    // the one that begins there where a line wraps.
    QPoint pointAt(int position) {
        const QTextBlock block = editor.document()->findBlock(position);
        const int inBlock = position - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(inBlock);
        EXPECT_TRUE(line.isValid());
        const QPointF origin = editor.blockBoundingGeometry(block).translated(editor.contentOffset()).topLeft();
        return QPointF(origin.x() + line.cursorToX(inBlock) + 2, origin.y() + line.y() + line.height() / 2).toPoint();
    }

    // Puts the pointer of the X server at `global` and returns once the program has had it there.
    // The server's pointer events come in order, so every one it sent before has been handled then
    // too: none is left to come in the middle of a drag and take the drag back to where it points.
    static void pointerTo(QPoint global) {
        // A move to where the pointer stands brings no event: it steps aside first.
        if (QCursor::pos() == global) pointerTo(global + QPoint(1, 0));
        const PointerMoveSeen moved(global);
        QCursor::setPos(global);
        ASSERT_TRUE(QTest::qWaitFor([&] { return moved.seen; }, 60'000)) << "the pointer never came";
    }

    // A real drag: pressed at `from` on `source`, moved past the drag distance, then, while the drag
    // runs, moved to `to` on `target` and released there once the target has had the drag over it,
    // the keys `modifiers` held all along (Ctrl: a copy). Returns once the drag has ended. The drag
    // starts at the pointer of the X server (Qt asks the server where it is), which stands at `from`
    // meanwhile; the moves and the release go to the drag as the test gives them.
    static void drag(QWidget* source, QPoint from, QWidget* target, QPoint to,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pointerTo(source->mapToGlobal(from));
        QTest::mousePress(source, Qt::LeftButton, modifiers, from);
        // The drag runs in an event loop of its own, nested in the test's: each step below waits there
        // for the state the one before it leads to, however long that takes.
        const int testsLevel = QThread::currentThread()->loopLevel();
        DragEvents overTarget(target);
        enum class Step { Begin, Moved, Released } step = Step::Begin;
        int movesBefore = 0;
        QDeadlineTimer giveUp;
        QTimer stepper;
        stepper.setInterval(5);
        QObject::connect(&stepper, &QTimer::timeout, [&] {
            if (QThread::currentThread()->loopLevel() <= testsLevel) return;  // the drag has not begun
            if (step == Step::Begin) {
                movesBefore = overTarget.moves;
                QTest::mouseEvent(QTest::MouseMove, target, Qt::NoButton, modifiers, to + QPoint(0, -2));
                QTest::mouseEvent(QTest::MouseMove, target, Qt::NoButton, modifiers, to);
                step = Step::Moved;
                giveUp.setRemainingTime(60'000);
            } else if (step == Step::Moved && (overTarget.moves > movesBefore || giveUp.hasExpired())) {
                // Released even if the target never had the drag: the test then fails on what it finds.
                EXPECT_GT(overTarget.moves, movesBefore) << "the drag never came over the target";
                step = Step::Released;
                stepper.stop();
                QTest::mouseRelease(target, Qt::LeftButton, modifiers, to);
            }
        });
        stepper.start();
        // Begins the drag; its event loop runs inside this move, until the release ends it.
        QTest::mouseEvent(QTest::MouseMove, source, Qt::NoButton, modifiers,
                          from + QPoint(QApplication::startDragDistance() + 8, 0));
        stepper.stop();
        if (step != Step::Released) {
            ADD_FAILURE() << "the move past the drag distance started no drag";
            QTest::mouseRelease(source, Qt::LeftButton, modifiers, from);
        }
        QCoreApplication::processEvents();  // the release, which Qt hands on to the target after the drag
    }

    GeometryEditor editor;
};

// A drag of the editor's own selection is a move: the selection leaves its place and goes in at the
// drop point, and the text between the two closes up. Where the line that then stands together
// costs more than the editor lays out in good time, though neither taking the selection out nor
// putting a copy in would make such a line, the drag is refused while it moves over the editor and
// the text stays whole. A line of "c" and 999,998 letters: "c" and the line end before it, moved to
// before "bb" on the line ahead, bring "bb" onto the long line (1,000,001 characters); "c" and the
// line end after it, moved to after "bb" on the line behind, leave "bb" and "c" on the long line.
// Moves that keep every line within the rule go through, before and after the selection.
TEST_F(EditorX11Test, AMoveOfTheEditorsOwnSelectionIsCheckedAsTheMoveItIs) {
    const QString run(kLongestEditorLineToLayOut - 2, u'y');
    const struct {
        const char* what;
        QString text;
        int from, to;  // the selection
        int press;     // the character pressed to drag it
        int at;        // where it is dropped
        QString after;  // empty: refused, the text as it was
    } cases[] = {
        {"a short word dropped before itself", "ab cd\nef", 3, 5, 4, 0, "cdab \nef"},
        {"a short word dropped after itself", "ab cd\nef", 0, 2, 1, 5, " cdab\nef"},
        {"a letter and the line end before it dropped before the letters ahead", "a\nbb\nc" + run + "\nzz", 4, 6,
         5, 2, {}},
        {"a letter and the line end after it dropped after the letters behind", "a\n" + run + "c\nbb\nzz",
         int(2 + run.size()), int(4 + run.size()), int(2 + run.size()), int(6 + run.size()), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.after.isEmpty()) {
            // Taking the selection out alone keeps the rule, and so does a copy of it put in; the
            // move as a whole does not.
            QString without = c.text;
            without.remove(c.from, c.to - c.from);
            ASSERT_FALSE(FirstOverlongRun(without).has_value());
            QString copied = c.text;
            copied.insert(c.at, c.text.mid(c.from, c.to - c.from));
            ASSERT_FALSE(FirstOverlongRun(copied).has_value());
            QString moved = without;
            moved.insert(c.at < c.from ? c.at : c.at - (c.to - c.from), c.text.mid(c.from, c.to - c.from));
            ASSERT_TRUE(FirstOverlongRun(moved).has_value());
        }
        editor.setPlainText(c.text);
        host.messages.clear();
        select(c.from, c.to);
        DragEvents events(editor.viewport());
        drag(editor.viewport(), pointAt(c.press), editor.viewport(), pointAt(c.at));
        EXPECT_GT(events.moves, 0);  // the drag ran over the editor
        EXPECT_TRUE(host.messages.isEmpty());
        if (c.after.isEmpty()) {
            EXPECT_EQ(events.drops, 0);
            EXPECT_TRUE(editor.toPlainText() == c.text) << editor.toPlainText().size() << " characters";
        } else {
            EXPECT_EQ(events.drops, 1);
            EXPECT_EQ(editor.toPlainText(), c.after);
        }
        EXPECT_FALSE(FirstOverlongRun(editor.toPlainText()).has_value());
        QToolTip::hideText();
    }
}

// A drag of the selection out of the editor (into the Replace window's Find box) is a move only
// where taking the selection out keeps the rule: taking out the line end between two lines of
// 600,000 letters (with "bb " after it) would join them into a line of 1,200,000, so that drag
// copies and the editor keeps its text; "bb" itself moves out.
TEST_F(EditorX11Test, ADragOutMovesOnlyWhatTheEditorMayGiveUp) {
    const QString run(600000, u'y');
    const QString text = "a\n" + run + "\nbb " + run;
    const int end = 2 + run.size();  // the end of the first long line
    WindowReplaceDialog replace("x", &editor, {});
    replace.move(1000, 40);
    replace.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&replace, 60'000));
    QLineEdit* find = replace.SearchFieldFind;
    const struct {
        const char* what;
        int from, to;
        int press;  // the character pressed to drag it
        QString editorAfter;
        QString found;
    } cases[] = {
        {"the line end between the long lines, and bb", end, end + 4, end + 1, text, "\nbb "},
        {"bb", end + 1, end + 3, end + 1, "a\n" + run + "\n " + run, "bb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor.setPlainText(text);
        find->clear();
        select(c.from, c.to);
        DragEvents events(find);
        drag(editor.viewport(), pointAt(c.press), find, find->rect().center());
        EXPECT_EQ(events.drops, 1);  // it went into the Find box
        EXPECT_EQ(find->text(), c.found);
        EXPECT_TRUE(editor.toPlainText() == c.editorAfter) << editor.toPlainText().size() << " characters";
        EXPECT_FALSE(FirstOverlongRun(editor.toPlainText()).has_value());
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

// A drag from another editor (as another program's) that the query editor would refuse is refused
// while it moves over the query editor: it is never dropped, and the editor it came from keeps its
// text although the drag was a move: two letters dropped into a line of 999,999 characters would
// make it longer than the editor lays out in good time. One letter there is dropped and moves the
// text in.
TEST_F(EditorX11Test, ADragFromElsewhereThatTheEditorRefusesLeavesItsSourceWhole) {
    const QString run(kLongestEditorLineToLayOut - 4, u'y');
    const QString text = "a\n" + run + " bb";
    QPlainTextEdit source;
    ASSERT_TRUE(showBeside(source));
    const int end = 2 + run.size();  // just after the run
    const struct {
        const char* what;
        QString dragged;
        QString editorAfter;  // empty: refused
    } cases[] = {
        {"two letters onto the end of the run", "qq", {}},
        {"one letter there", "q", "a\n" + run + "q bb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor.setPlainText(text);
        host.messages.clear();
        select(end, end);
        source.setPlainText(c.dragged);
        source.selectAll();
        DragEvents events(editor.viewport());
        QTextCursor first(source.document());
        const QPoint from = source.cursorRect(first).center() + QPoint(4, 0);  // on the selected text
        drag(source.viewport(), from, editor.viewport(), pointAt(end));
        EXPECT_GT(events.moves, 0);
        EXPECT_TRUE(host.messages.isEmpty());
        if (c.editorAfter.isEmpty()) {
            EXPECT_EQ(events.drops, 0);
            EXPECT_TRUE(editor.toPlainText() == text) << editor.toPlainText().size() << " characters";
            EXPECT_EQ(source.toPlainText(), c.dragged);
        } else {
            EXPECT_EQ(events.drops, 1);
            EXPECT_TRUE(editor.toPlainText() == c.editorAfter) << editor.toPlainText().size() << " characters";
            EXPECT_EQ(source.toPlainText(), "");  // moved
        }
        QToolTip::hideText();
    }
}

// A drag of the editor's selection with Ctrl held is a copy: inside the editor the selection stays
// where it was and a copy goes in at the drop point; dropped into another window, the editor keeps
// it. Without Ctrl the drag out moves it. What is dragged is what the editor holds: the no-break
// space (U+00A0) of "Jean Dupont" stays one wherever it goes.
TEST_F(EditorX11Test, ACtrlDragCopiesTheTextAsTheEditorHoldsIt) {
    const QString name = QStringLiteral("Jean") + QChar(0x00A0) + QStringLiteral("Dupont");
    const QString text = "SELECT '" + name + "'\nFROM t";  // the name at 8 to 19; "FROM t" at 21
    QPlainTextEdit other;
    ASSERT_TRUE(showBeside(other));
    const struct {
        const char* what;
        bool out;  // into the other window, at its end; else into the editor, before "t"
        Qt::KeyboardModifiers modifiers;
        QString editorAfter;
        QString otherAfter;
    } cases[] = {
        {"Ctrl-dragged inside the editor", false, Qt::ControlModifier, "SELECT '" + name + "'\nFROM " + name + "t",
         ""},
        {"Ctrl-dragged out", true, Qt::ControlModifier, text, name},
        {"dragged out", true, Qt::NoModifier, "SELECT ''\nFROM t", name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor.setPlainText(text);
        other.clear();
        host.messages.clear();
        select(8, 19);
        DragEvents events(c.out ? other.viewport() : editor.viewport());
        const QPoint to = c.out ? other.viewport()->rect().center() : pointAt(26);
        drag(editor.viewport(), pointAt(10), c.out ? other.viewport() : editor.viewport(), to, c.modifiers);
        EXPECT_EQ(events.drops, 1);
        EXPECT_EQ(QueryText(&editor), c.editorAfter);
        EXPECT_EQ(QueryText(&other), c.otherAfter);
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

// A drag of the Query Review window's selection out to another window is a move only where taking
// the selection out keeps the window's rule: taking out the line end between two lines of 15,000
// letters (with "bb " after it) would join them into a line of 30,000, longer than the window lays
// out in good time, so that drag copies and the window keeps its text; "bb" itself moves out.
TEST_F(EditorX11Test, ADragOutOfTheQueryReviewWindowMovesOnlyWhatItMayGiveUp) {
    const QString half(15000, u'y');
    const QString query = "SELECT 1\n" + half + "\nbb " + half;
    const int end = 9 + half.size();  // the end of the first long line
    editor.hide();
    WindowPerfQuery review(query, "t");
    review.setGeometry(40, 40, 900, 500);
    review.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&review, 60'000));
    ASSERT_TRUE(review.filled());
    QPlainTextEdit* area = review.TextAreaQueryReview;
    QPlainTextEdit other;
    ASSERT_TRUE(showBeside(other));
    const struct {
        const char* what;
        int from, to;
        QString areaAfter;
        QString dropped;
    } cases[] = {
        {"the line end between the long lines, and bb", end, end + 4, query, "\nbb "},
        {"bb", end + 1, end + 3, "SELECT 1\n" + half + "\n " + half, "bb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        area->setPlainText(query);
        other.clear();
        QTextCursor selection(area->document());
        selection.setPosition(c.from);
        selection.setPosition(c.to, QTextCursor::KeepAnchor);
        area->setTextCursor(selection);
        for (int i = 0; i < 2; ++i) {
            area->ensureCursorVisible();
            QCoreApplication::processEvents();
        }
        // Pressed on the first "b", which begins a line.
        QTextCursor b(area->document());
        b.setPosition(end + 1);
        const QPoint press = area->cursorRect(b).center() + QPoint(3, 0);
        ASSERT_TRUE(area->viewport()->rect().contains(press));
        ASSERT_EQ(area->cursorForPosition(press).position(), end + 1);
        DragEvents events(other.viewport());
        drag(area->viewport(), press, other.viewport(), other.viewport()->rect().center());
        EXPECT_EQ(events.drops, 1);  // it went into the other window
        EXPECT_EQ(other.toPlainText(), c.dropped);
        EXPECT_TRUE(area->toPlainText() == c.areaAfter) << area->toPlainText().size() << " characters";
    }
}

// Ctrl+K (the X11 key scheme's "delete to the end of the line") takes the rest of the caret's line,
// or its last character from just before it, and never the line end: inside a line it is not
// checked as joining the next line, so it works on a line of 999,999 characters, which joined to
// the next one would be longer than the editor takes. At a line's end it does nothing.
TEST_F(EditorX11Test, CtrlKInsideALineTakesTheRestOfTheLineOnly) {
    ASSERT_TRUE(QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).contains(QKeySequence(Qt::CTRL | Qt::Key_K)));
    const QString run(kLongestEditorLineToLayOut - 3, u'y');
    const QString text = "a\n" + run + " x\nbbbb";
    ASSERT_TRUE(FirstOverlongRun("a\n" + run + "bbbb").has_value());  // the line joined to the next
    const int blank = 2 + run.size();
    const struct {
        const char* what;
        int caret;
        QString after;
    } cases[] = {
        {"at the blank after the run", blank, "a\n" + run + "\nbbbb"},
        {"just before the line's last character", blank + 1, "a\n" + run + " \nbbbb"},
        {"at the line's end", blank + 2, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        editor.setPlainText(text);
        select(c.caret, c.caret);
        QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(editor.toPlainText() == c.after) << editor.toPlainText().size() << " characters";
        QCoreApplication::processEvents();
        EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    }
}

}  // namespace
