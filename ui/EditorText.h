#pragma once
// Text of a plain-text editor as the query commands take it: the selection with "\n" line ends,
// and the trimming of a selection's last character.

#include <QChar>
#include <QString>
#include <functional>

class QPlainTextEdit;

// The selected text with every line end as "\n" (the editor reports line ends inside a
// selection as U+2029).
QString SelectedQueryText(const QPlainTextEdit* editor);

// Shortens the editor's selection by its last character when that character passes the test;
// the character stays in the editor, just after the selection. True when it shortened.
bool DropLastSelectedChar(QPlainTextEdit* editor, const std::function<bool(QChar)>& test);

// True for "\n", CR and the editor's own paragraph and line separators.
bool IsQueryLineEnd(QChar c);
