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
// The dialog's other texts are kept plain too. Every tool tip inside it (the sidebar's entries,
// the file list, Look in's list, the completer's list, the buttons) is shown as plain text, for
// Qt's tool tip reads a path as HTML: a folder named "<img src=&#47;…&#47;fifo>" kept in the
// sidebar (Qt keeps the sidebar's entries in a settings file that every Qt program of the user
// shares) would make the tool tip open the FIFO. The sidebar and Look in offer only folders that are
// there as the dialog opens, Look in's list is renewed as it opens, and a folder chosen in it that
// has gone meanwhile is told in plain text where Qt would tell of it in a box that reads its path
// as HTML. Where Qt's own handling of a choice in Look in cannot be taken off, Look in is turned
// off instead.
//
// A save dialog adds its type's extension (the one its chosen name filter names, "DB (*.sqlite)")
// to a name typed without one, and asks the replace question for that name; a name with an
// extension keeps it, and the name of a folder opens that folder. It tells the moment its user
// answers with a name (just before the replace question, which is about the file there then, or
// as it takes a name where no file is), so that the caller can take the file as it was then.
//
// Where the platform shows a dialog of its own in place of Qt's widgets, that dialog asks its
// own questions and this one adds none.

#include <QComboBox>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Deliberately without Q_OBJECT: Qt offers the platform's own dialog only to a class that names
// itself QFileDialog.
class PlainFileDialog : public QFileDialog {
public:
    // `start` is the folder to show, or a file in it to propose, as QFileDialog's own constructor
    // takes it; `filter` is a name filter ("Text (*.txt)").
    PlainFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter = QString());
    ~PlainFileDialog() override;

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
    // `answered`, where given, is called with the name at the moment the user answers with it (see
    // above); where the platform's own dialog answers, once it has.
    static QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                  const QString& filter,
                                  const std::function<void(const QString& file)>& answered = {});
    // A folder, in a dialog that shows folders only and whose accept button reads "Select".
    static QString chooseFolder(QWidget* parent, const QString& caption, const QString& start);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class EventWatch;
    // What the dialog does with an event of the application before its receiver gets it; true
    // when that was all.
    bool watchEvent(QObject* watched, QEvent* event);
    // Qt's own widgets show (not the platform's dialog).
    bool showsQtWidgets() const;
    // Whether `widget` is one of the dialog's own: inside it, or the list of one of its completers.
    bool holds(const QWidget* widget) const;
    // Leaves out of the sidebar and of the folders visited lately (Look in) those no longer there.
    void keepOnlyFoldersThatAreThere();
    // The folder of Look in's entry `index` entered, or told of in plain text when it has gone.
    void lookInChosen(int index);
    // The extension a name filter's first pattern gives a file ("sqlite" of "DB (*.sqlite)"), or
    // nothing where that pattern names no single extension ("*", "*.*").
    static QString filterSuffix(const QString& nameFilter);
    bool replaceAgreed(const QString& fileName);
    void tellNotFound(const QString& fileName, const QString& what);

    std::unique_ptr<EventWatch> watch_;
    QComboBox* lookIn_ = nullptr;
    std::function<void(const QString&)> answered_;
    QString answeredWith_;  // the name answered last
};
