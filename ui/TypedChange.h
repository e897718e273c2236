#pragma once
// The change a key or an input method's event would make to a plain-text editor's text, worked out
// before the editor takes the event, so that an editor with a rule on what it holds can refuse the
// event and stay as it was: the characters [from, to) that would give way to `text`, and the text an
// input method composes, which Qt lays out in the line as if it stood there.

#include <QString>
#include <memory>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QPlainTextEdit;

struct TypedChange {
    int from = 0;
    int to = 0;
    QString text;
    // How a refusal begins: "Can't type: ", "Can't delete: " or "Can't cut: ".
    QString what;
    // What an input method is composing: not in the text yet, but laid out with the caret's line,
    // at the caret, which stands at `composingAt` in `text` once the change is made.
    QString composing;
    int composingAt = 0;

    // `text` with the composing text where Qt lays it out: what the line holds on the screen.
    QString laidOut() const {
        QString shown = text;
        return shown.insert(composingAt, composing);
    }
};

// Works out what keys do to an editor's text. It holds a hidden, empty editor of its own: a key is
// typed into it first, so what Qt would put in (a format character, a private-use or an astral
// letter as well as a printable one) is known without taking Qt's own rules apart.
class TypedChanges {
public:
    TypedChanges();
    ~TypedChanges();
    TypedChanges(const TypedChanges&) = delete;
    TypedChanges& operator=(const TypedChanges&) = delete;

    // The change the key press would make to `editor`'s text, or none (a key that changes nothing,
    // only parts lines, or brings back what the editor held: a line end, Undo, Redo; a paste, which
    // is looked at where every paste is).
    std::optional<TypedChange> ofKey(const QPlainTextEdit* editor, const QKeyEvent* event);

    // The change the input method's event would make, as Qt takes it: once the input method gives
    // text (a commit, a change of what it is composing, or characters to replace), the selection
    // goes; then the characters it names around the caret give way to what it commits, and what it
    // composes stands at the caret.
    static std::optional<TypedChange> ofInputMethod(const QPlainTextEdit* editor, const QInputMethodEvent* event);

private:
    // What Qt puts in for the key, in the editor's own form (a new line as U+2029).
    QString typedText(const QKeyEvent* event);

    std::unique_ptr<QPlainTextEdit> probe_;
};
