#include "workbench/WorkbenchHost.h"

#include "dialogs/WindowNewProject.h"
#include "dialogs/WindowSetProjectFolderParent.h"
#include "workbench/FileTypes1.h"
#include "workbench/Window1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <stdexcept>

QWidget* WorkbenchHost::dialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return &window_;
}

void WorkbenchHost::messageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ostrel"), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

void WorkbenchHost::addFileActivityRow(const FileActivityRow& row) {
    new QTreeWidgetItem(window_.ListboxFileUse, QStringList{row.name, row.event, row.created, row.modified, row.path});
}

void WorkbenchHost::setSqlLogText(const QString& text) { window_.TextAreaSqlLog->setPlainText(text); }

void WorkbenchHost::updateSQLinfo() {
    // The table and field overview fills ListboxSQLinfo; it comes with the information page.
}

void WorkbenchHost::sqlRecordNames() {
    // The names list for the query colouring comes with the query editor.
}

QString WorkbenchHost::queryEditorText() { return window_.TextAreaQuery->toPlainText(); }

void WorkbenchHost::setQueryEditorText(const QString& text) { window_.TextAreaQuery->setPlainText(text); }

void WorkbenchHost::setProjectLabel(const QString& text) { window_.LabelInfo->setText(text); }

bool WorkbenchHost::runImportWindow(ImportWindowKind, ClassDataFile&) {
    // No import window is available in this build: the loading road reports the file as not
    // processed and goes on with the next one.
    throw std::runtime_error("no import window is available for this file");
}

void WorkbenchHost::askBatchMode() {
    // Without the batch question the files load one by one (BatchMode stays as it is).
}

void WorkbenchHost::showProjectsRootDialog() { WindowSetProjectFolderParent::instance(dialogParent())->exec(); }

QString WorkbenchHost::askNewProjectName() {
    WindowNewProject dialog(dialogParent());
    dialog.exec();
    return dialog.Cancelled ? QString() : dialog.ReturnedProjectName;
}

void WorkbenchHost::openFolder(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

QStringList WorkbenchHost::chooseOpenFiles(const QString& folder, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(dialogParent(), title, folder, FileTypes1::dialogFilter(filter));
}

QString WorkbenchHost::chooseOpenFile(const QString& folder, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(dialogParent(), title, folder, FileTypes1::dialogFilter(filter));
}

QString WorkbenchHost::chooseSaveFile(const QString& folder, const QString& title, const QString& proposedName,
                                      const QString& filter) {
    const QString start = proposedName.isEmpty() ? folder : QDir(folder).filePath(proposedName);
    return QFileDialog::getSaveFileName(dialogParent(), title, start, FileTypes1::dialogFilter(filter));
}

void WorkbenchHost::yieldToUi() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
