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
#include <QInputMethodEvent>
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

// Qt lays a line out in items, a new one at every change of script or of bidirectional level
// between neighbouring characters, each costing as much as 8 plain characters beside its own: a
// line alternating two scripts or directions at every character is taken up to 111,112 characters
// (111,111 changes), where the lines of 999,998 held the window seconds. Characters of no
// script (blanks, digits after letters, punctuation) and marks go with what stands before them;
// letters of one script and direction, however many, change nothing.
TEST(EditorRule, AChangeOfScriptOrDirectionCostsWhatQtLaysOutForIt) {
    const QString changes = " plain ones (ideographs, emoji, Thai, combining marks and changes of script or direction "
                            "between neighbouring characters take longer), and the query editor takes lines of at "
                            "most 1,000,000 plain characters";
    const auto line = [](const char16_t* first, const char16_t* second, qsizetype length, qsizetype blankEvery = 0) {
        return longqueries::alternating(QString::fromUtf16(first), QString::fromUtf16(second), length, blankEvery);
    };
    const struct {
        const char* what;
        QString line;
        std::optional<OverlongRun> found;
    } cases[] = {
        {"a and β, 111,112 characters", line(u"a", u"β", 111112), std::nullopt},
        {"a and β, 111,113 characters", line(u"a", u"β", 111113), OverlongRun{2, 111113, true, 1000009, 0, 111112}},
        {"a and क", line(u"a", u"क", 111113), OverlongRun{2, 111113, true, 1000009, 0, 111112}},
        {"a and א", line(u"a", u"א", 111113), OverlongRun{2, 111113, true, 1000009, 0, 111112}},
        {"a and ا", line(u"a", u"ا", 111113), OverlongRun{2, 111113, true, 1000009, 0, 111112}},
        {"1 and ١", line(u"1", u"١", 111113), OverlongRun{2, 111113, true, 1000009, 0, 111112}},
        {"a and a right-to-left mark", line(u"a", u"\u200F", 111113), OverlongRun{2, 111113, true, 1000009, 0, 111112}},
        {"a and 漢, 105,264 characters (an ideograph costs 2)", line(u"a", u"漢", 105264), std::nullopt},
        {"a and 漢, 105,265 characters", line(u"a", u"漢", 105265), OverlongRun{2, 105265, true, 1000009, 0, 105264}},
        // A blank after every 198: the change goes on across it.
        {"a and β, a blank after every 198, 111,609 characters", line(u"a", u"β", 111609, 198), std::nullopt},
        {"a and β, a blank after every 198, 111,610 characters", line(u"a", u"β", 111610, 198),
         OverlongRun{2, 111610, true, 1000002, 0, 111049}},
        {"the issue's line of a and β", line(u"a", u"β", 999998), OverlongRun{2, 999998, true, 8999974, 0, 999997}},
        // Nothing changes.
        {"a and 1 (digits after letters go with them)", line(u"a", u"1", 1000000), std::nullopt},
        {"β and γ", line(u"β", u"γ", 1000000), std::nullopt},
        {"a and a blank", line(u"a", u" ", 1000000), std::nullopt},
        {"a and a left-to-right mark", line(u"a", u"\u200E", 1000000), std::nullopt},
        {"א and ב", line(u"א", u"ב", 1000000), std::nullopt},
        {"a and ( ", line(u"a", u"(", 1000000), std::nullopt},
        {"a and an acute (a mark goes with its letter)", line(u"a", u"\u0301", 333332), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<OverlongRun> found = FirstOverlongRun("SELECT 1\n" + c.line + "\nSELECT 2");
        EXPECT_EQ(found, c.found);
        if (found && c.found && found->changes) {
            EXPECT_EQ(OverlongRunReason(*found),
                      "line 2 holds " + longqueries::grouped(found->characters) +
                          " characters that take as long to lay out as " + longqueries::grouped(found->cost) + changes);
        }
    }
    // A change typed counts as one: a letter of another script at the end of a line of 999,991 letters.
    QPlainTextEdit editor;
    place(editor, QString(999991, u'w'), 999991);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QStringLiteral("β")), std::nullopt);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QStringLiteral("βa")), (OverlongRun{1, 999993, true, 1000009, 0, 2}));
}

// Every script whose words Qt finds with a dictionary (no blanks stand between them) costs ten plain
// characters a character, as Thai does: a line of 100,000 is taken, one of 100,001 is not.
TEST(EditorRule, EveryScriptBrokenWithADictionaryCostsWhatThaiCosts) {
    const struct {
        const char* script;
        char32_t letter;
    } scripts[] = {
        {"Thai", U'\u0E01'},          {"Lao", U'\u0E81'},           {"Myanmar", U'\u1000'},
        {"Myanmar Extended-A", U'\uAA60'}, {"Myanmar Extended-B", U'\uA9E0'}, {"Khmer", U'\u1780'},
        {"Khmer Symbols", U'\u19E0'}, {"Tai Le", U'\u1950'},        {"New Tai Lue", U'\u1980'},
        {"Tai Tham", U'\u1A20'},      {"Tai Viet", U'\uAA80'},      {"Ahom", U'\U00011700'},
    };
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.script);
        const QString letter = QString::fromUcs4(&s.letter, 1);
        EXPECT_EQ(LayoutCost(s.letter), 10);
        EXPECT_EQ(FirstOverlongRun(letter.repeated(100000)), std::nullopt);
        EXPECT_EQ(FirstOverlongRun("SELECT 1\n" + letter.repeated(100001)), (OverlongRun{2, 100001, true, 1000010, 0}));
    }
    // Scripts written with blanks between words cost what a plain letter does.
    for (const char32_t letter : {U'\u0915', U'\u05D0', U'\u0627', U'\u0431', U'\u10D0'}) EXPECT_EQ(LayoutCost(letter), 1);
}

// The whole text is bounded too: 6,000,000 characters at most (a character outside the BMP counting
// once), whatever its lines; past that, a change or a text is refused with the size it would have.
TEST(EditorRule, TheWholeTextHoldsAtMostSixMillionCharacters) {
    const QString lines = longqueries::queryInLines(kMostEditorCharacters - 100).left(kMostEditorCharacters - 100);
    ASSERT_EQ(lines.size(), kMostEditorCharacters - 100);
    EXPECT_EQ(FirstOverlongRun(lines + QString(100, u'x')), std::nullopt);
    EXPECT_EQ(FirstOverlongRun(lines + QString(101, u'x')),
              (OverlongRun{0, kMostEditorCharacters + 1, false, 0, 0, 0, true}));
    EXPECT_EQ(FirstOverlongRun(QString(kGrin + "\n").repeated(kMostEditorCharacters / 2)), std::nullopt);
    EXPECT_EQ(OverlongRunReason(OverlongRun{0, 10000009, false, 0, 0, 0, true}),
              "the query holds 10,000,009 characters, and the query editor takes at most 6,000,000 characters in all");

    QPlainTextEdit editor;
    place(editor, lines + QString(90, u'x'), 0);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(10, u'y')), std::nullopt);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(11, u'y')),
              (OverlongRun{0, kMostEditorCharacters + 1, false, 0, 0, 0, true}));
    // In place of a selection, the selection's characters leave.
    place(editor, lines + QString(90, u'x'), 0, 5);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(15, u'y')), std::nullopt);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(16, u'y')),
              (OverlongRun{0, kMostEditorCharacters + 1, false, 0, 0, 0, true}));
    // Letters outside the BMP count once.
    place(editor, lines + QString(90, u'x'), 0);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, kGrin.repeated(10)), std::nullopt);
    EXPECT_EQ(OverlongRunReason(*OverlongRunAfterInsert(&editor, kGrin.repeated(11)), true),
              "the query would hold 6,000,001 characters, and the query editor takes at most 6,000,000 characters in "
              "all");
}

// A load or Ctrl+End lays the long lines at the top and the end of the text out whole: lines that
// each cost more than 100,000 plain characters' worth may cost 1,500,000 together, counted where a
// change leaves one of its lines long; a change among short lines is never refused for them.
TEST(EditorRule, TheLongLinesTogetherCostAtMostOneAndAHalfMillion) {
    const QString a = longqueries::longLines(1, 999999);
    const QString b = longqueries::longLines(1, 499999);
    EXPECT_EQ(FirstOverlongRun(a + "\nSELECT 1\n" + b + "w"), std::nullopt);
    EXPECT_EQ(FirstOverlongRun(a + "\nSELECT 1\n" + b + "ww"), std::nullopt);
    EXPECT_EQ(FirstOverlongRun(a + "\nSELECT 1\n" + b + "www"), (OverlongRun{0, 0, false, 1500001, 0, 0, true, 2}));
    // Lines of 100,000 are not long; Thai letters cost ten each.
    const QString sevenOf200000 = longqueries::longLines(7, 200000);
    EXPECT_EQ(FirstOverlongRun(sevenOf200000 + "\n" + longqueries::longLines(2, 100000)), std::nullopt);
    EXPECT_EQ(FirstOverlongRun(sevenOf200000 + "\n" + longqueries::longLines(1, 100001)),
              (OverlongRun{0, 0, false, 1500001, 0, 0, true, 8}));
    EXPECT_EQ(FirstOverlongRun(a + "\n" + QString(QChar(0x0E01)).repeated(50001)),
              (OverlongRun{0, 0, false, 1500009, 0, 0, true, 2}));

    QPlainTextEdit editor;
    const QString text = a + "\nSELECT 1\n" + b;
    place(editor, text, static_cast<int>(text.size()));
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QStringLiteral("ww")), std::nullopt);
    const std::optional<OverlongRun> found = OverlongRunAfterInsert(&editor, QStringLiteral("www"));
    EXPECT_EQ(found, (OverlongRun{0, 0, false, 1500001, 0, 0, true, 2}));
    ASSERT_TRUE(found);
    EXPECT_EQ(OverlongRunReason(*found, true),
              "the query would hold 2 lines that each take as long to lay out as more than 100,000 plain characters, "
              "as long as 1,500,001 together, and the query editor takes at most 1,500,000 in such lines");
    // Among the short lines: a short change goes in, a new long line does not.
    place(editor, text, static_cast<int>(a.size()) + 3);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(10000, u'x')), std::nullopt);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(100000, u'x')),
              (OverlongRun{0, 0, false, 1600006, 0, 0, true, 3}));
}

// Scrolled to the end, the editor lays out the lines before the last one by one: a line costing more
// than 200,000 plain characters' worth is taken only where the other lines hold at most 20,000
// characters together (a character outside the BMP counting once, line ends not counted), whether the
// text is loaded whole or changed where the long line is or among the other lines.
TEST(EditorRule, ALineOfMoreThanTwoHundredThousandStandsBesideAtMostTwentyThousandCharacters) {
    using longqueries::longLines;
    const QString thai(QChar(0x0E01));
    const struct {
        const char* what;
        QString text;
        std::optional<OverlongRun> found;
    } cases[] = {
        {"200,000 beside 30,000", longLines(1, 200000) + "\n" + QString(30000, u'x'), std::nullopt},
        {"200,001 beside 20,000 in lines", longLines(1, 200001) + "\n" + QString(10000, u'x') + "\n" + QString(10000, u'x'),
         std::nullopt},
        {"200,001 beside 20,001", QString(10000, u'x') + "\n" + longLines(1, 200001) + "\n" + QString(10001, u'x'),
         OverlongRun{0, 0, false, 200001, 0, 0, true, 0, 20001}},
        {"999,999 at the end of 4,000,000", longqueries::queryInLines(4000000) + longLines(1, 999999),
         OverlongRun{0, 0, false, 999999, 0, 0, true, 0, 3950000}},
        {"20,000 emoji beside 999,999", longLines(1, 999999) + "\n" + kGrin.repeated(20000), std::nullopt},
        {"20,001 emoji beside 999,999", longLines(1, 999999) + "\n" + kGrin.repeated(20001),
         OverlongRun{0, 0, false, 999999, 0, 0, true, 0, 20001}},
        {"20,001 Thai letters beside 20,001", thai.repeated(20001) + "\n" + QString(20001, u'x'),
         OverlongRun{0, 0, false, 200010, 0, 0, true, 0, 20001}},
        {"two of 600,000 beside 20,001", longLines(1, 600000) + "\n" + QString(20001, u'x') + "\n" + longLines(1, 600000),
         OverlongRun{0, 0, false, 600000, 0, 0, true, 0, 20001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FirstOverlongRun(c.text), c.found);
    }

    QPlainTextEdit editor;
    // Among the other lines: their characters, counted once each, and the long line elsewhere.
    const QString text = longLines(1, 999999) + "\n" + (kGrin.repeated(1999) + "\n").repeated(10) + kGrin.repeated(9);
    place(editor, text, static_cast<int>(text.size()));
    EXPECT_EQ(OverlongRunAfterInsert(&editor, kGrin), std::nullopt);
    const std::optional<OverlongRun> found = OverlongRunAfterInsert(&editor, kGrin + "\n" + kGrin);
    EXPECT_EQ(found, (OverlongRun{0, 0, false, 999999, 0, 0, true, 0, 20001}));
    ASSERT_TRUE(found);
    EXPECT_EQ(OverlongRunReason(*found, true),
              "the query would hold a line that takes as long to lay out as 999,999 plain characters and 20,001 "
              "characters in its other lines, and the query editor takes a line of more than 200,000 plain "
              "characters only where the other lines hold at most 20,000 characters");
    // In place of a selection among them, the selection's characters leave.
    place(editor, text, 1000000, 1000004);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(3, u'y')), std::nullopt);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QString(4, u'y')), (OverlongRun{0, 0, false, 999999, 0, 0, true, 0, 20001}));
    // On the line that grows long, with many characters elsewhere.
    place(editor, QString(20001, u'x') + "\n" + longLines(1, 200000), 20002);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QStringLiteral("w")), (OverlongRun{0, 0, false, 200001, 0, 0, true, 0, 20001}));
    place(editor, QString(20000, u'x') + "\n" + longLines(1, 200000), 20001);
    EXPECT_EQ(OverlongRunAfterInsert(&editor, QStringLiteral("w")), std::nullopt);
}

// The query review window shows a line whole only when it costs at most 20,000 plain characters'
// worth and no character in it has more than 30 marks; the line found is given with its length in
// characters, whatever was found on it.
TEST(EditorRule, TheReviewWindowsLinesAreCountedByWhatTheyCost) {
    const QString thai(QChar(0x0E01));
    EXPECT_EQ(FirstOverlongLine(thai.repeated(2000)), std::nullopt);
    EXPECT_EQ(FirstOverlongLine("SELECT 1\n" + thai.repeated(2001)), (OverlongLine{2, 2001}));
    EXPECT_EQ(FirstOverlongLine("SELECT 1\n'e" + kAcute.repeated(30) + "'"), std::nullopt);
    EXPECT_EQ(FirstOverlongLine("SELECT 1\n'e" + kAcute.repeated(31) + "'"), (OverlongLine{2, 34}));
    // The characters after the marks count too, and a letter outside the BMP counts once.
    EXPECT_EQ(FirstOverlongLine("SELECT 1\nSELECT 'e" + kAcute.repeated(31) + "' AS " + kBoldA + "\nSELECT 2"),
              (OverlongLine{2, 46}));
}

// Whether every occurrence of `word` on the block lies on one line of its layout.
bool wordsWhole(const QTextBlock& block, const QString& word) {
    const QTextLayout* layout = block.layout();
    const QString text = block.text();
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const QTextLine first = layout->lineForTextPosition(static_cast<int>(at));
        const QTextLine last = layout->lineForTextPosition(static_cast<int>(at + word.size() - 1));
        if (!first.isValid() || first.lineNumber() != last.lineNumber()) return false;
    }
    return true;
}

// An ordinary query whose last line is an IN list of 79 numbers without a blank (229 characters),
// in the editor at the main window's narrowest width: every line wraps at word ends, so no word of
// the query is cut ("JOIN c/ustomers", "customer na/mes"), and the IN list wraps inside itself only.
// A line holding a minified JSON array, which would be slow to wrap at word ends, is wrapped
// anywhere, and the other lines keep their words; once it is gone, a line put in its place wraps
// at word ends again.
TEST(EditorWrap, OrdinaryLinesWrapAtWordEndsAndOnlyALineSlowToWrapThereWrapsAnywhere) {
    QueryTextArea editor;
    editor.resize(350, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, 60'000));
    QStringList numbers;
    for (int i = 1; i <= 79; ++i) numbers << QString::number(i);
    const QString inList = "WHERE o.customer_id IN (" + numbers.join(u',') + ")";
    ASSERT_EQ(inList.size(), 23 + 229);  // a run of 229 characters without a blank
    const QString query = "SELECT c.customer_id, c.customer_names, o.order_total\n"
                          "FROM orders o\n"
                          "JOIN customers c ON c.customer_id = o.customer_id\n"
                          "WHERE c.address = '1234 Boulevard of the Pioneers Springfield Industrial Park'\n" +
                          inList;
    const QStringList words = {"SELECT", "customer_id", "customer_names", "order_total", "orders",
                               "customers",     "address", "Boulevard",    "Pioneers",    "Springfield",
                               "Industrial"};
    const auto laidOut = [&] {
        for (QTextBlock b = editor.document()->firstBlock(); b.isValid(); b = b.next())
            if (b.layout()->lineCount() == 0) return false;
        return true;
    };
    const auto expectOrdinaryLinesAtWordEnds = [&](int lines) {
        QTextBlock b = editor.document()->firstBlock();
        for (int i = 0; i < lines; ++i, b = b.next()) {
            SCOPED_TRACE(b.text().left(40).toStdString());
            EXPECT_FALSE(LaidOutAnywhere(b));
            for (const QString& word : words) EXPECT_TRUE(wordsWhole(b, word)) << word.toStdString();
        }
    };

    editor.setPlainText(query);
    editor.viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor(laidOut, 60'000));
    // The narrow editor does wrap these lines.
    ASSERT_GT(editor.document()->findBlockByNumber(2).layout()->lineCount(), 1);
    ASSERT_GT(editor.document()->lastBlock().layout()->lineCount(), 1);
    expectOrdinaryLinesAtWordEnds(5);
    EXPECT_TRUE(wordsWhole(editor.document()->lastBlock(), "customer_id"));

    // Typed into: a digit more in the IN list, laid out again at word ends.
    editor.moveCursor(QTextCursor::End);
    editor.moveCursor(QTextCursor::Left);
    QTest::keyClick(&editor, Qt::Key_0);
    editor.viewport()->repaint();
    expectOrdinaryLinesAtWordEnds(5);
    EXPECT_TRUE(wordsWhole(editor.document()->lastBlock(), "customer_id"));

    // A line of a minified JSON array after them.
    QTextCursor end(editor.document());
    end.movePosition(QTextCursor::End);
    end.insertText("\n" + longqueries::jsonArrayQuery(60015).trimmed());
    editor.viewport()->repaint();
    const QTextBlock json = editor.document()->lastBlock();
    editor.document()->documentLayout()->blockBoundingRect(json);
    EXPECT_TRUE(LaidOutAnywhere(json));
    expectOrdinaryLinesAtWordEnds(5);
    // Loaded whole, as Load Query puts it in, the same.
    editor.setPlainText(query + "\n" + longqueries::jsonArrayQuery(60015).trimmed());
    editor.viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor(laidOut, 60'000));
    EXPECT_TRUE(LaidOutAnywhere(editor.document()->lastBlock()));
    expectOrdinaryLinesAtWordEnds(5);

    // Alone in the editor, the one line laid out as the text is put in.
    for (const QString& line : {longqueries::jsonArrayQuery(60015).trimmed(),
                                longqueries::alternating("a", QStringLiteral("क"), 20000)}) {
        editor.setPlainText(line);
        EXPECT_TRUE(LaidOutAnywhere(editor.document()->firstBlock()));
    }
    editor.setPlainText(query + "\n" + longqueries::jsonArrayQuery(60015).trimmed());
    editor.viewport()->repaint();

    // The JSON line replaced by an ordinary one: at word ends again.
    QTextCursor last(editor.document()->lastBlock());
    last.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    last.insertText("ORDER BY c.customer_names, o.order_total DESC, c.customer_id");
    editor.viewport()->repaint();
    EXPECT_FALSE(LaidOutAnywhere(editor.document()->lastBlock()));
    EXPECT_TRUE(wordsWhole(editor.document()->lastBlock(), "customer_names"));
    expectOrdinaryLinesAtWordEnds(5);
}

// An input method's composing text is laid out with the line it stands in: a composing text of
// 20,000 letters at the end of a run wraps its line anywhere while it is shown, and the line wraps
// at word ends again once it is taken back.
TEST(EditorWrap, AComposingTextIsWrappedWithItsLine) {
    QueryTextArea editor;
    editor.resize(350, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, 60'000));
    editor.setPlainText("SELECT 1\nSELECT '" + QString(100, u'w'));
    editor.moveCursor(QTextCursor::End);
    editor.viewport()->repaint();
    const QTextBlock line = editor.document()->lastBlock();
    ASSERT_FALSE(LaidOutAnywhere(line));

    QInputMethodEvent compose(QString(20000, u'w'), {});
    QApplication::sendEvent(&editor, &compose);
    editor.viewport()->repaint();
    ASSERT_EQ(line.layout()->preeditAreaText().size(), 20000);  // shown
    EXPECT_TRUE(LaidOutAnywhere(line));

    QInputMethodEvent takenBack(QString(), {});
    QApplication::sendEvent(&editor, &takenBack);
    editor.viewport()->repaint();
    EXPECT_TRUE(line.layout()->preeditAreaText().isEmpty());
    EXPECT_EQ(editor.toPlainText(), "SELECT 1\nSELECT '" + QString(100, u'w'));
    EXPECT_FALSE(LaidOutAnywhere(line));
}

// Which lines wrap anywhere: only those that would be slow to wrap at word ends, a long run
// without a blank (thousands of characters) or many runs of hundreds, the more so where the script
// or the direction changes inside them. Ordinary long lines (IN lists, dumps of text, joined lines)
// wrap at word ends.
TEST(EditorWrap, ALineWrapsAnywhereOnlyWhereWrappingItAtWordEndsWouldBeSlow) {
    const struct {
        const char* what;
        QString line;
        bool anywhere;
    } cases[] = {
        {"an IN list of 79 numbers without a blank", "IN (" + QStringLiteral("1,").repeated(100) + ")", false},
        {"a run of 5,000 letters", QString(5000, u'x'), false},
        {"a run of 12,000 letters", QString(12000, u'x'), true},
        {"a minified JSON array of 60,015 characters", longqueries::jsonArrayQuery(60015), true},
        {"a blob literal of 100,000 digits", longqueries::hexBlobInsert(100000), true},
        {"10 runs of 400 joined by blanks", longqueries::runsJoinedByBlanks(10, 400), false},
        {"500 runs of 400 joined by blanks", longqueries::runsJoinedByBlanks(500, 400), true},
        {"4,975 runs of 200 joined by blanks", longqueries::runsJoinedByBlanks(4975, 200), true},
        {"a and β in turn, a blank after every 198, 2,000 characters",
         longqueries::alternating("a", QStringLiteral("β"), 2000, 198), false},
        {"a and β in turn, a blank after every 198, 20,000 characters",
         longqueries::alternating("a", QStringLiteral("β"), 20000, 198), true},
        {"an IN list of 107,918 characters", longqueries::inListOfCodes(107918), false},
        {"a dump's text of 37,831 characters", longqueries::dumpWithLongText(37831), false},
        {"a saved query with two lines joined", longqueries::savedQueryWithJoinedLines(34893), false},
        {"1,000,000 characters of words", longqueries::runsJoinedByBlanks(100000, 9), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WrapsLineAnywhere(c.line), c.anywhere);
    }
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
