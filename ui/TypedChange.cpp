#include "ui/TypedChange.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

TypedChanges::TypedChanges() = default;
TypedChanges::~TypedChanges() = default;

QString TypedChanges::typedText(const QKeyEvent* event) {
    if (!probe_) {
        probe_ = std::make_unique<QPlainTextEdit>();
        probe_->setAttribute(Qt::WA_DontShowOnScreen);
    }
    probe_->clear();
    probe_->setOverwriteMode(false);
    QKeyEvent probe(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                    event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                    event->count());
    QCoreApplication::sendEvent(probe_.get(), &probe);
    // Raw: a no-break space stays one, a new line is U+2029 (the editor's own line end).
    return probe_->document()->toRawText();
}

std::optional<TypedChange> TypedChanges::ofKey(const QPlainTextEdit* editor, const QKeyEvent* event) {
    if (editor->isReadOnly() || event->type() != QEvent::KeyPress) return std::nullopt;
    QTextCursor change = editor->textCursor();
    QString text;
    QString what = QStringLiteral("Can't delete: ");
    // The keys that take characters out, as Qt takes them: the selection, or what they take without
    // one. Taking characters out joins what stood before them to what stood after (two lines, at a
    // line end).
    const auto without = [&change](QTextCursor::MoveOperation move) {
        if (!change.hasSelection()) change.movePosition(move, QTextCursor::KeepAnchor);
    };
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (event->key() == Qt::Key_Backspace && modifiers == 0) {
        without(QTextCursor::PreviousCharacter);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::Undo) ||
               event->matches(QKeySequence::Redo) || event->matches(QKeySequence::Paste)) {
        // A line end only parts lines; an undo or a redo brings back what the editor held; a paste
        // is looked at where every paste is (insertFromMimeData). A line separator (Shift+Return)
        // breaks the line on the screen only: the editor's line, laid out whole, holds it, and it is
        // looked at as a typed character below.
        return std::nullopt;
    } else if (event->matches(QKeySequence::Cut)) {
        if (!change.hasSelection()) return std::nullopt;
        what = QStringLiteral("Can't cut: ");
    } else if (event->matches(QKeySequence::Delete)) {
        without(QTextCursor::NextCharacter);
    } else if (event->matches(QKeySequence::Backspace)) {
        without(QTextCursor::PreviousCharacter);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        without(QTextCursor::NextWord);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        without(QTextCursor::PreviousWord);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        // To the end of the caret's line from the selection's anchor; the line's last character
        // when the caret stands just before it. It never takes the line end itself.
        const QTextBlock block = change.block();
        if (change.position() == block.position() + block.length() - 2)
            change.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        else
            change.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    } else {
        // A key that types: what Qt puts in for it goes in place of the selection.
        text = typedText(event);
        if (text.isEmpty()) return std::nullopt;
        if (editor->overwriteMode() && !change.hasSelection() && !change.atBlockEnd())
            change.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        what = QStringLiteral("Can't type: ");
    }
    if (!change.hasSelection() && text.isEmpty()) return std::nullopt;
    return TypedChange{change.selectionStart(), change.selectionEnd(), text, what, QString(), 0};
}

std::optional<TypedChange> TypedChanges::ofInputMethod(const QPlainTextEdit* editor, const QInputMethodEvent* event) {
    if (editor->isReadOnly()) return std::nullopt;
    const QTextCursor cursor = editor->textCursor();
    const QString commit = event->commitString();
    const QString composing = event->preeditString();
    const QTextLayout* layout = cursor.block().layout();
    const bool givesText = !commit.isEmpty() || event->replacementLength() > 0 ||
                           (layout && composing != layout->preeditAreaText());
    if (!givesText) return std::nullopt;
    const QString what = QStringLiteral("Can't type: ");
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    const int selected = to - from;
    if (commit.isEmpty() && event->replacementLength() <= 0) {
        if (selected == 0 && composing.isEmpty()) return std::nullopt;
        return TypedChange{from, to, QString(), what, composing, 0};
    }
    // The replaced characters, in the text as it stands once the selection is gone, and where they
    // stood before.
    QTextDocument* document = editor->document();
    const int left = document->characterCount() - 1 - selected;
    const int start = std::clamp(from + event->replacementStart(), 0, left);
    const int end = std::clamp(start + std::max(0, event->replacementLength()), start, left);
    const auto before = [&](int position) { return position <= from ? position : position + selected; };
    const int changeFrom = std::min(from, before(start));
    const int changeTo = std::max(to, before(end));
    QTextCursor span(document);
    span.setPosition(changeFrom);
    span.setPosition(changeTo, QTextCursor::KeepAnchor);
    QString after = span.selectedText();  // line ends as U+2029, which end lines too
    after.remove(from - changeFrom, selected);
    after.replace(start - changeFrom, end - start, commit);
    // Where the composing text stands: at the caret, which characters replaced after it leave
    // alone; replaced characters that reach it put it after the commit (a cursor at the point of an
    // insertion moves past it), moved back by what was taken out before it. A commit that ends a
    // line leaves the composing text laid out with the line the caret stood on (Qt keeps it there).
    int composingAt = from;
    if (commit.endsWith(QChar::LineFeed))
        composingAt = start;
    else if (start <= from)
        composingAt = std::max(start, from - (end - start)) + int(commit.size());
    return TypedChange{changeFrom, changeTo, after, what, composing, composingAt - changeFrom};
}
