#include "ui/EditorText.h"

#include <QPlainTextEdit>
#include <QTextCursor>

bool IsQueryLineEnd(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

QString SelectedQueryText(const QPlainTextEdit* editor) {
    QString text = editor->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

bool DropLastSelectedChar(QPlainTextEdit* editor, const std::function<bool(QChar)>& test) {
    QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection()) return false;
    const QString selected = cursor.selectedText();
    if (selected.isEmpty() || !test(selected.back())) return false;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd() - 1;
    // Keep the direction in which the user made the selection.
    if (cursor.anchor() <= cursor.position()) {
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(end);
        cursor.setPosition(start, QTextCursor::KeepAnchor);
    }
    editor->setTextCursor(cursor);
    return true;
}
