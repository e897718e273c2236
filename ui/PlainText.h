#pragma once
// Text from the data shown exactly as it stands: file and folder names, table and column names,
// values, query text and SQLite's own messages. Qt reads the text of a message box or a label as
// HTML whenever it merely looks like HTML (Qt::AutoText), and a tool tip's likewise, so a tag or
// an entity in a name would change what the user reads, and an image tag would make the window
// open the file it names, on the window's thread (a FIFO would hold the window for good).

#include <QMessageBox>
#include <QString>

// A message box that shows its text as plain text; it takes QMessageBox's arguments. Every message
// box of the program is one.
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
