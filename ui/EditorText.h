#pragma once
// Text of a plain-text editor as the query commands take it: the whole text and the selection as
// the editor holds them, with "\n" line ends, the trimming of a selection's last character, and
// what the query editor takes: no line that costs more to lay out than it can in good time, and no
// character with more combining marks than Unicode's stream-safe text format allows.

#include <QChar>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

class QPlainTextEdit;

// The editor's whole text as it holds it: its own line breaks (U+2029 between its lines, the U+2028
// that Shift+Return puts in) as "\n", every other character as it stands. This is the text that
// leaves the editor (a saved file, a run, the clipboard, a drag): QPlainTextEdit::toPlainText()
// would also turn a no-break space into a blank.
QString QueryText(const QPlainTextEdit* editor);

// The selected text as the editor holds it, with its line breaks as "\n", as QueryText gives it.
QString SelectedQueryText(const QPlainTextEdit* editor);

// Shortens the editor's selection by its last character when that character passes the test;
// the character stays in the editor, just after the selection. True when it shortened.
bool DropLastSelectedChar(QPlainTextEdit* editor, const std::function<bool(QChar)>& test);

// True for "\n", CR and the editor's own paragraph and line separators.
bool IsQueryLineEnd(QChar c);

// Whether Qt finds the words of `c`'s script with a dictionary (no blanks stand between them):
// Thai, Lao, Myanmar, Khmer and their kin Tai Le, New Tai Lue, Tai Tham, Tai Viet and Ahom.
bool BrokenWithADictionary(char32_t c);

// What a Tab costs to lay out: Qt lays each one out as an item of its own (a line of letters and
// Tabs in turn took 3.4 times as long as one of letters).
inline constexpr qsizetype kTabCost = 5;

// What laying a character out costs, in plain characters' worth (a Latin letter, a digit, a blank
// costs 1). Measured in a release build (bench/long_value_bench, the Load Query rows at the usual
// and the narrowest width, and the figures of the real window on a desktop): a line of 1,000,000
// plain characters takes the editor about 0.4 s to load and 0.3 s at a key; ideographs, Hangul
// and characters outside the Basic Multilingual Plane (emoji, CJK Extension B) take about twice
// as long, combining marks five times, a Tab kTabCost, and the scripts whose words Qt finds with a
// dictionary (BrokenWithADictionary) up to ten times (999,999 Thai characters held a desktop's
// window 9.5 s).
qsizetype LayoutCost(char32_t c);

// What a change of script or of bidirectional level between neighbouring characters costs beside
// the characters, in plain characters' worth: Qt lays each stretch of one script and one level out
// as an item of its own, shaped on its own. A line alternating `a` and `β`, `क`, `א` or `ا` (or `1`
// and `١`) at every character took 5 to 9 times as long to lay out as one of plain letters, 7 of it
// for each change (bench/long_value_bench, at the narrowest width, with the fonts these scripts
// need). Characters of no script (blanks, digits, punctuation) and combining marks go with the
// script before them, as in Qt.
inline constexpr qsizetype kItemChangeCost = 8;

// Where Qt starts a new item of a line (QTextEngine::itemize), the line's characters given one at a
// time: at each change of script, characters of no script of their own (blanks, digits,
// punctuation) and combining marks going with the script before them, and at each change of
// bidirectional level. The levels are told apart as Unicode's algorithm gives them on Qt's line:
// left-to-right letters (and European digits after them), right-to-left letters, and numbers among
// right-to-left letters or of Arabic-Indic digits; a character of no direction of its own takes its
// neighbours'; an embedding, override or isolate control starts a level of its own.
class ItemStarts {
public:
    // Whether `c` starts a new item after the characters given so far (never the line's first).
    bool startsItem(char32_t c);

private:
    enum class Level : quint8 { None, LeftToRight, RightToLeft, Number };
    bool asciiStartsItem(char16_t c);
    Level digitLevel() const;
    bool changesLevel(Level level);

    QChar::Script script_ = QChar::Script_Common;
    Level strong_ = Level::None;
    Level level_ = Level::None;
};

// A line of the query editor that costs more than this to lay out (plain characters' worth) is a long
// one: a load or Ctrl+End lays out the long lines at the top and at the end of the text whole, the
// one at the top twice when the load brings the scroll bar up (its width changes). Together they may
// cost kMostInLongEditorLines: 999,999 characters and 500,000 more in long lines load within about a
// second at every width, where two lines of 999,999 took 1.05 to 1.15 s at the usual width.
inline constexpr qsizetype kLongEditorLine = 100000;
inline constexpr qsizetype kMostInLongEditorLines = 1500000;
// Scrolled to the end, or to the top from the end, the editor lays out the lines before (or after)
// the line at the top of its view, one by one, until they are as high as that line, and for each
// one that wraps it looks through the lines of the one at the end again: a line of 999,999
// characters at the end of 4,000,000 characters in lines of 80 held Ctrl+End 12.6 s at the
// narrowest width, one of 300,000 1.2 s and one of 200,000 0.6 s; 999,999 after 20,000 characters
// 0.15 s. So a line costing more than kLongestLineAmongOthers is taken only where the lines costing
// at most that hold at most kMostBesideALongestLine characters together.
inline constexpr qsizetype kLongestLineAmongOthers = 200000;
inline constexpr qsizetype kMostBesideALongestLine = 20000;
// The most a UTF-16 unit of a line may cost (a character ten plain ones, a change beside it eight).
inline constexpr qsizetype kMostCostOfAUnit = 18;

// The most characters the query editor holds in all: every character of the text costs a little on
// its way in (decoding, the document's own copy, the comparisons with the text last saved); 6,000,000
// characters in lines of 80 load in about 0.4 s (10 or 40 lines of 999,999 held the window 1.6 to
// 2.7 s).
inline constexpr qsizetype kMostEditorCharacters = 6000000;

// The longest line, in plain characters' worth (LayoutCost), that a text area which must lay its
// text out within ~100 ms shows whole (the query review window): a line of this cost takes a few
// tens of milliseconds at most, whatever it holds.
inline constexpr qsizetype kLongestEditorLine = 20000;

// A line that costs more than kLongestEditorLine, or that holds a character with more than
// kMostMarksOnOneCharacter combining marks: its number (from 1) and its length in characters.
struct OverlongLine {
    qsizetype number = 0;
    qsizetype characters = 0;
    bool operator==(const OverlongLine&) const = default;
};

// The first line of `text` that costs more than kLongestEditorLine to lay out (its characters at
// their LayoutCost, changes of script or direction not counted: at this bound a line lays out in a
// few tens of milliseconds whatever changes on it) or holds a character with more than
// kMostMarksOnOneCharacter marks, or none. Lines end where the editor's do: at "\n",
// CR ("\r\n" counting as one line end) and U+2029. `before` and `after` are the plain characters
// the first and the last line are joined to, `firstNumber` the number of the first line.
std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before = 0, qsizetype after = 0,
                                              qsizetype firstNumber = 1);

// The most a line of the query editor may cost to lay out, in plain characters' worth (LayoutCost,
// and kItemChangeCost for each change of script or direction on it). A line is laid out whole at
// every change of it, at a cost that grows with what it holds: a line of 1,000,000 plain characters
// holds the window about 0.4 s when it is loaded, 0.5 s when it is styled and 0.3 s at a key typed
// in it, at every width the window takes (a line that would be slow to wrap at word ends is wrapped
// anywhere: LayOutLongRunsAnywhere).
inline constexpr qsizetype kLongestEditorLineToLayOut = 1000000;

// What the query editor cannot lay out in good time: a line that costs more than
// kLongestEditorLineToLayOut (`wholeLine`), with its number (from 1), its length in characters and,
// where some of them are slower than plain ones, its cost (`cost`, 0 when all are plain) and the
// changes of script or direction on it (`changes`); a character with more than
// kMostMarksOnOneCharacter combining marks (`marks`, their number); or a whole text (`wholeText`)
// of more than kMostEditorCharacters characters (its length in `characters`), whose long lines
// cost more than kMostInLongEditorLines together (`longLines` of them, at `cost`), or which holds a
// line costing more than kLongestLineAmongOthers (the costliest at `cost`) beside more than
// kMostBesideALongestLine characters in lines costing at most that (`beside`, their characters).
struct OverlongRun {
    qsizetype line = 0;
    qsizetype characters = 0;
    bool wholeLine = false;
    qsizetype cost = 0;
    qsizetype marks = 0;
    qsizetype changes = 0;
    bool wholeText = false;
    qsizetype longLines = 0;
    qsizetype beside = 0;
    bool operator==(const OverlongRun&) const = default;
};

// What of `text` the query editor cannot lay out in good time, or none: its first line that costs
// too much, numbered from `firstLine`, else the whole text when it holds more than
// kMostEditorCharacters characters (with `firstExtra` and `lastExtra`), its long lines cost more
// than kMostInLongEditorLines together or a line costing more than kLongestLineAmongOthers stands
// beside more than kMostBesideALongestLine characters. Lines end where the editor's do: at "\n", CR
// ("\r\n" counting as one line end) and U+2029 (U+2028 breaks the line inside the editor's line).
// `firstExtra` and `lastExtra` are plain characters the first and the last line hold beyond `text`,
// counted in the length of those lines and in the characters of the whole text, not in its long
// lines.
std::optional<OverlongRun> FirstOverlongRun(QStringView text, qsizetype firstLine = 1, qsizetype firstExtra = 0,
                                            qsizetype lastExtra = 0);

// What replacing the editor's characters [from, to) with `text` would leave that the editor cannot
// lay out in good time, or none: a line too costly (the first and the last line counted whole, with
// what stands before `from` and after `to` on them), else a whole text of more than
// kMostEditorCharacters characters or whose long lines pass their bounds.
std::optional<OverlongRun> OverlongRunAfterReplacing(const QPlainTextEdit* editor, int from, int to,
                                                     QStringView text);

// The same for `text` put in place of the editor's selection (at the caret, with none).
std::optional<OverlongRun> OverlongRunAfterInsert(const QPlainTextEdit* editor, QStringView text);

// The same with the Query Review window's bound: the first line that replacing the text area's
// characters [from, to) with `text` would leave costing more than kLongestEditorLine, counted as
// OverlongRunAfterReplacing counts (what stands around the change at its cost), or none.
std::optional<OverlongRun> OverlongReviewLineAfterReplacing(const QPlainTextEdit* area, int from, int to,
                                                            QStringView text);

// "line 3 holds 1,200,000 characters, and the query editor takes lines of at most 1,000,000
// characters"; where some are slower to lay out, "line 3 holds 600,000 characters that take as long
// to lay out as 1,200,000 plain ones (…), and the query editor takes lines of at most 1,000,000
// plain characters"; for marks, "line 3 holds a character with 49,998 combining marks, and the
// query editor takes at most 30 on one character"; for the whole text, "the query holds 6,000,001
// characters, and the query editor takes at most 6,000,000 characters in all" or "the query holds 2
// lines that each take as long to lay out as more than 100,000 plain characters, as long as
// 1,999,998 together, and the query editor takes at most 1,500,000 in such lines" or "the query
// holds a line that takes as long to lay out as 999,999 plain characters and 4,000,080 characters in
// its other lines, and the query editor takes a line of more than 200,000 plain characters only
// where the other lines hold at most 20,000 characters". "would hold" with `would`.
QString OverlongRunReason(const OverlongRun& run, bool would = false);

// The same words for the Query Review window's bound: "line 3 would hold 25,000 characters, and
// the Query Review window takes lines of at most 20,000 characters", or in plain characters' worth.
QString OverlongReviewLineReason(const OverlongRun& run);
