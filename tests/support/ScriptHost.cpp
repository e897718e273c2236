/*
 * Answers the engine's host calls by appending one line per call to calls, keeping what the call
 * carries in the matching public field, and replying with the answers or callbacks the test has
 * set. The import window falls back to acceptAsProposed when no callback is set. chooseSaveTarget
 * goes through chooseSaveFile, so one save choice leaves one chooseSaveFile line.
 */
#include "support/ScriptHost.h"

#include "engine/SqlNames.h"

void ScriptHost::messageBox(const QString& text) {
    calls << QStringLiteral("messageBox: ") + text;
    messages << text;
}

void ScriptHost::addFileActivityRow(const FileActivityRow& row) {
    calls << QStringLiteral("fileActivity: ") + row.event + QStringLiteral(" ") + row.name;
    activity.push_back(row);
}

void ScriptHost::showSqlLog(const SqlLog& log) {
    calls << QStringLiteral("sqlLog");
    bool restart = false;
    // Only the text after sqlLogPlace_ is added; when textAfter reports a restart, the text kept
    // so far is dropped first.
    const QString added = log.textAfter(sqlLogPlace_, &restart);
    if (restart) sqlLogText.clear();
    sqlLogText += added;
}

void ScriptHost::updateSQLinfo() {
    calls << QStringLiteral("updateSQLinfo");
    ++updateSQLinfoCount;
    // The callback runs after the count and the call line are recorded, so it sees them.
    if (onUpdateSQLinfo) onUpdateSQLinfo();
}

void ScriptHost::sqlRecordNames() {
    calls << QStringLiteral("sqlRecordNames");
    ++sqlRecordNamesCount;
}

void ScriptHost::setQueryEditorText(const QString& text) {
    calls << QStringLiteral("setQueryEditorText");
    editorText = text;
}

void ScriptHost::setProjectLabel(const QString& text) {
    calls << QStringLiteral("projectLabel: ") + text;
    projectLabel = text;
}

void ScriptHost::acceptAsProposed(ImportWindowKind kind, ClassDataFile& record) {
    // Keeps the text before the first dot: sales.q1.csv gives sales, then cleaned for SQL.
    const QString base = record.DataFileName.section(QLatin1Char('.'), 0, 0);
    record.TableNameChosen = ModuleFileProcess::CleanForSQL(base);
    // A fixed-width record keeps its column names and include flags as they are.
    if (kind == ImportWindowKind::FixedWidth) return;
    QStringList names;
    for (qsizetype j = 0; j < record.HeadersCured.size(); ++j)
        names << ModuleFileProcess::SimplifiedColumnName(record.HeadersCured[j], j);
    record.HeadersCured = names;
    // Include flags are rebuilt to the new name count, all true.
    record.HeadersInclude = QList<bool>(names.size(), true);
}

ImportOutcome ScriptHost::runImportWindow(ImportWindowKind kind, ClassDataFile& record) {
    calls << QStringLiteral("importWindow: ") + record.DataFileName;
    importWindowsShown.push_back(kind);
    // A missing kind is still recorded in importWindowsShown, but the record is left untouched.
    if (windowsMissing.contains(kind)) return ImportOutcome::NoWindow;
    // The callback returns true to cancel; its edits to the record stand either way.
    if (importWindow) return importWindow(kind, record) ? ImportOutcome::Cancelled : ImportOutcome::Accepted;
    acceptAsProposed(kind, record);
    return ImportOutcome::Accepted;
}

std::optional<bool> ScriptHost::askBatchMode() {
    calls << QStringLiteral("batchQuestion");
    ++batchQuestionsShown;
    // With no callback set the answer is nullopt, as for the close box.
    return batchQuestion ? batchQuestion() : std::nullopt;
}

bool ScriptHost::confirmCloseProject() {
    calls << QStringLiteral("confirmCloseProject");
    return closeProjectAnswer;
}

QString ScriptHost::chooseFolder(const QString& start, const QString& title) {
    calls << QStringLiteral("chooseFolder: ") + title + QStringLiteral(" | ") + start;
    return folderAnswer;
}

void ScriptHost::showProjectsRootDialog() {
    calls << QStringLiteral("projectsRootDialog");
    if (projectsRootDialog) projectsRootDialog();
}

std::optional<QString> ScriptHost::askNewProjectName() {
    calls << QStringLiteral("newProjectName");
    return newProjectName;
}

void ScriptHost::openFolder(const QString& path) {
    calls << QStringLiteral("openFolder: ") + path;
    openedFolders << path;
}

QStringList ScriptHost::chooseOpenFiles(const QString& folder, const QString& title, const QString& filter) {
    calls << QStringLiteral("chooseOpenFiles: ") + title + QStringLiteral(" | ") + folder + QStringLiteral(" | ") + filter;
    return openFilesAnswer;
}

QString ScriptHost::chooseOpenFile(const QString& folder, const QString& title, const QString& filter) {
    calls << QStringLiteral("chooseOpenFile: ") + title + QStringLiteral(" | ") + folder + QStringLiteral(" | ") + filter;
    return openFileAnswer;
}

QString ScriptHost::chooseSaveFile(const QString& folder, const QString& title, const QString& proposedName,
                                   const QString& filter) {
    calls << QStringLiteral("chooseSaveFile: ") + title + QStringLiteral(" | ") + folder + QStringLiteral(" | ") +
                 proposedName + QStringLiteral(" | ") + filter;
    return saveFileAnswer;
}

ChosenFile ScriptHost::chooseSaveTarget(const QString& folder, const QString& title, const QString& proposedName,
                                        const QString& filter) {
    // An empty answer returns a default ChosenFile and skips the callback; otherwise asNow takes
    // the file's state before afterSaveFileChosen runs, so its changes come after what the dialog
    // took.
    const QString path = chooseSaveFile(folder, title, proposedName, filter);
    if (path.isEmpty()) return {};
    const ChosenFile chosen = ChosenFile::asNow(path);
    if (afterSaveFileChosen) afterSaveFileChosen();
    return chosen;
}
