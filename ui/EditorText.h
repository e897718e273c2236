#pragma once
// Text of a plain-text editor as the query commands take it: the selection with "\n" line ends,
// the trimming of a selection's last character, and the longest line an editor takes.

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

// The longest line, in characters, that a query text area takes from a file or a paste. The editor
// lays a line out whole again at every change in it, and Qt's word wrapping takes time that grows
// with the square of a long word's length: a line of this length still costs a few tens of
// milliseconds at most, whatever it holds, while one of megabytes would hold the window for
// minutes. Queries made by other programs (an INSERT of many rows, an IN list) come on one line
// as often as not; this leaves room for a long one.
inline constexpr qsizetype kLongestEditorLine = 20000;

// A line that is too long for the editor: its number (from 1) and its length in characters.
struct OverlongLine {
    qsizetype number = 0;
    qsizetype characters = 0;
    bool operator==(const OverlongLine&) const = default;
};

// The first line of `text` with more than kLongestEditorLine characters (code points), or none.
// Lines end where the editor's do: at "\n", CR ("\r\n" counting as one line end) and U+2029.
// `before` and `after` are the characters the first and the last line are joined to (the rest of
// the editor lines a text pasted over a selection goes into), `firstNumber` the number of the
// first line.
std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before = 0, qsizetype after = 0,
                                              qsizetype firstNumber = 1);

// The first line an insert of `text` over the editor's selection (at the caret, with none) would
// make longer than kLongestEditorLine characters, with its number in the editor, or none: the text
// joins what stands before the selection on its first line and after it on its last.
std::optional<OverlongLine> OverlongLineAfterInsert(const QPlainTextEdit* editor, QStringView text);

// "line 3 holds 52,000 characters, and the query editor takes lines of at most 20,000 characters"
// ("would hold" with `would`).
QString OverlongLineReason(const OverlongLine& line, bool would = false);

// The number of characters (code points) of a text: a surrogate pair counts once.
qsizetype CharacterCount(QStringView text);
