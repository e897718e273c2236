#include "engine/LoadQueue.h"

#include "engine/BackgroundWork.h"
#include "engine/FileActivity.h"
#include "engine/ImportSample.h"
#include "engine/LineSplitter.h"
#include "engine/LoadChecks.h"
#include "engine/LoadPipeline.h"
#include "engine/LoadRefused.h"
#include "engine/Projects.h"
#include "engine/QuotedRecords.h"
#include "engine/Session.h"
#include "engine/SettingsFile.h"
#include "engine/Shortcut.h"
#include "engine/ShownName.h"
#include "engine/TableStatements.h"
#include "engine/TextLines.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ModuleFileProcess {

namespace {

const QString kDataFilter = QStringLiteral("Data (*.txt *.csv *.dat *.lnk *.log)");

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

// A settings file that was read but gives no settings a load can go by: no table name, or a
// setting without its value.
class UnusableSettings : public LoadRefused {
public:
    using LoadRefused::LoadRefused;
};

// The data file's settings file. One that cannot be read (a folder or a FIFO in its place, one
// that may not be read) refuses the load: the settings it should give are not to be guessed anew.
// So does one that gives no table name or a setting without its value (UnusableSettings): an
// empty file, one cut short, one holding a stray byte, or one read while another program rewrites
// it in place. Its settings are not guessed either, and there is no window to give a name in.
DataFilePtr readSettingsFile(const ProjectState& project, const QString& dataFile) {
    const QString settingsFile =
        QStringLiteral("its settings file ") + ShownPath(SettingsFilePath(project, dataFile));
    DataFilePtr read;
    try {
        read = SavedSettingsReadDataConfFile(project, dataFile);
    } catch (const TextLines::CannotOpenError& cannotOpen) {
        throw LoadRefused(cannotOpen.problem().about(settingsFile));
    } catch (const SettingWithoutValue& cut) {
        throw UnusableSettings(settingsFile + QStringLiteral(" gives ") + cut.key() +
                               QStringLiteral(" without a value (it may be cut short)"));
    }
    if (read->TableNameChosen.trimmed().isEmpty())
        throw UnusableSettings(settingsFile + QStringLiteral(" gives no table name (it may be empty or cut short)"));
    return read;
}

// The table named after the data file as the import windows propose it (cw for cw.csv), which a
// load with a settings file usually replaces: a load whose settings file gives no usable settings
// says that table was kept. Empty when the working database holds no such table, or when its list
// of tables cannot be read and the connection did not know the table to be there.
QString tableNamedAfter(Session& session, const QString& path) {
    ClassDataFile named;
    named.TableNameChosen = ImportSample::ProposedTableName(QFileInfo(path).fileName());
    QString kept;
    try {
        TableToReplace(session, named, &kept);
    } catch (const LoadRefused&) {
        // The refusal is the settings file's; whether the table is there is told as far as known.
    }
    return kept;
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
    to.SettingsNumberPastRange = from.SettingsNumberPastRange;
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

// Gives the memory a load freed (its buffers, a replaced table's pages) back to the system, so the
// program holds about what its tables need.
void returnFreedMemory(Session& session) {
#ifdef __GLIBC__
    RunBesideUi(session.yield, [] { malloc_trim(0); });
#else
    (void)session;
#endif
}

// Whether two names, in either separators, name the same path.
bool sameName(const QString& a, const QString& b) {
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

// What a failed load that was to replace a table says of it.
QString keptTableWords(const QString& keptTable) {
    return QStringLiteral("the table ") + ShownName(keptTable) + QStringLiteral(" was kept as it was.");
}

// A file that was not loaded: its name, the reason where the program knows it, and the table it
// was to replace, which was kept.
void notProcessed(Session& session, const QString& path, const QString& reason = QString(),
                  const QString& keptTable = QString()) {
    QString message = ShownPath(path) + QStringLiteral(" was not processed");
    if (!reason.isEmpty()) message += QStringLiteral(": ") + reason;
    if (!message.endsWith(QLatin1Char('.')) && !keptTable.isEmpty()) message += QLatin1Char('.');
    if (!keptTable.isEmpty()) message += QStringLiteral(" The file was not loaded; ") + keptTableWords(keptTable);
    session.host().messageBox(message);
}

}  // namespace

void ProcessDroppedFile(Session& session, const QString& passedPath) {
    const QString path = resolveShortcut(passedPath);
    LoadBatch& batch = session.batch;
    QString keptTable;  // the table a failed load was to replace
    try {
        auto record = std::make_shared<ClassDataFile>();
        // Only the file's first lines are held: what the analysis and the import window look at.
        // The rest goes from the file straight into the table (SqlTableLoad).
        AnalysisWindow window;
        TextLines::FileHead head =
            TextLines::readHead(path, [&](const LineList& lines) { return window.enough(lines); }, &session.yield);
        // Listed as read once it has been: a file refused before it was read (a FIFO, a folder, one
        // that may not be read) is not.
        FileActivity::add(session.host(), path, QStringLiteral("Data Read"));
        record->FileLines = std::move(head.lines);
        record->DataFileName = QFileInfo(path).fileName();
        RowSource source{path, head.encoding, head.encodingSettled, head.stamp, {}};

        const bool replaceTable = !batch.BatchMode || batch.BatchModeIndex == 0;
        const QFileInfo settings(SettingsFilePath(session.project, path));
        // The settings come from the file's settings file, the batch's first file, or else the
        // analysis and the import window.
        bool analysed = false;
        if (settings.exists()) {
            try {
                copySettings(*record, *readSettingsFile(session.project, path));
            } catch (const UnusableSettings&) {
                if (replaceTable) keptTable = tableNamedAfter(session, path);
                throw;
            }
        } else if (batch.BatchMode && batch.BatchModeIndex != 0) {
            if (!batch.DataFileForBatch) throw LoadRefused(QStringLiteral("the batch's first file was not loaded"));
            copySettings(*record, *batch.DataFileForBatch);
        } else {
            analysed = true;
        }
        // An empty file has no line to analyse and no row to load. With settings the table it
        // would replace is known: it stays as it is, and the message says so (when the list of
        // tables cannot be read, as SqlTableLoad says it: only of a table known to be there).
        if (head.wholeFile && record->FileLines.empty()) {
            if (!analysed && replaceTable) TableToReplace(session, *record, &keptTable);
            throw LoadRefused(QStringLiteral("the file is empty"));
        }
        if (analysed) record->AnalyseFile(&session.sqlLog, &session.yield);

        // A delimited file's quoted fields may hold line breaks: from here on (the import
        // window's sample, the line preparation, the insertion) each record is one entry.
        if (record->ReadsQuotedRecords()) {
            source.recordDelimiter = LineSplitter::delimiterOf(record->DelimiterGuessed);
            QuotedRecords::join(record->FileLines, source.recordDelimiter, &session.yield);
        }

        if (analysed) {
            if (const QString reason = NoSampleLineReason(*record); !reason.isEmpty()) throw LoadRefused(reason);
            switch (session.host().runImportWindow(windowFor(*record), *record)) {
                case ImportOutcome::Accepted: break;
                case ImportOutcome::Cancelled: return;
                case ImportOutcome::NoWindow: notProcessed(session, path); return;
            }
        }

        const bool firstOfBatch = batch.BatchMode && batch.BatchModeIndex == 0;
        const bool allRowsIn = SqlTableLoad(session, *record, source, replaceTable, &keptTable);
        // The batch's later files go into the table its first file made: only once it is made.
        if (firstOfBatch) batch.DataFileForBatch = record;
        // The lines are no longer needed; the batch keeps only the settings of its first file.
        LineList().swap(record->FileLines);
        returnFreedMemory(session);

        if (record->SaveRequested && ProjectIsOpen(session.project) && allRowsIn) {
            try {
                SavedSettingsWriteDataConfFile(session.project, path, *record);
            } catch (const std::exception& e) {
                // The rows are in; only the settings for the next load are missing.
                session.host().messageBox(ShownPath(path) + QStringLiteral(" was loaded into table ") +
                                          ShownName(record->TableNameChosen) +
                                          QStringLiteral(", but its settings file could not be written: ") +
                                          QString::fromStdString(e.what()));
                return;
            }
            CreateShortcutMbs(session.host(), path, ProjectSubfolder(session.project, QStringLiteral("Data Sources")));
        }
    } catch (const TextLines::FileChangedError& changed) {
        // What was read may be a part of the file; loading it would look like a whole load. The
        // file that changed is the data file or its settings file: the message names that one.
        const QString kept = keptTable.isEmpty() ? QString() : QStringLiteral("; ") + keptTableWords(keptTable);
        const QString settingsFile = SettingsFilePath(session.project, path);
        if (!settingsFile.isEmpty() && sameName(changed.path(), settingsFile)) {
            session.host().messageBox(ShownPath(path) +
                                      QStringLiteral(" was not loaded: its settings file ") +
                                      ShownPath(settingsFile) +
                                      QStringLiteral(" changed while it was being read") + kept);
        } else {
            session.host().messageBox(ShownPath(path) +
                                      QStringLiteral(" changed while it was being read and was not loaded") + kept);
        }
    } catch (const LoadRefused& refused) {
        notProcessed(session, path, refused.reason(), keptTable);
    } catch (const TextLines::CannotOpenError& cannotOpen) {
        // A file deleted or moved since it was dropped or chosen (the first of a batch, say, while
        // the batch question was open), one that may not be read, or a FIFO, a device or a folder.
        notProcessed(session, path, cannotOpen.problem().about(QStringLiteral("it")), keptTable);
    } catch (...) {
        notProcessed(session, path, QString(), keptTable);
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
    // Never inside another load or command (it may be waiting for a lock, the window turning).
    if (session.busy()) return;
    BusyWhileAlive busy(session.batch);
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
    if (session.busy()) return;
    BusyWhileAlive busy(session.batch);
    const QStringList files = ChooseDataFiles(session);
    if (files.isEmpty()) return;
    session.batch.DataFilesToProcess.append(files);
    askBatchQuestionWhenSeveral(session);
    DataFilesProcess(session);
}

}  // namespace ModuleFileProcess
