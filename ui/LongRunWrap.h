#pragma once
// How a plain-text editor wraps its lines at its width: at word ends, and anywhere only a line that
// would itself be slow to wrap at word ends. Qt wraps at word ends by looking ahead from each line's
// start to the next place it may break the line; a run of characters with no such place (a blob
// literal, a minified JSON array, an IN list written without blanks) longer than the width is
// looked through again for every line it fills before Qt breaks it anywhere, at a cost that grows
// with the square of the run's length over the width, and with the changes of script or direction
// it holds (bench/long_value_bench): a line of runs of 6,400 letters took ten times as long to wrap
// at word ends as anywhere at the narrowest width, and one alternating `a` and `ا` in runs of 400
// twice as long. Wrapped anywhere, the same lines take what their characters take. So each line is
// wrapped at word ends unless what wrapping it there adds (WordWrapExcess) passes
// kMostWordWrapExcess; an ordinary query's lines (an IN list of a few hundred characters, a long
// address in a string) keep their words whole whatever another line holds.

#include <QStringView>
#include <QtGlobal>

class QPlainTextEdit;
class QTextBlock;

// The fewest characters a line of the editor holds at the narrowest width the main window takes
// (the editor's viewport is 321 pixels wide there; its widest characters take about 20 pixels).
inline constexpr qsizetype kNarrowestLineCharacters = 16;

// What wrapping `line` at word ends adds to laying it out, in plain characters' worth (as
// LayoutCost counts, ui/EditorText.h), at the narrowest width: each run with no blank, Tab or line
// separator longer than a line of that width is looked through again for every line it fills,
// about run / (2 × kNarrowestLineCharacters) times; looking through a plain character costs a
// twentieth of laying it out, and looking past a change of script or direction as much as laying a
// character out.
qsizetype WordWrapExcess(QStringView line);

// The most that wrapping a line at word ends may add to laying it out: a run of about 8,000 plain
// characters, 200 runs of 400, or a few runs of 200 with a change of script at every character.
// It stays far below what a line may cost (1,000,000), so a line at word ends lays out in about the
// time its characters take.
inline constexpr qsizetype kMostWordWrapExcess = 100000;

// Whether the line is wrapped anywhere rather than at word ends (WordWrapExcess passes
// kMostWordWrapExcess). The editor decides it for a line as Qt lays it out: with an input method's
// composing text where it stands.
bool WrapsLineAnywhere(QStringView line);

// Gives the editor a document (empty, in the editor's font) whose layout wraps each line at word
// ends or anywhere as above. Call it before anything else uses the editor's document. An editable
// editor with this layout makes a drop of text itself (MakeTextDrop, ui/DroppedText.h): Qt's own
// drop asks for the caret's line inside its edit, before a changed line is laid out again.
void LayOutLongRunsAnywhere(QPlainTextEdit* editor);

// Whether the block is laid out wrapped anywhere (false while it is not laid out).
bool LaidOutAnywhere(const QTextBlock& block);
