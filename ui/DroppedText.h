#pragma once
// What a drop of text makes of a plain-text editor's text, worked out before the drop is taken, so
// that the editor can check it against what it takes (ui/EditorText.h) and refuse the drag while it
// still moves over the editor.

#include <QString>
#include <optional>

class QDropEvent;
class QPlainTextEdit;

// A change of an editor's text: its characters [from, to) replaced by `text`.
struct TextChange {
    int from = 0;
    int to = 0;
    QString text;
};

// The change a drop of text at the event's point would make, as Qt makes it: the text goes in at
// the point; a move of the editor's own selection also takes the selection out of its place, so the
// change runs from the nearer of the two to the farther. None when the drop carries no text or puts
// the selection back where it stands.
std::optional<TextChange> DroppedTextChange(const QPlainTextEdit* editor, const QDropEvent* event);
