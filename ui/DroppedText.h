#pragma once
// What a drop of text makes of a plain-text editor's text, worked out before the drop is taken, so
// that the editor can check it against what it takes (ui/EditorText.h) and refuse the drag while it
// still moves over the editor; and a drag of the editor's selection out of it that may only copy.

#include <QString>
#include <functional>
#include <optional>

class QDropEvent;
class QMouseEvent;
class QPlainTextEdit;

// A change of an editor's text: its characters [from, to) replaced by `text` (a CR LF in it is one
// line end, as the editor takes it); `caret` is where the caret stands once the change is made.
struct TextChange {
    int from = 0;
    int to = 0;
    QString text;
    int caret = 0;
};

// The change a drop of text at the event's point would make, as Qt makes it: the text goes in at
// the point; a move of the editor's own selection also takes the selection out of its place, so the
// change runs from the nearer of the two to the farther. None when the drop carries no text or puts
// the selection back where it stands.
std::optional<TextChange> DroppedTextChange(const QPlainTextEdit* editor, const QDropEvent* event);

// Makes a drop of text on the editor as that change, one step to undo, the caret after the dropped
// text (as Qt's own drop leaves it), and accepts the event with its proposed action. What is made is
// the very change DroppedTextChange gave, so a check of that change is a check of the drop. It also
// keeps the program running: Qt 6.4's own drop puts the text in inside an edit block and then
// scrolls to it while the layout of the line still holds the text before the drop; on a line that
// wraps it reads past that layout and the program ends. Here the change is made whole first, and
// the caret shown after. The caller ends the editor's own drag state (a drag leave) after this.
void MakeTextDrop(QPlainTextEdit* editor, QDropEvent* event);

// Whether a mouse press on the editor's viewport is on its selection, where a drag of it may start.
bool PressOnSelection(const QPlainTextEdit* editor, const QMouseEvent* event);

// Runs `move`, the editor's own answer to a mouse move that may start a drag of its selection, so
// that the drag can only copy. Qt offers a drag of the selection as a move only while the text can
// be edited, and takes the selection out when the drag ends as a move somewhere else: for the move
// the editor takes no edits. It takes them again as soon as the drag runs (a drop back into it is
// checked as any drop), and in any case once the move is over.
void MoveWithDragAsCopy(QPlainTextEdit* editor, const std::function<void()>& move);
