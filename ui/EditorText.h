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

// What laying a character out costs, in plain characters' worth (a Latin letter, a digit, a blank
// costs 1). Measured in a release build (bench/long_value_bench, the Load Query rows at the usual
// and the narrowest width, and the figures of the real window on a desktop): a line of 1,000,000
// plain characters takes the editor about 0.4 s to load and 0.3 s at a key; ideographs, Hangul
// and characters outside the Basic Multilingual Plane (emoji, CJK Extension B) take about twice
// as long, combining marks five times, and Thai, Lao, Khmer and Myanmar (whose words Qt finds with
// a dictionary, there being no blanks between them) up to ten times (999,999 Thai characters held
// a desktop's window 9.5 s).
qsizetype LayoutCost(char32_t c);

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

// The first line of `text` that costs more than kLongestEditorLine to lay out or holds a character
// with more than kMostMarksOnOneCharacter marks, or none. Lines end where the editor's do: at "\n",
// CR ("\r\n" counting as one line end) and U+2029. `before` and `after` are the plain characters
// the first and the last line are joined to, `firstNumber` the number of the first line.
std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before = 0, qsizetype after = 0,
                                              qsizetype firstNumber = 1);

// The most a line of the query editor may cost to lay out, in plain characters' worth (LayoutCost).
// A line is laid out whole at every change of it, at a cost that grows with what it holds: a line of
// 1,000,000 plain characters holds the window about 0.4 s when it is loaded, 0.5 s when it is styled
// and 0.3 s at a key typed in it, at every width the window takes (the editor wraps a line that
// holds a long run of characters without a blank anywhere, so a run costs no more than words:
// LayOutLongRunsAnywhere).
inline constexpr qsizetype kLongestEditorLineToLayOut = 1000000;

// What the query editor cannot lay out in good time: a line that costs more than
// kLongestEditorLineToLayOut (`wholeLine`), with its number (from 1), its length in characters and,
// where some of them are slower than plain ones, its cost (`cost`, 0 when all are plain); or a
// character with more than kMostMarksOnOneCharacter combining marks (`marks`, their number).
struct OverlongRun {
    qsizetype line = 0;
    qsizetype characters = 0;
    bool wholeLine = false;
    qsizetype cost = 0;
    qsizetype marks = 0;
    bool operator==(const OverlongRun&) const = default;
};

// The first line of `text` the query editor cannot lay out in good time, or none, numbered from
// `firstLine`. Lines end where the editor's do: at "\n", CR ("\r\n" counting as one line end) and
// U+2029 (U+2028 breaks the line inside the editor's line). `firstExtra` and `lastExtra` are plain
// characters the first and the last line hold beyond `text`, counted in the length of those lines.
std::optional<OverlongRun> FirstOverlongRun(QStringView text, qsizetype firstLine = 1, qsizetype firstExtra = 0,
                                            qsizetype lastExtra = 0);

// What replacing the editor's characters [from, to) with `text` would leave that the editor cannot
// lay out in good time, or none: the first and the last line are counted whole, with what stands
// before `from` and after `to` on them.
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
// query editor takes at most 30 on one character". "would hold" with `would`.
QString OverlongRunReason(const OverlongRun& run, bool would = false);

// The same words for the Query Review window's bound: "line 3 would hold 25,000 characters, and
// the Query Review window takes lines of at most 20,000 characters", or in plain characters' worth.
QString OverlongReviewLineReason(const OverlongRun& run);
