// What the query editor takes is what it lays out in good time: each line is counted whole, in
// characters (a surrogate pair once) and in what its characters cost to lay out; a character may
// have at most 30 combining marks; and a line holding a long run without a blank is wrapped
// anywhere, which costs what words cost.

#include "ui/EditorText.h"
#include "ui/LongRunWrap.h"
#include "workbench/QueryTextArea.h"

#include "LongQueries.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kAcute(QChar(0x0301));
const QString kBoldA = QString::fromUcs4(U"\U0001D400");  // a letter in two UTF-16 units
const QString kGrin = QString::fromUcs4(U"\U0001F600");   // an emoji in two UTF-16 units

// The editor holding `text`, its caret at `caret` (UTF-16 units), or selecting [caret, end).
void place(QPlainTextEdit& editor, const QString& text, int caret, int end = -1) {
    editor.setPlainText(text);
    QTextCursor cursor(editor.document());
    cursor.setPosition(caret);
    if (end >= 0) cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

const QString kSlower = QStringLiteral(" plain ones (ideographs, emoji, Thai and combining marks take longer), and the "
                                       "query editor takes lines of at most 1,000,000 plain characters");

// The characters and the cost of a line count the whole line around a change, whatever it holds:
// letters outside the BMP (two UTF-16 units, twice the cost of a plain letter) before the caret,
// after it, and in the selection the change replaces, are each one character.
TEST(EditorRule, ALineIsCountedWholeAroundAChangeInCharacters) {
    QPlainTextEdit editor;
    const QString bold = kBoldA.repeated(499999);  // 999,998 units; costs 999,998
    const int all = static_cast<int>(bold.size());
    const struct Case {
        const char* what;
        int caret;
        int end;
        QString text;
        std::optional<OverlongRun> found;
    } cases[] = {
        {"two letters at the end", all, -1, "ab", std::nullopt},
        {"three letters at the end", all, -1, "abc", OverlongRun{1, 500002, true, 1000001, 0}},
        {"three letters in the middle", all / 2 + 1, -1, "abc", OverlongRun{1, 500002, true, 1000001, 0}},
        {"three letters at the start", 0, -1, "abc", OverlongRun{1, 500002, true, 1000001, 0}},
        {"in place of two letters, seven", 200000, 200004, "abcdefg", OverlongRun{1, 500004, true, 1000001, 0}},
        {"in place of two letters, six", 200000, 200004, "abcdef", std::nullopt},
        {"a line end among them", all / 2 + 1, -1, "abc\ndef", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(editor, bold, c.caret, c.end);
        EXPECT_EQ(OverlongRunAfterInsert(&editor, c.text), c.found);
    }
}

// One line of emoji with blanks, a key at its end: the words count its characters, each emoji once.
TEST(EditorRule, TheWordsCountCharactersAcrossSurrogatePairs) {
    QPlainTextEdit editor;
    const QString line = (kGrin + " ").repeated(333333);  // 666,666 characters costing 999,999
    place(editor, line, static_cast<int>(line.size()));
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QStringLiteral("x")), std::nullopt);
    const std::optional<OverlongRun> found = OverlongRunAfterInsert(&editor, QStringLiteral("xy"));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (OverlongRun{1, 666668, true, 1000001, 0}));
    EXPECT_EQ(OverlongRunReason(*found, true),
              "line 1 would hold 666,668 characters that take as long to lay out as 1,000,001" + kSlower);
    // A line of plain characters keeps the plain words.
    EXPECT_EQ(OverlongRunReason(OverlongRun{3, 1000001, true, 0, 0}),
              "line 3 holds 1,000,001 characters, and the query editor takes lines of at most 1,000,000 characters");
}

// A character takes at most 30 combining marks, however they come together: the editor's marks
// before the caret and those after it count with the ones put between them; a letter put among
// them starts a new character.
TEST(EditorRule, ACharacterTakesAtMostThirtyMarksCountedAcrossAChange) {
    QPlainTextEdit editor;
    const QString thirty = "e" + kAcute.repeated(30);
    const OverlongRun tooMany{2, 0, false, 0, 31};
    const struct Case {
        const char* what;
        QString text;
        int caret;
        QString put;
        std::optional<OverlongRun> found;
    } cases[] = {
        {"a mark after 30", "a\n" + thirty, 33, kAcute, tooMany},
        {"a mark before 30", "a\nx" + kAcute.repeated(30), 3, kAcute, tooMany},
        {"a mark among 30", "a\n" + thirty, 18, kAcute, tooMany},
        {"15 marks between 8 and 8", "a\ne" + kAcute.repeated(16), 11, kAcute.repeated(15), tooMany},
        {"a letter among 30 and one more mark", "a\n" + thirty + kAcute, 18, "x", std::nullopt},
        {"a mark on a new line", "a\n" + thirty, 33, "\n" + kAcute, std::nullopt},
        {"a joiner after 30", "a\n" + thirty, 33, QString(QChar(0x200D)), tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(editor, c.text, c.caret);
        EXPECT_EQ(OverlongRunAfterInsert(&editor, c.put), c.found);
    }
    EXPECT_EQ(OverlongRunReason(OverlongRun{1, 0, false, 0, 49998}),
              "line 1 holds a character with 49,998 combining marks, and the query editor takes at most 30 on one "
              "character");
}

// What a line costs: plain characters once, ideographs and characters outside the BMP twice,
// combining marks five times, Thai ten times; the line of a million plain characters' worth is taken
// and one more is not. Unicode's places to break a line play no part: a line of "ab-" or of
// ideographs is counted as any other.
TEST(EditorRule, ALineIsTakenUpToAMillionPlainCharactersWorth) {
    const QString ideograph(QChar(0x4E00));
    const QString thai(QChar(0x0E01));
    const QString marked = "e" + kAcute.repeated(4);  // costs 21
    const struct Case {
        const char* what;
        QString line;
        std::optional<OverlongRun> found;
    } cases[] = {
        {"1,000,000 plain characters", QString(1000000, u'w'), std::nullopt},
        {"1,000,001 plain characters", QString(1000001, u'w'), OverlongRun{1, 1000001, true, 0, 0}},
        {"ab- repeated", QStringLiteral("ab-").repeated(333333), std::nullopt},
        {"500,000 ideographs", ideograph.repeated(500000), std::nullopt},
        {"500,001 ideographs", ideograph.repeated(500001), OverlongRun{1, 500001, true, 1000002, 0}},
        {"500,000 letters outside the BMP", kBoldA.repeated(500000), std::nullopt},
        {"100,000 Thai letters", thai.repeated(100000), std::nullopt},
        {"100,001 Thai letters", thai.repeated(100001), OverlongRun{1, 100001, true, 1000010, 0}},
        {"letters with four marks", marked.repeated(47620), OverlongRun{1, 238100, true, 1000020, 0}},
        {"fewer of them", marked.repeated(47619), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FirstOverlongRun("SELECT 1\n" + c.line + "\nSELECT 2", 1), c.found
                      ? std::optional<OverlongRun>(OverlongRun{2, c.found->characters, true, c.found->cost, 0})
                      : std::nullopt);
    }
}

// The query review window shows a line whole only when it costs at most 20,000 plain characters'
// worth and no character in it has more than 30 marks.
TEST(EditorRule, TheReviewWindowsLinesAreCountedByWhatTheyCost) {
    const QString thai(QChar(0x0E01));
    EXPECT_EQ(FirstOverlongLine(thai.repeated(2000)), std::nullopt);
    EXPECT_EQ(FirstOverlongLine("SELECT 1\n" + thai.repeated(2001)), (OverlongLine{2, 2001}));
    EXPECT_EQ(FirstOverlongLine("SELECT 1\n'e" + kAcute.repeated(30) + "'"), std::nullopt);
    EXPECT_EQ(FirstOverlongLine("SELECT 1\n'e" + kAcute.repeated(31) + "'"), (OverlongLine{2, 32}));
}

// The editor wraps at word boundaries until a line holds a run of more than 200 characters without
// a blank; then anywhere (from the first layout of the text that holds it), and at word
// boundaries again a moment after the last such run has gone.
TEST(EditorWrap, ALongRunIsWrappedAnywhereAndWordsAgainOnceItHasGone) {
    QueryTextArea editor;
    editor.resize(400, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, 60'000));
    const auto laidOutAnywhere = [&] {
        const QTextLayout* layout = editor.document()->firstBlock().layout();
        return layout->lineCount() > 0 && layout->textOption().wrapMode() == QTextOption::WrapAnywhere;
    };
    editor.setPlainText("SELECT " + QString(kLongestRunWrappedAtWords, u'w') + " FROM t");
    // Laid out, where a run too long for words would have turned the wrap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.document()->firstBlock().layout()->lineCount() > 0; }, 60'000));
    EXPECT_FALSE(WrapsAnywhere(&editor));

    // A key that makes the run one longer.
    QTextCursor caret(editor.document());
    caret.setPosition(10);
    editor.setTextCursor(caret);
    QTest::keyClick(&editor, Qt::Key_W);
    EXPECT_TRUE(WrapsAnywhere(&editor));
    EXPECT_TRUE(laidOutAnywhere());

    // A Backspace takes it away again.
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !WrapsAnywhere(&editor); }, 60'000));

    // Text loaded whole, as Load Query puts it in.
    editor.setPlainText(longqueries::jsonArrayQuery(60015));
    EXPECT_TRUE(WrapsAnywhere(&editor));
    EXPECT_TRUE(laidOutAnywhere());
    editor.setPlainText(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !WrapsAnywhere(&editor); }, 60'000));
}

}  // namespace

namespace {

// A drop of text into the middle of a line, longer than the rest of the line, as the window system
// delivers a drag from another program: the text goes in at the caret and the caret after it, and
// the program goes on (Qt's own drop asked for the caret's line before the line was laid out again,
// and read past the lines from before the drop).
TEST(EditorWrap, ADropIntoTheMiddleOfALineFindsTheCaretsLine) {
    QueryTextArea editor;
    editor.resize(400, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, 60'000));
    const struct {
        QString text;
        int at;
        QString dropped;
    } cases[] = {
        {"SELECT abcdef FROM t", 10, QString(400, u'z')},
        {"a\n" + QString(300, u'y') + "\nb", 152, QString(350, u'z')},
        {"a\n" + QString(30000, u'y') + "\nb", 15002, QString(35000, u'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const QString& line = c.text;
        const QString& dropped = c.dropped;
        editor.setPlainText(line);
        QCoreApplication::processEvents();  // laid out and shown
        QTextCursor caret(editor.document());
        caret.setPosition(c.at);
        editor.setTextCursor(caret);
        QMimeData mime;
        mime.setText(dropped);
        const QPoint point = editor.cursorRect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &move);
        QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &drop);
        QCoreApplication::processEvents();
        // Dropped where the caret stood, and the caret after what was dropped.
        QString expected = line;
        expected.insert(c.at, dropped);
        EXPECT_TRUE(editor.toPlainText() == expected) << editor.toPlainText().left(40).toStdString();
        EXPECT_EQ(editor.textCursor().position(), c.at + dropped.size());
    }
}

}  // namespace
