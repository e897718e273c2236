#include "workbench/DatabaseFiles.h"

#include "engine/FileActivity.h"
#include "engine/FileDialogs.h"
#include "engine/Session.h"
#include "workbench/QueryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace DatabaseFiles {

namespace {

CommandOutcome showFailure(Session& session, const QString& reason) {
    session.host().messageBox(QStringLiteral("Database was not saved: ") + reason);
    return CommandOutcome::Failed;
}

// The scratch copy a save writes beside its target, and that copy's journal: "<name>.saving-"
// followed by six characters.
QString scratchPattern(const QString& fileName) { return fileName + QStringLiteral(".saving-XXXXXX"); }

// Removes the scratch copies (and their journals) that an interrupted save of `target` left
// beside it: a save that was killed half-way never got to remove its own.
void removeLeftScratchCopies(const QFileInfo& target) {
    QDir folder(target.absolutePath());
    const QString prefix = target.fileName() + QStringLiteral(".saving-");
    constexpr int kRandomPart = 6;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix)) continue;
        const qsizetype rest = name.size() - prefix.size();
        if (rest == kRandomPart || (rest == kRandomPart + 8 && name.endsWith(QLatin1String("-journal"))))
            folder.remove(name);
    }
}

bool samePath(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

CommandOutcome SaveDatabase(Session& session) {
    if (!QueryFiles::ProjectGuard(session)) return CommandOutcome::Refused;
    if (session.busyLoading()) return CommandOutcome::Refused;
    try {
        if (session.MyDataBase) session.MyDataBase->commit();
        const QString path = ModuleFileProcess::SaveFile(session.host(), QStringLiteral("MyDatabase.sqlite"),
                                                         session.project.ProjectFolderSelected, QueryFiles::DBFilter());
        if (path.isEmpty()) return CommandOutcome::Done;
        return SaveDatabaseTo(session, path);
    } catch (const std::exception& e) {
        return showFailure(session, QString::fromUtf8(e.what()));
    }
}

CommandOutcome SaveDatabaseTo(Session& session, const QString& path) {
    if (session.busyLoading()) return CommandOutcome::Refused;
    std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    if (!working || !working->connect()) return showFailure(session, QStringLiteral("no working database"));
    working->commit();

    if (samePath(path, working->databaseFile())) {
        // The working database is this very file: after the commit it already holds everything.
        FileActivity::add(session.host(), path, QStringLiteral("DB Saved"));
        session.host().messageBox(QStringLiteral("Save completed"));
        return CommandOutcome::Done;
    }

    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return showFailure(session, QDir::toNativeSeparators(path) + QStringLiteral(" is not a file"));
    // The copy goes into a new file beside the target; the target is replaced only by a finished copy.
    removeLeftScratchCopies(target);
    QTemporaryFile scratch(target.absolutePath() + QLatin1Char('/') + scratchPattern(target.fileName()));
    if (!scratch.open()) return showFailure(session, scratch.errorString());
    const QString scratchPath = scratch.fileName();
    scratch.close();
    {
        SQLiteDatabase copy;
        copy.setDatabaseFile(scratchPath);
        if (!copy.createDatabaseFile()) return showFailure(session, copy.errorMessage());
        // The scratch copy needs no journal of its own: a failed copy is thrown away whole.
        copy.execute(QStringLiteral("PRAGMA journal_mode=OFF"));
        if (!working->backupInto(copy)) return showFailure(session, working->errorMessage());
    }  // the copy's connection is closed before the file moves
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(scratchPath.toStdU16String()), std::filesystem::path(path.toStdU16String()), ec);
    if (ec) return showFailure(session, QString::fromStdString(ec.message()));
    scratch.setAutoRemove(false);

    FileActivity::add(session.host(), path, QStringLiteral("DB Saved"));
    session.host().messageBox(QStringLiteral("Save completed"));
    return CommandOutcome::Done;
}

CommandOutcome OpenDatabase(Session& session) {
    if (!QueryFiles::ProjectGuard(session)) return CommandOutcome::Refused;
    if (session.busyLoading()) return CommandOutcome::Refused;
    try {
        const QString path =
            ModuleFileProcess::GetFile(session.host(), session.project.ProjectFolderSelected, QueryFiles::DBFilter());
        if (path.isEmpty()) return CommandOutcome::Done;
        return OpenDatabaseFrom(session, path);
    } catch (const std::exception& e) {
        session.host().messageBox(QString::fromUtf8(e.what()));
        return CommandOutcome::Failed;
    }
}

CommandOutcome OpenDatabaseFrom(Session& session, const QString& path) {
    if (session.busyLoading()) return CommandOutcome::Refused;
    if (!QFileInfo(path).isFile()) return CommandOutcome::Done;
    // Opened and probed on its own first; the working database is replaced only by a database.
    auto opened = std::make_shared<SQLiteDatabase>();
    opened->DatabaseName = QStringLiteral("Database");
    opened->setDatabaseFile(path);
    EngineHost& host = session.host();
    if (!opened->connect()) {
        host.messageBox(QStringLiteral("Not conencted"));
        return CommandOutcome::Failed;
    }
    session.MyDataBase = std::move(opened);

    FileActivity::add(host, path, QStringLiteral("DB Read"));
    host.messageBox(QStringLiteral("Connected"));
    if (host.queryEditorText().compare(session.Greeting, Qt::CaseInsensitive) == 0) host.setQueryEditorText(QString());
    host.updateSQLinfo();
    return CommandOutcome::Done;
}

}  // namespace DatabaseFiles
