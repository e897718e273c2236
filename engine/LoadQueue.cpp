#include "engine/LoadQueue.h"

#include "engine/FileActivity.h"
#include "engine/LinePreparation.h"
#include "engine/LineSplitter.h"
#include "engine/Projects.h"
#include "engine/QuotedRecords.h"
#include "engine/Session.h"
#include "engine/SettingsFile.h"
#include "engine/Shortcut.h"
#include "engine/TableStatements.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace ModuleFileProcess {

namespace {

const QString kDataFilter = QStringLiteral("Data (*.txt *.csv *.dat *.lnk *.log)");

// Marks a load as running for as long as it lives, so a failed load never blocks later drops.
class LoadGuard {
public:
    explicit LoadGuard(LoadBatch& batch) : batch_(batch) { batch_.FileDropInProgress = true; }
    ~LoadGuard() { batch_.FileDropInProgress = false; }
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;

private:
    LoadBatch& batch_;
};

// A shortcut (a name ending in ".lnk", a symbolic link here) stands for its target. Any other
// link keeps the name it was given: the table, the settings file and the shortcut are named after
// it, and the file system follows it when the file is read.
QString resolveShortcut(const QString& path) {
    if (!path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) return path;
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

void askBatchQuestionWhenSeveral(Session& session) {
    LoadBatch& batch = session.batch;
    batch.BatchMode = false;
    if (batch.DataFilesToProcess.size() > 1) {
        // Continue sets the mode; the close box leaves it off.
        if (const std::optional<bool> chosen = session.host().askBatchMode()) batch.BatchMode = *chosen;
    }
}

void notProcessed(Session& session, const QString& path) {
    session.host().messageBox(QDir::toNativeSeparators(path) + QStringLiteral(" was not processed"));
}

}  // namespace

void ProcessDroppedFile(Session& session, const QString& passedPath) {
    const QString path = resolveShortcut(passedPath);
    LoadBatch& batch = session.batch;
    try {
        auto record = std::make_shared<ClassDataFile>();
        FileActivity::add(session.host(), path, QStringLiteral("Data Read"));
        record->FileLines = TextLines::readDataFile(path, &session.yield);
        record->DataFileName = QFileInfo(path).fileName();

        const QFileInfo settings(SettingsFilePath(session.project, path));
        bool analysed = false;
        if (settings.exists() && settings.isFile() && settings.isReadable()) {
            copySettings(*record, *SavedSettingsReadDataConfFile(session.project, path));
        } else if (batch.BatchMode && batch.BatchModeIndex != 0) {
            if (!batch.DataFileForBatch) throw std::runtime_error("the batch's first file was not loaded");
            copySettings(*record, *batch.DataFileForBatch);
        } else {
            record->AnalyseFile(&session.sqlLog, &session.yield);
            analysed = true;
        }

        // A delimited file's quoted fields may hold line breaks: from here on (the import
        // window's sample, the line preparation, the insertion) each record is one entry.
        if (record->ReadsQuotedRecords())
            QuotedRecords::join(record->FileLines, LineSplitter::delimiterOf(record->DelimiterGuessed), &session.yield);

        if (analysed) {
            switch (session.host().runImportWindow(windowFor(*record), *record)) {
                case ImportOutcome::Accepted: break;
                case ImportOutcome::Cancelled: return;
                case ImportOutcome::NoWindow: notProcessed(session, path); return;
            }
        }

        const bool firstOfBatch = batch.BatchMode && batch.BatchModeIndex == 0;
        if (firstOfBatch) batch.DataFileForBatch = record;

        PrepareLines(session, *record);
        if (!batch.BatchMode || batch.BatchModeIndex == 0) {
            SqlTableDrop(session, *record);
            SqlTableCreate(session, *record);
        }
        const bool allRowsIn = SqlTableInsertInto(session, *record);
        // The lines are no longer needed; the batch keeps only the settings of its first file.
        LineList().swap(record->FileLines);

        if (record->SaveRequested && ProjectIsOpen(session.project) && allRowsIn) {
            SavedSettingsWriteDataConfFile(session.project, path, *record);
            CreateShortcutMbs(session.host(), path, ProjectSubfolder(session.project, QStringLiteral("Data Sources")));
        }
    } catch (const TextLines::FileChangedError&) {
        // What was read may be a part of the file; loading it would look like a whole load.
        session.host().messageBox(QDir::toNativeSeparators(path) +
                                  QStringLiteral(" changed while it was being read and was not loaded"));
    } catch (...) {
        notProcessed(session, path);
    }
}

bool RememberOffered(const Session& session) {
    return ProjectIsOpen(session.project) && !session.batch.BatchMode;
}

void DataFilesProcess(Session& session) {
    LoadBatch& batch = session.batch;
    struct Reset {
        LoadBatch& batch;
        ~Reset() {
            batch.DataFilesToProcess.clear();
            batch.BatchMode = false;
            batch.DataFileForBatch.reset();
        }
    } reset{batch};
    for (batch.BatchModeIndex = 0; batch.BatchModeIndex < batch.DataFilesToProcess.size(); ++batch.BatchModeIndex)
        ProcessDroppedFile(session, batch.DataFilesToProcess.at(batch.BatchModeIndex));
    batch.DataFilesToProcess.clear();
    batch.BatchMode = false;
    batch.DataFileForBatch.reset();
    session.host().sqlRecordNames();
}

void DataFilesFromDrop(Session& session, const QStringList& paths) {
    if (session.batch.FileDropInProgress) return;
    LoadGuard guard(session.batch);
    for (const QString& p : paths)
        if (!p.isEmpty()) session.batch.DataFilesToProcess.append(p);
    askBatchQuestionWhenSeveral(session);
    DataFilesProcess(session);
}

QStringList ChooseDataFiles(Session& session) {
    EngineHost& host = session.host();
    const QStringList chosen = host.chooseOpenFiles(ProjectSubfolder(session.project, QStringLiteral("Data Sources")),
                                                    QStringLiteral("Select file(s)"), kDataFilter);
    QStringList files;
    for (const QString& file : chosen) {
        if (host.queryEditorText().compare(session.Greeting, Qt::CaseInsensitive) == 0) host.setQueryEditorText(QString());
        const QString name = QFileInfo(file).fileName();
        if (name.section(QLatin1Char('.'), -1).compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0) continue;
        files.append(file);
    }
    return files;
}

void DataFilesFromOpenDialog(Session& session) {
    if (session.batch.FileDropInProgress) return;
    LoadGuard guard(session.batch);
    const QStringList files = ChooseDataFiles(session);
    if (files.isEmpty()) return;
    session.batch.DataFilesToProcess.append(files);
    askBatchQuestionWhenSeveral(session);
    DataFilesProcess(session);
}

}  // namespace ModuleFileProcess
