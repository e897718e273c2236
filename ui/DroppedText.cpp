#include "ui/DroppedText.h"

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

std::optional<TextChange> DroppedTextChange(const QPlainTextEdit* editor, const QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasText()) return std::nullopt;
    // The text as the editor takes it: a CR LF line end is one line end, at one position.
    QString text = mime->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const int at = editor->cursorForPosition(event->position().toPoint()).position();
    const QTextCursor selection = editor->textCursor();
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    // Qt's own drag of the selection comes from the editor's viewport.
    const bool ownMove = event->dropAction() == Qt::MoveAction && selection.hasSelection() &&
                         (event->source() == editor || event->source() == editor->viewport());
    if (!ownMove) return TextChange{at, at, text, at + int(text.size())};
    if (at >= from && at <= to) return std::nullopt;
    QTextCursor between(editor->document());
    between.setPosition(at < from ? at : to);
    between.setPosition(at < from ? from : at, QTextCursor::KeepAnchor);
    const QString kept = between.selectedText();  // its line ends as U+2029, which end lines too
    // Dropped before the selection, the moved text comes first and what lay between follows it;
    // dropped after it, what lay between comes first.
    if (at < from) return TextChange{at, to, text + kept, at + int(text.size())};
    return TextChange{from, at, kept + text, from + int(kept.size() + text.size())};
}

void MakeTextDrop(QPlainTextEdit* editor, QDropEvent* event) {
    if (const std::optional<TextChange> change = DroppedTextChange(editor, event)) {
        QTextCursor edit(editor->document());
        edit.setPosition(change->from);
        edit.setPosition(change->to, QTextCursor::KeepAnchor);
        edit.insertText(change->text);
        QTextCursor caret(editor->document());
        caret.setPosition(change->caret);
        editor->setTextCursor(caret);
    } else {
        // The selection dropped onto itself: it stays, no longer selected.
        QTextCursor caret = editor->textCursor();
        caret.clearSelection();
        editor->setTextCursor(caret);
    }
    editor->ensureCursorVisible();
    event->acceptProposedAction();
}

bool PressOnSelection(const QPlainTextEdit* editor, const QMouseEvent* event) {
    const QTextCursor selection = editor->textCursor();
    if (event->button() != Qt::LeftButton || !selection.hasSelection()) return false;
    const int at = editor->cursorForPosition(event->position().toPoint()).position();
    return at >= selection.selectionStart() && at <= selection.selectionEnd();
}

void MoveWithDragAsCopy(QPlainTextEdit* editor, const std::function<void()>& move) {
    const Qt::TextInteractionFlags flags = editor->textInteractionFlags();
    editor->setTextInteractionFlags(flags & ~Qt::TextEditable);
    QTimer::singleShot(0, editor, [editor, flags] { editor->setTextInteractionFlags(flags); });
    move();
    editor->setTextInteractionFlags(flags);
}
