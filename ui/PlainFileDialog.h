#pragma once
// The program's file dialogs. Qt's own file dialog asks its questions ("… already exists. Do you
// want to replace it?", "File not found", "Directory not found", the delete confirmation, "Invalid
// filename" after a rename) in message boxes that read their text as HTML whenever it looks like
// HTML, and each of them holds a file name: a name with a tag in it would change what the user
// reads, and an image tag would make the dialog open the file it names on the window's thread (a
// FIFO holds the window for good, /dev/zero ends the program). This dialog asks the first three
// itself, in plain text (PlainMessageBox), and offers no command that leads to the others: it
// deletes, renames and makes nothing, only chooses (a save dialog still takes the name of a file
// that is not there yet).
//
// Where the platform shows a dialog of its own in place of Qt's widgets, that dialog asks its
// own questions and this one adds none.

#include <QFileDialog>
#include <QString>
#include <QStringList>

// Deliberately without Q_OBJECT: Qt offers the platform's own dialog only to a class that names
// itself QFileDialog.
class PlainFileDialog : public QFileDialog {
public:
    // `start` is the folder to show, or a file in it to propose, as QFileDialog's own constructor
    // takes it; `filter` is a name filter ("Text (*.txt)").
    PlainFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter = QString());

    // Asks, in plain text, what Qt's dialog would ask here, and keeps the dialog open when the
    // answer is No (or the name is not there); otherwise accepts as QFileDialog does.
    void accept() override;

    // The dialogs of the file commands, as QFileDialog's static getOpenFileName,
    // getOpenFileNames and getSaveFileName: the chosen path(s), or nothing when the dialog is
    // cancelled.
    static QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter);
    static QStringList chooseOpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter);
    static QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                  const QString& filter);
    // A folder, in a dialog that shows folders only and whose accept button reads "Select".
    static QString chooseFolder(QWidget* parent, const QString& caption, const QString& start);

private:
    // Qt's own widgets show (not the platform's dialog).
    bool showsQtWidgets() const;
    bool replaceAgreed(const QString& fileName);
    void tellNotFound(const QString& fileName, const QString& what);
};
