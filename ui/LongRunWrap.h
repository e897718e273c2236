#pragma once
// How a plain-text editor wraps its lines at its width so that a long run of characters with no
// blank (a blob literal, a minified JSON array, a line of Thai or of ideographs) costs no more to lay
// out than words. Qt wraps at word boundaries, and where a run is longer than the width, anywhere,
// at a cost that grows with the square of the run's length over the width: a run of 50,000
// characters held the editor 0.3 s at its usual width and 5.4 s at 40 px, 20 such runs on one line
// more than a minute. Wrapped anywhere, the same runs take a few tens of milliseconds at any width.
// So the editor wraps at word boundaries while its text holds no run longer than
// kLongestRunWrappedAtWords, and anywhere once it holds one (until none is left).

#include <QtGlobal>

class QPlainTextEdit;

// The longest run of characters without a blank, a Tab or a line end (in UTF-16 units) that the
// editor still wraps at word boundaries. At the narrowest width the main window takes, lines of
// such runs cost about 0.6 s a million characters (bench/long_value_bench): twice what words cost.
inline constexpr qsizetype kLongestRunWrappedAtWords = 200;

// Gives the editor a document (empty, in the editor's font) whose layout wraps at word boundaries or
// anywhere as above. Call it before anything else uses the editor's document. An editable editor
// with this layout makes a drop of text itself (MakeTextDrop, ui/DroppedText.h): Qt's own drop asks
// for the caret's line inside its edit, before a line that wraps is laid out again.
void LayOutLongRunsAnywhere(QPlainTextEdit* editor);

// Whether the editor's text is wrapped anywhere now (its longest run is longer than
// kLongestRunWrappedAtWords).
bool WrapsAnywhere(const QPlainTextEdit* editor);
