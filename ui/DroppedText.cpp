#include "ui/DroppedText.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>

std::optional<TextChange> DroppedTextChange(const QPlainTextEdit* editor, const QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasText()) return std::nullopt;
    const QString text = mime->text();
    const int at = editor->cursorForPosition(event->position().toPoint()).position();
    const QTextCursor selection = editor->textCursor();
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    // Qt's own drag of the selection comes from the editor's viewport.
    const bool ownMove = event->dropAction() == Qt::MoveAction && selection.hasSelection() &&
                         (event->source() == editor || event->source() == editor->viewport());
    if (!ownMove) return TextChange{at, at, text};
    if (at >= from && at <= to) return std::nullopt;
    QTextCursor between(editor->document());
    between.setPosition(at < from ? at : to);
    between.setPosition(at < from ? from : at, QTextCursor::KeepAnchor);
    const QString kept = between.selectedText();  // its line ends as U+2029, which end lines too
    // Dropped before the selection, the moved text comes first and what lay between follows it;
    // dropped after it, what lay between comes first.
    if (at < from) return TextChange{at, to, text + kept};
    return TextChange{from, at, kept + text};
}
