#include "workbench/WorkbenchHost.h"

#include "dialogs/WindowNewProject.h"
#include "dialogs/WindowSetProjectFolderParent.h"
#include "engine/ModuleState.h"
#include "import/WindowImportBatchModeCheck.h"
#include "import/WindowImportCustom.h"
#include "import/WindowImportDelimited.h"
#include "workbench/FileTypes1.h"
#include "workbench/InfoPage.h"
#include "workbench/QueryTextArea.h"
#include "workbench/SqlInfo.h"
#include "workbench/Window1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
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
    InfoPage::AddFileActivityRow(window_.ListboxFileUse, row);
}

void WorkbenchHost::setSqlLogText(const QString& text) { window_.TextAreaSqlLog->setPlainText(text); }

void WorkbenchHost::updateSQLinfo() { ModuleCommon::UpdateSQLinfo(window_.ListboxSQLinfo); }

void WorkbenchHost::sqlRecordNames() { ModuleCommon::SQLRecordNames(); }

QString WorkbenchHost::queryEditorText() { return window_.TextAreaQuery->toPlainText(); }

void WorkbenchHost::setQueryEditorText(const QString& text) { window_.TextAreaQuery->setPlainText(text); }

void WorkbenchHost::setProjectLabel(const QString& text) { window_.LabelInfo->setText(text); }

bool WorkbenchHost::runImportWindow(ImportWindowKind kind, ClassDataFile& record) {
    switch (kind) {
    case ImportWindowKind::Delimited: {
        // A record the window cannot show makes its constructor throw; the loading road then
        // reports the file as not processed.
        WindowImportDelimited window(record, &window_);
        window.exec();
        return window.Cancelled;
    }
    case ImportWindowKind::Custom: {
        // "Remember" is offered only while a project is open and batch mode is off.
        WindowImportCustom window(record, ModuleFileProcess::ProjectOpen && !ModuleFileProcess::BatchMode,
                                  window_.presets(), &window_);
        window.exec();
        return window.Cancelled;
    }
    case ImportWindowKind::FixedWidth:
        break;
    }
    // No window for fixed-width files yet: the loading road reports the file as not processed
    // and goes on with the next one.
    throw std::runtime_error("no import window is available for this file");
}

void WorkbenchHost::askBatchMode() { WindowImportBatchModeCheck::AskModal(&window_); }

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
