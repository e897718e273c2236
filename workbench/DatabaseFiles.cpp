#include "workbench/DatabaseFiles.h"

#include "engine/FileActivity.h"
#include "engine/FileDialogs.h"
#include "engine/Projects.h"
#include "engine/Session.h"
#include "workbench/QueryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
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

const QString scratchInfix = QStringLiteral(".saving-");
constexpr qsizetype kRandomPart = 8;
constexpr qsizetype kCheckPart = 8;
const QString journalSuffix = QStringLiteral("-journal");

// The check part of a scratch copy's name: the start of a digest of the target's name and the
// random part. A file of the user's does not carry it by chance, whatever it is called.
QString scratchCheck(const QString& targetFileName, QStringView random) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArrayView("Ostrel: scratch copy of a save\n"));
    digest.addData(targetFileName.toUtf8());
    digest.addData(QByteArrayView("\n"));
    digest.addData(random.toUtf8());
    return QString::fromLatin1(digest.result().toHex().left(kCheckPart));
}

// Whether the name is one a save gives its scratch copy of the target.
bool isScratchCopyName(const QString& targetFileName, const QString& name) {
    const QString prefix = targetFileName + scratchInfix;
    if (name.size() != prefix.size() + kRandomPart + kCheckPart || !name.startsWith(prefix)) return false;
    const QStringView rest = QStringView(name).mid(prefix.size());
    return rest.mid(kRandomPart) == scratchCheck(targetFileName, rest.left(kRandomPart));
}

// Whether the file holds what a save puts into its scratch copy: nothing yet, or a SQLite
// database from its first bytes on (the copy writes the database's first page first).
bool holdsWhatASaveWrites(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    static const QByteArray sqliteHeader("SQLite format 3\0", 16);
    return file.size() == 0 || file.read(sqliteHeader.size()) == sqliteHeader;
}

// Whether two paths name the same file (also through links); false when either is missing.
bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                                  std::filesystem::path(b.toStdU16String()), ec);
    return !ec && same;
}

// Removes the scratch copies (and their journals) that an interrupted save of `target` left
// beside it: a save that was killed half-way never got to remove its own. Only files this program
// made go: the name must carry the check a save gives it, a copy must hold nothing or a SQLite
// database, and the working database (opened, say, from such a copy to get it back) and its
// journal are never touched.
void removeLeftScratchCopies(const QFileInfo& target, const QString& workingFile) {
    QDir folder(target.absolutePath());
    const QString prefix = target.fileName() + scratchInfix;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix)) continue;
        const bool journal = name.endsWith(journalSuffix);
        const QString copyName = journal ? name.chopped(journalSuffix.size()) : name;
        if (!isScratchCopyName(target.fileName(), copyName)) continue;
        const QString copyPath = folder.filePath(copyName);
        if (sameFile(copyPath, workingFile)) continue;
        if (!journal && !holdsWhatASaveWrites(copyPath)) continue;
        folder.remove(name);
    }
}

// Commits what is pending in the working database (a transaction begun in the query editor, the
// rows a load left pending after a refused row): a save holds committed rows only, so it goes on
// only when that commit holds. A commit that fails is shown with SQLite's reason and with what
// became of the changes: still pending while the transaction is open, else undone by SQLite.
bool commitPendingChanges(Session& session, SQLiteDatabase& working) {
    const DbStatus committed = working.commit();
    if (committed.ok()) return true;
    QString reason = QStringLiteral("the pending changes could not be committed (%1). ").arg(committed.errorMessage);
    if (working.inTransaction())
        reason += QStringLiteral("They are still pending: end the transaction with COMMIT or ROLLBACK in the query "
                                 "editor, then save again.");
    else
        reason += QStringLiteral("SQLite rolled them back: they are lost, and the database holds what was committed "
                                 "before them.");
    showFailure(session, reason);
    return false;
}

}  // namespace

QString ScratchCopyName(const QString& targetFileName) {
    const QString random =
        QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), kRandomPart, 16, QLatin1Char('0'));
    return targetFileName + scratchInfix + random + scratchCheck(targetFileName, random);
}

CommandOutcome SaveDatabase(Session& session) {
    if (!ModuleFileProcess::ProjectGuard(session)) return CommandOutcome::Refused;
    if (session.busyLoading()) return CommandOutcome::Refused;
    try {
        // Checked before the file is asked for: a database whose changes cannot be committed
        // cannot be saved anywhere.
        if (session.MyDataBase && !commitPendingChanges(session, *session.MyDataBase)) return CommandOutcome::Failed;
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
    if (!commitPendingChanges(session, *working)) return CommandOutcome::Failed;

    if (sameFile(path, working->databaseFile())) {
        // The working database is this very file: after the commit it holds everything.
        FileActivity::add(session.host(), path, QStringLiteral("DB Saved"));
        session.host().messageBox(QStringLiteral("Save completed"));
        return CommandOutcome::Done;
    }

    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return showFailure(session, QDir::toNativeSeparators(path) + QStringLiteral(" is not a file"));
    // The copy goes into a new file beside the target; the target is replaced only by a finished copy.
    removeLeftScratchCopies(target, working->databaseFile());
    QString scratchPath;
    for (int attempt = 0; scratchPath.isEmpty(); ++attempt) {
        QFile scratch(target.absoluteDir().filePath(ScratchCopyName(target.fileName())));
        if (scratch.open(QIODevice::WriteOnly | QIODevice::NewOnly)) scratchPath = scratch.fileName();
        else if (!scratch.exists() || attempt == 100) return showFailure(session, scratch.errorString());
    }
    // Until it has become the target, the scratch copy is removed whatever ends the save.
    bool renamed = false;
    const auto removeScratch = qScopeGuard([&] {
        if (!renamed) QFile::remove(scratchPath);
    });
    {
        SQLiteDatabase copy;
        copy.setDatabaseFile(scratchPath);
        if (!copy.createDatabaseFile()) return showFailure(session, copy.errorMessage());
        // The scratch copy needs no journal of its own: a failed copy is thrown away whole.
        copy.execute(QStringLiteral("PRAGMA journal_mode=OFF"));
        if (!working->backupInto(copy)) return showFailure(session, working->errorMessage());
    }  // the copy's connection is closed before the file moves
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(scratchPath.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (ec) return showFailure(session, QString::fromStdString(ec.message()));
    renamed = true;

    FileActivity::add(session.host(), path, QStringLiteral("DB Saved"));
    session.host().messageBox(QStringLiteral("Save completed"));
    return CommandOutcome::Done;
}

CommandOutcome OpenDatabase(Session& session) {
    if (!ModuleFileProcess::ProjectGuard(session)) return CommandOutcome::Refused;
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
