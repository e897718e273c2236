#include "engine/LoadQueue.h"

#include "engine/FileActivity.h"
#include "engine/LinePreparation.h"
#include "engine/ModuleState.h"
#include "engine/Projects.h"
#include "engine/SettingsFile.h"
#include "engine/Shortcut.h"
#include "engine/TableStatements.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace ModuleFileProcess {

namespace {

const QString kDataFilter = QStringLiteral("Data (*.txt *.csv *.dat *.lnk *.log)");

// Clears the load guard however the load ends, so a failed load never blocks later drops.
class LoadGuard {
public:
    LoadGuard() { FileDropInProgress = true; }
    ~LoadGuard() { FileDropInProgress = false; }
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;
};

// A shortcut (".lnk", a symbolic link here) stands for its target.
QString resolveShortcut(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty()) return target;
    }
    return path;
}

// The settings a saved settings file or the batch's first file hands on to a data file.
void copySettings(ClassDataFile& to, const ClassDataFile& from) {
    to.DelimiterGuessed = from.DelimiterGuessed;
    to.DelimiterGuessedFieldUbound = from.DelimiterGuessedFieldUbound;
    to.FieldNamesStrict = from.FieldNamesStrict;
    to.HasHeadersAtLineZero = from.HasHeadersAtLineZero;
    to.HeaderLineKnown = from.HeaderLineKnown;
    to.HeadersCured = from.HeadersCured;
    to.HeadersGuessed = from.HeadersGuessed;
    to.HeadersInclude = from.HeadersInclude;
    to.IgnoreLinesBeginningWith = from.IgnoreLinesBeginningWith;
    to.IsFixedDefineFieldsLengths = from.IsFixedDefineFieldsLengths;
    to.IsFixedDefineFieldsNames = from.IsFixedDefineFieldsNames;
    to.IsFixedDefineFieldsStarts = from.IsFixedDefineFieldsStarts;
    to.IsFixedWidth = from.IsFixedWidth;
    to.IsFixedWidthSize = from.IsFixedWidthSize;
    to.TableNameChosen = from.TableNameChosen;
}

ImportWindowKind windowFor(const ClassDataFile& record) {
    if (record.IsFixedWidth) return ImportWindowKind::FixedWidth;
    if (!record.DelimiterGuessed.isEmpty() && record.HasHeadersAtLineZero) return ImportWindowKind::Delimited;
    return ImportWindowKind::Custom;
}

void askBatchQuestionWhenSeveral() {
    BatchMode = false;
    if (DataFilesToProcess.size() > 1) Engine::host().askBatchMode();
}

}  // namespace

void ProcessDroppedFile(const QString& passedPath) {
    const QString path = resolveShortcut(passedPath);
    try {
        auto record = std::make_shared<ClassDataFile>();
        FileActivity::add(path, QStringLiteral("Data Read"));
        record->FileLines = TextLines::readDataFile(path);
        record->DataFileName = QFileInfo(path).fileName();

        const QFileInfo settings(SettingsFilePath(path));
        if (settings.exists() && settings.isFile() && settings.isReadable()) {
            copySettings(*record, *SavedSettingsReadDataConfFile(path));
        } else if (BatchMode && BatchModeIndex != 0) {
            if (!DataFileForBatch) throw std::runtime_error("the batch's first file was not loaded");
            copySettings(*record, *DataFileForBatch);
        } else {
            record->AnalyseFile();
            if (Engine::host().runImportWindow(windowFor(*record), *record)) return;  // cancelled
        }

        const bool firstOfBatch = BatchMode && BatchModeIndex == 0;
        if (firstOfBatch) DataFileForBatch = record;

        PrepareLines(*record);
        if (!BatchMode || BatchModeIndex == 0) {
            SqlTableDrop(*record);
            SqlTableCreate(*record);
        }
        const bool allRowsIn = SqlTableInsertInto(*record);
        // The lines are no longer needed; the batch keeps only the settings of its first file.
        LineList().swap(record->FileLines);

        if (record->SaveRequested && ProjectIsOpen() && allRowsIn) {
            SavedSettingsWriteDataConfFile(path, *record);
            CreateShortcutMbs(path, ProjectSubfolder(QStringLiteral("Data Sources")));
        }
    } catch (...) {
        Engine::host().messageBox(QDir::toNativeSeparators(path) + QStringLiteral(" was not processed"));
    }
}

void DataFilesProcess() {
    struct Reset {
        ~Reset() {
            DataFilesToProcess.clear();
            BatchMode = false;
            DataFileForBatch.reset();
        }
    } reset;
    for (BatchModeIndex = 0; BatchModeIndex < DataFilesToProcess.size(); ++BatchModeIndex)
        ProcessDroppedFile(DataFilesToProcess.at(BatchModeIndex));
    DataFilesToProcess.clear();
    BatchMode = false;
    DataFileForBatch.reset();
    Engine::host().sqlRecordNames();
}

void DataFilesFromDrop(const QStringList& paths) {
    if (FileDropInProgress) return;
    LoadGuard guard;
    for (const QString& p : paths)
        if (!p.isEmpty()) DataFilesToProcess.append(p);
    askBatchQuestionWhenSeveral();
    DataFilesProcess();
}

void DataFilesFromOpenDialog() {
    if (FileDropInProgress) return;
    LoadGuard guard;
    const QStringList chosen = Engine::host().chooseOpenFiles(ProjectSubfolder(QStringLiteral("Data Sources")),
                                                              QStringLiteral("Select file(s)"), kDataFilter);
    if (chosen.isEmpty()) return;
    for (const QString& file : chosen) {
        if (Engine::host().queryEditorText().compare(ModuleCommon::Greeting, Qt::CaseInsensitive) == 0)
            Engine::host().setQueryEditorText(QString());
        const QString name = QFileInfo(file).fileName();
        if (name.section(QLatin1Char('.'), -1).compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0) continue;
        DataFilesToProcess.append(file);
    }
    askBatchQuestionWhenSeveral();
    DataFilesProcess();
}

}  // namespace ModuleFileProcess
