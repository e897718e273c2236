#pragma once
// Text of a plain-text editor as the query commands take it: the selection with "\n" line ends,
// the trimming of a selection's last character, and what the query editor takes: no run of
// characters longer than it lays out in good time.

#include <QChar>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

class QPlainTextEdit;

// The selected text with every line end as "\n" (the editor reports line ends inside a
// selection as U+2029).
QString SelectedQueryText(const QPlainTextEdit* editor);

// Shortens the editor's selection by its last character when that character passes the test;
// the character stays in the editor, just after the selection. True when it shortened.
bool DropLastSelectedChar(QPlainTextEdit* editor, const std::function<bool(QChar)>& test);

// True for "\n", CR and the editor's own paragraph and line separators.
bool IsQueryLineEnd(QChar c);

// The longest line, in characters, that a text area which must lay its text out within ~100 ms
// shows whole (the query review window): a line of this length costs a few tens of milliseconds
// at most, whatever it holds.
inline constexpr qsizetype kLongestEditorLine = 20000;

// A line that is longer than kLongestEditorLine: its number (from 1) and its length in characters.
struct OverlongLine {
    qsizetype number = 0;
    qsizetype characters = 0;
    bool operator==(const OverlongLine&) const = default;
};

// The first line of `text` with more than kLongestEditorLine characters (code points), or none.
// Lines end where the editor's do: at "\n", CR ("\r\n" counting as one line end) and U+2029.
// `before` and `after` are the characters the first and the last line are joined to, `firstNumber`
// the number of the first line.
std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before = 0, qsizetype after = 0,
                                              qsizetype firstNumber = 1);

// The longest run of characters with no place to break the line between them that the query
// editor takes. The editor wraps its lines at the window's width; where a run has no place to
// break, Qt breaks it anywhere, at a cost that grows with the square of the run's length, at
// every change of its line. Measured in a release build at the editor's design width (bench/
// long_value_bench, the layout row): a run of 50,000 characters holds the window about 250 ms
// when it is shown and about 100 ms at a key typed beside it; 100,000 about 750 ms and 450 ms,
// twice that in an editor half as wide. A line of words, an IN list or a generated INSERT of
// megabytes has places to break everywhere and is no such run: its cost grows only with its length.
inline constexpr qsizetype kLongestUnbrokenRun = 50000;

// The longest line the query editor takes, however many places to break it holds. A line is laid
// out whole at every change of it, at a cost that grows with its length: measured in a release
// build (bench/long_value_bench, the rows of a query on one line), a line of 1,000,000 characters
// holds the window about 0.3 s when it is loaded, 0.5 s when it is styled and 0.5 s at a key
// typed in it; one of 5,000,000 takes 2 s, 3 s and 4 s.
inline constexpr qsizetype kLongestEditorLineToLayOut = 1000000;

// What the query editor cannot lay out in good time: a run of characters without a place to break
// the line, longer than kLongestUnbrokenRun, or (`wholeLine`) a line longer than
// kLongestEditorLineToLayOut; the number of its line (from 1) and its length in characters.
struct OverlongRun {
    qsizetype line = 0;
    qsizetype characters = 0;
    bool wholeLine = false;
    bool operator==(const OverlongRun&) const = default;
};

// The first run of `text` longer than kLongestUnbrokenRun characters (code points), or none, with
// its line numbered from `firstLine`. A run ends at a blank, a Tab, a line end and wherever
// Unicode's line-breaking rules let a line break (after a hyphen, between ideographs, …), as Qt's
// layout breaks lines. Lines end where the editor's do: at "\n", CR ("\r\n" counting as one line
// end) and U+2029 (U+2028 breaks the line inside the editor's line).
// `firstExtra` and `lastExtra` are characters the first and the last line hold beyond `text` (the
// rest of the editor's lines around a change), counted in the length of those lines.
std::optional<OverlongRun> FirstOverlongRun(QStringView text, qsizetype firstLine = 1, qsizetype firstExtra = 0,
                                            qsizetype lastExtra = 0);

// The first run longer than the editor takes that replacing the editor's characters [from, to)
// with `text` would leave, or none: the runs the text makes with what stands before `from` on its
// line and after `to` on its line are counted whole.
std::optional<OverlongRun> OverlongRunAfterReplacing(const QPlainTextEdit* editor, int from, int to,
                                                     QStringView text);

// The same for `text` put in place of the editor's selection (at the caret, with none).
std::optional<OverlongRun> OverlongRunAfterInsert(const QPlainTextEdit* editor, QStringView text);

// "line 3 holds 52,000 characters in a row with no place to break the line, and the query editor
// takes at most 50,000 characters in a row", or for a whole line "line 3 holds 1,200,000
// characters, and the query editor takes lines of at most 1,000,000 characters" ("would hold"
// with `would`).
QString OverlongRunReason(const OverlongRun& run, bool would = false);

// The number of characters (code points) of a text: a surrogate pair counts once.
qsizetype CharacterCount(QStringView text);

// The UTF-16 units of the first `characters` characters (code points) of a text, a surrogate pair
// counting as one character.
qsizetype UnitsOfFirstCharacters(QStringView text, qsizetype characters);
