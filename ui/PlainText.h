#pragma once
// Text from the data shown exactly as it stands: file and folder names, table and column names,
// values, query text and SQLite's own messages. Qt reads the text of a message box or a label as
// HTML whenever it merely looks like HTML (Qt::AutoText), and a tool tip's likewise, so a tag or
// an entity in a name would change what the user reads, and an image tag would make the window
// open the file it names, on the window's thread (a FIFO would hold the window for good).

#include <QMessageBox>
#include <QString>
#include <QStringView>

#include <string_view>

// A message box that shows its text as plain text, a long one by its beginning and length
// (ShownText); it takes QMessageBox's arguments. Every message box of the program is one.
class PlainMessageBox : public QMessageBox {
public:
    PlainMessageBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons = NoButton,
                    QWidget* parent = nullptr);

    // Shows a box with the caption, the text and an OK button over `parent`, and waits until it is
    // closed.
    static void tell(QWidget* parent, Icon icon, const QString& caption, const QString& text);
};

// The tool-tip text that shows `text` as it stands, its spaces and line breaks kept; an empty text
// stays empty (no tool tip).
QString PlainToolTip(const QString& text);

// A text of more characters (code points) than this is shown by its beginning and its length:
// laying out megabytes of text (a value, a name another tool gave a table or column, SQLite's
// words about it) takes seconds at every paint, and no one reads it on the screen anyway.
inline constexpr qsizetype kLongTextChars = 10000;

// The most combining marks in a row (on one character) that are shown or taken as they stand, as
// Unicode's stream-safe text format allows. Qt lays out and draws a character with many marks at a
// cost that grows with the square of their number: one letter with 10,000 marks holds a list's
// paint for several hundred milliseconds, one with 50,000 the query editor for seconds.
inline constexpr qsizetype kMostMarksOnOneCharacter = 30;

// True for a character that joins the one before it on the screen: a combining mark (accents,
// vowel signs, variation selectors, enclosing marks) and the zero-width joiner and non-joiner.
bool JoinsCharacterBefore(char32_t c);

// The UTF-16 units of the beginning of `text` that ShownText shows: the whole text, or its first
// kLongTextChars characters, ending earlier before the combining mark that would put more than
// kMostMarksOnOneCharacter on one character.
qsizetype ShownBeginningUnits(QStringView text);

// The text that shows `text`: the text itself, or for a text longer than kLongTextChars characters
// or one holding a character with more than kMostMarksOnOneCharacter marks, "(N characters in all;
// the first K follow) ", its beginning (ShownBeginningUnits: K characters) and "…". Only what is
// shown is copied, so a text of any length costs little more than a count of its characters. What
// goes into SQL, a file or the clipboard is always the whole text, never this.
QString ShownText(const QString& text);
// The same for a text held as UTF-8 (a cell of a record set), converting only its beginning.
QString ShownText(std::string_view utf8);

class QHelpEvent;
class QWidget;

// Shows the tool tip of a QEvent::ToolTip that `receiver` got, as plain text and bounded
// (PlainToolTip of ShownText), in place of the one Qt would show (which reads its text as HTML
// whenever it looks like HTML): in an item view, the ToolTipRole of the item under the pointer (a
// header's headerData); elsewhere the tool tip of the receiver or, where it has none, of the
// nearest widget above it in its window, as Qt hands the event on. No text hides the tool tip.
void ShowPlainToolTip(QWidget* receiver, QHelpEvent* event);
