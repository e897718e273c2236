#include "ui/PlainFileDialog.h"

#include "ui/PlainText.h"

#include <QFileInfo>

PlainFileDialog::PlainFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
    : QFileDialog(parent, caption, start, filter) {
    // A read-only view offers no Delete, Rename or New Folder: Qt asks the delete confirmation,
    // and tells of a name it cannot give a new folder or a renamed file, in boxes that read the
    // name as HTML.
    setOption(ReadOnly);
    setSupportedSchemes({QStringLiteral("file")});
    // The "Look in" list offers the folders visited lately; Qt tells of one that is no longer
    // there in a box that reads its path as HTML, so only folders still there are offered.
    QStringList visited = history();
    visited.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    setHistory(visited);
}

bool PlainFileDialog::showsQtWidgets() const {
    // Qt makes its widgets (the item delegate among them) only when it shows them itself.
    return itemDelegate() != nullptr;
}

void PlainFileDialog::accept() {
    const QStringList files = selectedFiles();
    if (showsQtWidgets() && !files.isEmpty()) {
        // The questions below are the ones QFileDialog::accept() would ask here, on the same
        // names; once they are settled it finds nothing left to ask.
        switch (fileMode()) {
        case AnyFile:
            if (acceptMode() == AcceptSave) {
                const QFileInfo chosen(files.constFirst());
                // A folder is opened, not replaced.
                if (chosen.exists() && !chosen.isDir() && !replaceAgreed(chosen.fileName())) return;
                setOption(DontConfirmOverwrite);
            }
            break;
        case ExistingFile:
        case ExistingFiles:
            for (const QString& file : files) {
                const QFileInfo chosen(file);
                if (!chosen.exists()) {
                    tellNotFound(chosen.fileName(), QStringLiteral("File not found.\nPlease verify the correct file "
                                                                   "name was given."));
                    return;
                }
                if (chosen.isDir()) break;  // the dialog opens that folder
            }
            break;
        case Directory:
            if (const QFileInfo chosen(files.constFirst()); !chosen.exists()) {
                tellNotFound(chosen.fileName(), QStringLiteral("Directory not found.\nPlease verify the correct "
                                                               "directory name was given."));
                return;
            }
            break;
        }
    }
    QFileDialog::accept();
}

bool PlainFileDialog::replaceAgreed(const QString& fileName) {
    PlainMessageBox question(QMessageBox::Warning, windowTitle(),
                             fileName + QStringLiteral(" already exists.\nDo you want to replace it?"),
                             QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

void PlainFileDialog::tellNotFound(const QString& fileName, const QString& what) {
    PlainMessageBox::tell(this, QMessageBox::Warning, windowTitle(), fileName + QLatin1Char('\n') + what);
}

QString PlainFileDialog::chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter) {
    PlainFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QStringList PlainFileDialog::chooseOpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                             const QString& filter) {
    PlainFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(ExistingFiles);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString PlainFileDialog::chooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                        const QString& filter) {
    PlainFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(AcceptSave);
    dialog.setFileMode(AnyFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QString PlainFileDialog::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    PlainFileDialog dialog(parent, caption, start);
    dialog.setFileMode(Directory);
    dialog.setOption(ShowDirsOnly);
    dialog.setLabelText(Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}
