#include "ui/EditorText.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

qsizetype CharacterCount(QStringView text) {
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) --count;
    return count;
}

std::optional<OverlongLine> FirstOverlongLine(QStringView text, qsizetype before, qsizetype after,
                                              qsizetype firstNumber) {
    qsizetype number = firstNumber;
    qsizetype start = 0;
    qsizetype joined = before;
    const auto check = [&](qsizetype end) -> std::optional<OverlongLine> {
        // A line needs counting only when its UTF-16 units could make more characters than allowed.
        if (end - start + joined <= kLongestEditorLine) return std::nullopt;
        const qsizetype characters = CharacterCount(text.sliced(start, end - start)) + joined;
        if (characters <= kLongestEditorLine) return std::nullopt;
        return OverlongLine{number, characters};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator) continue;
        if (const auto line = check(i)) return line;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
        joined = 0;
        ++number;
    }
    joined += after;
    return check(text.size());
}

QString OverlongLineReason(const OverlongLine& line, bool would) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);  // "52,000"
    return QStringLiteral("line %1 %2 %3 characters, and the query editor takes lines of at most %4 characters")
        .arg(numbers.toString(static_cast<qint64>(line.number)),
             would ? QStringLiteral("would hold") : QStringLiteral("holds"),
             numbers.toString(static_cast<qint64>(line.characters)),
             numbers.toString(static_cast<qint64>(kLongestEditorLine)));
}

std::optional<OverlongLine> OverlongLineAfterInsert(const QPlainTextEdit* editor, QStringView text) {
    const QTextCursor cursor = editor->textCursor();
    const QTextBlock first = editor->document()->findBlock(cursor.selectionStart());
    const QTextBlock last = editor->document()->findBlock(cursor.selectionEnd());
    const QString firstLine = first.text();
    const QString lastLine = last.text();
    const qsizetype before = CharacterCount(QStringView(firstLine).first(cursor.selectionStart() - first.position()));
    const qsizetype after = CharacterCount(QStringView(lastLine).sliced(cursor.selectionEnd() - last.position()));
    return FirstOverlongLine(text, before, after, first.blockNumber() + 1);
}
