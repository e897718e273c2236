#include "workbench/WorkbenchHost.h"

#include "dialogs/WindowNewProject.h"
#include "dialogs/WindowSetProjectFolderParent.h"
#include "engine/BackgroundWork.h"
#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "engine/ShownName.h"
#include "engine/SqlInfo.h"
#include "import/WindowImportBatchModeCheck.h"
#include "import/WindowImportCustom.h"
#include "import/WindowImportDelimited.h"
#include "import/WindowImportFixedWidth.h"
#include "ui/EditorText.h"
#include "ui/PlainFileDialog.h"
#include "ui/PlainText.h"
#include "workbench/FileTypes1.h"
#include "workbench/InfoPage.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/Window1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>

QWidget* WorkbenchHost::dialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return &window_;
}

void WorkbenchHost::messageBox(const QString& text) {
    PlainMessageBox::tell(dialogParent(), QMessageBox::NoIcon, QStringLiteral("Ostrel"), text);
}

void WorkbenchHost::addFileActivityRow(const FileActivityRow& row) {
    InfoPage::AddFileActivityRow(window_.ListboxFileUse(), row);
}

// The window's log area follows the session's log, which is the only log the engine shows.
void WorkbenchHost::showSqlLog(const SqlLog&) { window_.queryRunner()->SqlLogUpdateDisplay(); }

void WorkbenchHost::updateSQLinfo() {
    Session& session = window_.session();
    SQLiteDatabase* db = session.MyDataBase.get();
    // SQLite reads every statement that names a table whole, and a name another program made may
    // run to megabytes: the overview's reads, and those of the names that menus and dialogs offer
    // (the tables have changed: a load, another database), are made beside the window, which keeps
    // painting meanwhile. The session is busy like a load while they run.
    std::vector<SqlInfoRow> rows;
    KnownTableList known;
    {
        const BusyWhileAlive busy(session.batch);
        RunBesideUi(session.yield, [&] {
            rows = ModuleCommon::SqlInfoRows(db);
            known = ModuleCommon::ReadKnownTables(db);
        });
    }
    ModuleCommon::ShowSQLinfo(window_.ListboxSQLinfo(), rows);
    session.KnownTables = std::move(known);
}

void WorkbenchHost::renewKnownTables() {
    Session& session = window_.session();
    SQLiteDatabase* db = session.MyDataBase.get();
    // Read beside the window, as the overview is (see updateSQLinfo).
    const BusyWhileAlive busy(session.batch);
    session.KnownTables = RunBesideUi(session.yield, [db] { return ModuleCommon::ReadKnownTables(db); });
}

void WorkbenchHost::sqlRecordNames() {
    renewKnownTables();
    Session& session = window_.session();
    session.SQLRecordNamesList = session.KnownTables.qualifiedNames();
}

QString WorkbenchHost::queryEditorText() { return QueryText(window_.TextAreaQuery()); }

void WorkbenchHost::setQueryEditorText(const QString& text) { window_.TextAreaQuery()->setPlainText(text); }

void WorkbenchHost::setProjectLabel(const QString& text) { window_.LabelInfo()->setText(ShownText(ShownName(text))); }

ImportOutcome WorkbenchHost::runImportWindow(ImportWindowKind kind, ClassDataFile& record) {
    const bool rememberOffered = ModuleFileProcess::RememberOffered(window_.session());
    switch (kind) {
    case ImportWindowKind::Delimited: {
        // A record the window cannot show makes its constructor throw; the loading road then
        // reports the file as not processed.
        WindowImportDelimited window(record, rememberOffered, &window_);
        window.exec();
        return window.Cancelled ? ImportOutcome::Cancelled : ImportOutcome::Accepted;
    }
    case ImportWindowKind::FixedWidth: {
        // Layout templates are written to and read from the Documents folder.
        WindowImportFixedWidth window(record, rememberOffered,
                                      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), &window_);
        window.exec();
        return window.Cancelled ? ImportOutcome::Cancelled : ImportOutcome::Accepted;
    }
    case ImportWindowKind::Custom: {
        WindowImportCustom window(record, rememberOffered, window_.presets(), &window_, &window_.session().sqlLog);
        window.exec();
        return window.Cancelled ? ImportOutcome::Cancelled : ImportOutcome::Accepted;
    }
    }
    return ImportOutcome::NoWindow;
}

std::optional<bool> WorkbenchHost::askBatchMode() { return WindowImportBatchModeCheck::AskModal(&window_); }

bool WorkbenchHost::confirmCloseProject() {
    PlainMessageBox confirm(QMessageBox::NoIcon, QStringLiteral("Ostrel"),
                            QStringLiteral("Your tables will be dropped and any unsaved query will be lost.  "
                                           "Are you ready to close?"),
                            QMessageBox::NoButton, dialogParent());
    QPushButton* closeButton = confirm.addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    confirm.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    confirm.setDefaultButton(closeButton);
    confirm.setWindowModality(Qt::WindowModal);
    confirm.exec();
    return confirm.clickedButton() == closeButton;
}

void WorkbenchHost::showProjectsRootDialog() {
    WindowSetProjectFolderParent::instance(window_.session(), dialogParent())->exec();
}

std::optional<QString> WorkbenchHost::askNewProjectName() { return WindowNewProject::AskModal(dialogParent()); }

void WorkbenchHost::openFolder(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

QStringList WorkbenchHost::chooseOpenFiles(const QString& folder, const QString& title, const QString& filter) {
    return PlainFileDialog::chooseOpenFiles(dialogParent(), title, folder, FileTypes1::dialogFilter(filter));
}

QString WorkbenchHost::chooseOpenFile(const QString& folder, const QString& title, const QString& filter) {
    return PlainFileDialog::chooseOpenFile(dialogParent(), title, folder, FileTypes1::dialogFilter(filter));
}

QString WorkbenchHost::chooseSaveFile(const QString& folder, const QString& title, const QString& proposedName,
                                      const QString& filter) {
    const QString start = proposedName.isEmpty() ? folder : QDir(folder).filePath(proposedName);
    return PlainFileDialog::chooseSaveFile(dialogParent(), title, start, FileTypes1::dialogFilter(filter));
}

ChosenFile WorkbenchHost::chooseSaveTarget(const QString& folder, const QString& title, const QString& proposedName,
                                           const QString& filter) {
    const QString start = proposedName.isEmpty() ? folder : QDir(folder).filePath(proposedName);
    // The file is taken as it is the moment the user answers with its name, before the dialog asks
    // whether to replace it: a file another program puts there while the question is open is
    // another file.
    ChosenFile chosen;
    const QString path = PlainFileDialog::chooseSaveFile(dialogParent(), title, start, FileTypes1::dialogFilter(filter),
                                                         [&](const QString& file) { chosen = ChosenFile::asNow(file); });
    if (path.isEmpty()) return {};
    if (chosen.path != path) chosen = ChosenFile::asNow(path);
    return chosen;
}

QString WorkbenchHost::chooseFolder(const QString& start, const QString& title) {
    return PlainFileDialog::chooseFolder(dialogParent(), title, start);
}

void WorkbenchHost::yieldToUi() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
