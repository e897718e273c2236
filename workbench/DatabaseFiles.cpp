#include "workbench/DatabaseFiles.h"

#include "engine/FileActivity.h"
#include "engine/FileDialogs.h"
#include "engine/PendingChanges.h"
#include "engine/Projects.h"
#include "engine/RegularFile.h"
#include "engine/Session.h"
#include "workbench/QueryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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
const QString walSuffix = QStringLiteral("-wal");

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

// The name of the target a scratch copy of that name was made for, when the name is one a save
// gives its scratch copies: "<target>.saving-", the random part, and the check of those. Empty for
// any other name. The target's name is what comes before the last ".saving-" (the random and check
// parts are of fixed length), so a target's name may hold ".saving-" itself.
QString targetOfScratchCopy(const QString& name) {
    const qsizetype targetLength = name.size() - scratchInfix.size() - kRandomPart - kCheckPart;
    if (targetLength <= 0 || QStringView(name).mid(targetLength, scratchInfix.size()) != scratchInfix) return {};
    const QString targetFileName = name.left(targetLength);
    const QStringView rest = QStringView(name).mid(targetLength + scratchInfix.size());
    if (rest.mid(kRandomPart) != scratchCheck(targetFileName, rest.left(kRandomPart))) return {};
    return targetFileName;
}

// Whether the file at `path` is still the file open as `fd` (not removed, nor a new file put in
// its place).
bool stillNames(const QString& path, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Takes the lock a save holds on its scratch copy while it writes it, without waiting; -1 when
// the file cannot be opened or another save holds the lock. Locks of this kind (flock) belong to
// the open file, so they stand apart from SQLite's own locks on the same file and hold between
// two copies of the program as between two saves of one.
int lockedOpen(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    return -1;
}

// Removes the scratch copies (and their journals) that interrupted saves left in the folder, of
// any target there: a save that was killed half-way never got to remove its own. A copy goes
// whatever it holds: a killed copy may begin with zeros, as SQLite writes the first page last when
// its cache spills. Only files this program made go, told by the check in their names; a copy that
// a running save holds locked (another copy of the program saving into this folder now) stays, and
// so does the working database (opened, say, from such a copy to get it back) and its journal,
// however they are named now.
void removeLeftScratchCopies(QDir folder, const SQLiteDatabase& working) {
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.contains(scratchInfix)) continue;
        const bool journal = name.endsWith(journalSuffix);
        const QString copyName = journal ? name.chopped(journalSuffix.size()) : name;
        if (targetOfScratchCopy(copyName).isEmpty()) continue;
        const QString copy = folder.filePath(copyName);
        if (working.holdsFile(copy) || working.holdsFile(folder.filePath(name))) continue;
        if (journal && QFileInfo::exists(copy)) continue;  // goes with its copy, when that goes
        // The copy is removed under its lock, so no save can be writing it; its journal with it.
        const int fd = lockedOpen(copy, O_RDONLY);
        if (fd < 0 && QFileInfo::exists(copy)) continue;  // a running save's
        if (fd >= 0 && stillNames(copy, fd)) folder.remove(copyName);
        if (fd >= 0) ::close(fd);
        folder.remove(copyName + journalSuffix);
    }
}

// A save's scratch copy: a new file beside the target under a name ScratchCopyName gives, locked
// for as long as it lives, so that the clean-up of another save leaves it alone. Removed when it
// goes, unless it has become the target.
class ScratchCopy {
public:
    ScratchCopy() = default;
    ~ScratchCopy() {
        if (fd_ < 0) return;
        if (!renamed_) QFile::remove(path_);
        ::close(fd_);
    }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    // Makes the copy's file for the target `target`, empty and locked; the reason when it cannot.
    QString make(const QFileInfo& target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString path = target.absoluteDir().filePath(ScratchCopyName(target.fileName()));
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return QString::fromLocal8Bit(std::strerror(errno));
            }
            // Another save's clean-up may have come between the making and the lock, and removed
            // the file: then it is made anew under another name.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNames(path, fd)) {
                fd_ = fd;
                path_ = path;
                return QString();
            }
            ::close(fd);
        }
        return QStringLiteral("no new file could be made beside it");
    }
    const QString& path() const { return path_; }

    // Gives the finished copy the target's place; the system's reason when it cannot.
    QString renameOnto(const QString& destination) {
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(path_.toStdU16String()),
                                std::filesystem::path(destination.toStdU16String()), ec);
        if (ec) return QString::fromStdString(ec.message());
        renamed_ = true;
        return QString();
    }

private:
    int fd_ = -1;
    QString path_;
    bool renamed_ = false;
};

// Whether the file begins as every SQLite database file does.
bool isDatabaseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(16) == QByteArrayView("SQLite format 3\0", 16);
}

// A journal or write-ahead log beside the file a save replaces belongs to that file: a program
// that wrote it was ended before it finished, or still has the file open. Left there, SQLite would
// play it into the saved file the next time the name is opened (rolling back pages of the old
// file into it, or bringing the old file's rows back). So the old file is opened once first, as
// SQLite does it: a hot journal is rolled back, a log copied into the file, and both removed as
// the file's journal mode is set to the usual one. Empty when nothing is left beside the target;
// else why the save cannot go on.
QString settleWhatIsLeftBeside(const QString& destination) {
    const auto leftBeside = [&](const QString& suffix) {
        const QFileInfo file(destination + suffix);
        return file.exists() && file.size() > 0;
    };
    if (!leftBeside(journalSuffix) && !leftBeside(walSuffix)) return QString();
    QString reason;
    if (!QFileInfo::exists(destination)) {
        reason = QStringLiteral("its database is not there");
    } else if (!isDatabaseFile(destination)) {
        // Opening it would play the journal into a file that is no database (any more).
        reason = QStringLiteral("the file of that name is no database");
    } else {
        SQLiteDatabase old;
        old.setDatabaseFile(destination);
        if (!old.connect()) reason = old.errorMessage();
        else if (const DbStatus settled = old.execute(QStringLiteral("PRAGMA journal_mode=DELETE")); !settled.ok())
            reason = settled.errorMessage;
    }
    // Closed: a log is copied into the file and removed only when the last connection closes.
    const QString at = QDir::toNativeSeparators(destination);
    if (leftBeside(walSuffix))
        return at + walSuffix +
               QStringLiteral(" beside it holds changes another program has not yet written into it, and they could "
                              "not be settled (%1). Close the file in the other program, then save again.")
                   .arg(reason.isEmpty() ? QStringLiteral("it is still open") : reason);
    if (leftBeside(journalSuffix))
        return at + journalSuffix +
               QStringLiteral(" beside it holds changes of a database that could not be settled (%1). Move it away or "
                              "open the database it belongs to, then save again.")
                   .arg(reason.isEmpty() ? QStringLiteral("it is still in use") : reason);
    return QString();
}

// Where a save into `path` writes: the file itself, or, when it is a symbolic link, the file the
// link (and any link it names in turn) points to, existing or not. The link stays as it is and the
// file it names gets the new content, as for the program's other files. Empty when links point
// round in a loop.
QString fileToWrite(const QString& path) {
    std::filesystem::path file(path.toStdU16String());
    for (int links = 0; links < 40; ++links) {
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
            const std::filesystem::path pointsTo = std::filesystem::read_symlink(file, ec);
            if (!ec) {
                file = pointsTo.is_absolute() ? pointsTo : file.parent_path() / pointsTo;
                continue;
            }
        }
        // A link's ".." steps out of the folder the system finds (through links to folders), not
        // out of the one its text names: the folder is named as the system resolves it, so that
        // the scratch copy lands beside the file.
        if (links > 0) {
            const std::filesystem::path folder = std::filesystem::canonical(file.parent_path(), ec);
            if (!ec) file = folder / file.filename();
        }
        return QString::fromStdU16String(file.u16string());
    }
    return {};
}

// A save holds committed rows only: what is pending is committed first, and the save goes on only
// when that commit holds.
bool commitPendingChanges(Session& session, SQLiteDatabase& working) {
    const QString problem = ModuleFileProcess::CommitPendingChanges(working, QStringLiteral("save again"));
    if (problem.isEmpty()) return true;
    showFailure(session, problem);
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

    if (working->holdsFile(path)) {
        // The working database is this very file (not merely a file of that name now): after the
        // commit it holds everything.
        FileActivity::add(session.host(), path, QStringLiteral("DB Saved"));
        session.host().messageBox(QStringLiteral("Save completed"));
        return CommandOutcome::Done;
    }

    const QString destination = fileToWrite(path);
    if (destination.isEmpty())
        return showFailure(session, QDir::toNativeSeparators(path) +
                                        QStringLiteral(" is a link in a loop of symbolic links"));
    const QFileInfo target(destination);
    if (target.exists() && !target.isFile())
        return showFailure(session, QDir::toNativeSeparators(path) + QStringLiteral(" is not a file"));
    // The copy goes into a new file beside the target; the target is replaced only by a finished copy.
    removeLeftScratchCopies(target.absoluteDir(), *working);
    ScratchCopy scratch;
    if (const QString failed = scratch.make(target); !failed.isEmpty()) return showFailure(session, failed);
    {
        SQLiteDatabase copy;
        copy.setDatabaseFile(scratch.path());
        // The empty file made for it (not one made anew under its name): it holds the copy's lock.
        if (!copy.connect()) return showFailure(session, copy.errorMessage());
        // The scratch copy needs no journal of its own: a failed copy is thrown away whole.
        copy.execute(QStringLiteral("PRAGMA journal_mode=OFF"));
        if (!working->backupInto(copy)) return showFailure(session, working->errorMessage());
    }  // the copy's connection is closed before the file moves
    if (const QString unsettled = settleWhatIsLeftBeside(destination); !unsettled.isEmpty())
        return showFailure(session, unsettled);
    if (const QString failed = scratch.renameOnto(destination); !failed.isEmpty()) return showFailure(session, failed);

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
    EngineHost& host = session.host();
    // Only a regular file, or a link to one, is opened; anything else is refused with the reason.
    if (const std::optional<RegularFile::Problem> problem = RegularFile::problemOf(path)) {
        host.messageBox(QStringLiteral("Not conencted: ") + problem->about(QDir::toNativeSeparators(path)));
        return CommandOutcome::Failed;
    }
    // The working connection ends here: what is pending in a working file is committed first, as
    // for a save; when it cannot be, nothing is loaded and it stays pending. (The database in
    // memory goes with its tables whatever it holds.)
    if (const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
        working && !working->databaseFile().isEmpty() && working->isConnected()) {
        const QString problem = ModuleFileProcess::CommitPendingChanges(*working, QStringLiteral("load the database again"));
        if (!problem.isEmpty()) {
            host.messageBox(QStringLiteral("Not conencted: ") + problem);
            return CommandOutcome::Failed;
        }
    }
    // Opened and probed on its own first; the working database is replaced only by a database.
    auto opened = std::make_shared<SQLiteDatabase>();
    opened->DatabaseName = QStringLiteral("Database");
    opened->setDatabaseFile(path);
    if (!opened->connect()) {
        // A database another program holds locked is one all the same: it is the lock that keeps
        // it from being read now.
        const int code = opened->errorCode() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            host.messageBox(QStringLiteral("Not conencted: ") + QDir::toNativeSeparators(path) +
                            QStringLiteral(" is locked by another program (") + opened->errorMessage() +
                            QStringLiteral("): try again when it is done with it."));
        else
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
