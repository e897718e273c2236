#include "engine/DatabaseFiles.h"

#include "engine/FileActivity.h"
#include "engine/FileHold.h"
#include "engine/FileIdentity.h"
#include "engine/FileDialogs.h"
#include "engine/PendingChanges.h"
#include "engine/Projects.h"
#include "engine/RegularFile.h"
#include "engine/Session.h"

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
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace DatabaseFiles {

namespace {

CommandOutcome showFailure(Session& session, const QString& reason) {
    session.host().messageBox(QStringLiteral("Database was not saved: ") + reason);
    return CommandOutcome::Failed;
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

const QString scratchInfix = QStringLiteral(".saving-");
constexpr qsizetype kRandomPart = 8;
constexpr qsizetype kCheckPart = 8;
const QString journalSuffix = QStringLiteral("-journal");
const QString walSuffix = QStringLiteral("-wal");
const QString sharedMemorySuffix = QStringLiteral("-shm");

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

// Opens a scratch copy and holds it exclusively (FileHold), without waiting, so that no copy of
// the program can begin to use it while it is removed; -1 when another holds it (a running save,
// or a copy of the program that has it open as a database) or it cannot be opened. A copy that may
// not be written (one of a read-only file) cannot be held so: it is opened for reading and taken
// as free when no other hold is on it.
int heldForRemoval(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        if (FileHold::holdExclusive(fd) == 0) return fd;
        ::close(fd);
        return -1;
    }
    if (errno != EACCES) return -1;
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (!FileHold::heldElsewhere(fd)) return fd;
    ::close(fd);
    return -1;
}

// Removes the scratch copies (and their journals) that interrupted saves left in the folder, of
// any target there: a save that was killed half-way never got to remove its own. A copy goes
// whatever it holds: a killed copy may begin with zeros, as SQLite writes the first page last when
// its cache spills. Only files this program made go, told by the check in their names; a copy that
// is held stays: one a running save writes (another copy of the program saving into this folder
// now), and one any copy of the program has open as its database (opened, say, to get its rows
// back), with its journal, however it is named now.
void removeLeftScratchCopies(QDir folder, const SQLiteDatabase& working) {
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.contains(scratchInfix)) continue;
        const bool journal = name.endsWith(journalSuffix);
        const QString copyName = journal ? name.chopped(journalSuffix.size()) : name;
        if (targetOfScratchCopy(copyName).isEmpty()) continue;
        const QString copy = folder.filePath(copyName);
        if (working.holdsFile(copy) || working.holdsFile(folder.filePath(name))) continue;
        if (journal && QFileInfo::exists(copy)) continue;  // goes with its copy, when that goes
        // The copy is removed while this holds it, so nothing can be using it; its journal with it.
        const int fd = heldForRemoval(copy);
        if (fd < 0 && QFileInfo::exists(copy)) continue;  // held elsewhere
        if (fd >= 0 && FileIdentity::stillNames(copy, fd)) folder.remove(copyName);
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
    // The copy has the old target's permission bits from the start (the process's umask may only
    // narrow them until they are set exactly), so the saved file is no more readable than the one
    // it replaces; a new target gets what every new file of the program gets.
    QString make(const QFileInfo& target) {
        struct stat old {};
        const bool replaces = ::stat(QFile::encodeName(target.filePath()).constData(), &old) == 0;
        const mode_t mode = replaces ? (old.st_mode & 0777) : 0666;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString path = target.absoluteDir().filePath(ScratchCopyName(target.fileName()));
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0) {
                const int error = errno;
                if (error == EEXIST) continue;
                const QString folder = QDir::toNativeSeparators(target.absolutePath());
                if (error == EROFS)
                    return QStringLiteral("the folder ") + folder +
                           QStringLiteral(" is on a read-only file system, where no file can be made");
                return QStringLiteral("no file could be made in the folder ") + folder + QStringLiteral(" (") +
                       systemWords(error) + QLatin1Char(')');
            }
            if (const int error = FileHold::holdExclusive(fd); error != 0) {
                if (!FileHold::held(error)) {
                    // A file system that keeps no such locks: the copy could not be kept from
                    // another save's clean-up, so none is written, and none is left behind.
                    if (FileIdentity::stillNames(path, fd)) QFile::remove(path);
                    ::close(fd);
                    return QStringLiteral("the copy beside ") + QDir::toNativeSeparators(target.filePath()) +
                           QStringLiteral(" could not be locked (") + systemWords(error) + QLatin1Char(')');
                }
                ::close(fd);  // another save's clean-up holds it, and removes it
                continue;
            }
            if (!FileIdentity::stillNames(path, fd)) {  // another save's clean-up removed it before the lock
                ::close(fd);
                continue;
            }
            if (replaces && ::fchmod(fd, mode) != 0) {
                const int error = errno;
                QFile::remove(path);
                ::close(fd);
                return systemWords(error);
            }
            fd_ = fd;
            path_ = path;
            return QString();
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
    if (RegularFile::openForReading(file)) return false;
    return file.read(16) == QByteArrayView("SQLite format 3\0", 16);
}

// Whether SQLite would play the journal at `path` back into its database when it next opens it: a
// journal that is there, not empty, and whose header is not zeros (what journal_mode=PERSIST
// leaves after a transaction ended).
bool isHotJournal(const QString& path) {
    QFile journal(path);
    if (RegularFile::openForReading(journal)) return false;
    const QByteArray first = journal.read(1);
    return !first.isEmpty() && first[0] != '\0';
}

// The files SQLite opens beside a database file, by name, when it opens the database: each must be
// a regular file where there is one (a FIFO there would keep SQLite's open waiting for ever). The
// reason for the first that is not; empty when all are or none is there.
QString problemBeside(const QString& database) {
    for (const QString& suffix : {journalSuffix, walSuffix, sharedMemorySuffix}) {
        const QString beside = database + suffix;
        // (A name too long for the file system names nothing that could be there.)
        const std::optional<RegularFile::Problem> problem = RegularFile::problemOf(beside);
        if (problem && problem->kind != RegularFile::Problem::Kind::Missing && QFileInfo::exists(beside))
            return problem->about(QDir::toNativeSeparators(beside));
    }
    return QString();
}

// A journal or write-ahead log beside the file a save replaces belongs to that file: a program
// that wrote it was ended before it finished, or still has the file open. Left there, SQLite would
// play it into the saved file the next time the name is opened (rolling back pages of the old
// file into it, or bringing the old file's rows back). A log, or the shared memory of one, of any
// size means the file may be open in another program in write-ahead mode: that program would go
// on writing its log beside the new file. So the old file is opened once first, as SQLite does
// it: a hot journal is rolled back, a log copied into the file, and both removed as the file's
// journal mode is set to the usual one (which SQLite refuses while another program has the file
// open in write-ahead mode). Empty when nothing that SQLite would play back is left beside the
// target; else why the save cannot go on.
QString settleWhatIsLeftBeside(const QString& destination) {
    const auto logBeside = [&] { return QFileInfo::exists(destination + walSuffix); };
    if (!logBeside() && !QFileInfo::exists(destination + sharedMemorySuffix) &&
        !isHotJournal(destination + journalSuffix))
        return QString();
    // No database of that name (none, or another kind of file in its place): nothing can settle
    // what is left, and opening a file that is no database would play the journal into it.
    QString noDatabase;
    if (!QFileInfo::exists(destination)) noDatabase = QStringLiteral("there is no file of that name");
    else if (!isDatabaseFile(destination)) noDatabase = QStringLiteral("the file of that name is no database");
    QString reason;
    if (noDatabase.isEmpty()) {
        SQLiteDatabase old;
        old.setDatabaseFile(destination);
        if (!old.connect()) reason = old.errorMessage();
        else if (const DbStatus settled = old.execute(QStringLiteral("PRAGMA journal_mode=DELETE")); !settled.ok())
            reason = settled.errorMessage;
    }
    // Closed: a log is copied into the file and removed only when the last connection closes.
    const QString left = logBeside() ? walSuffix
                         : isHotJournal(destination + journalSuffix) ? journalSuffix
                                                                      : QString();
    if (left.isEmpty()) return QString();
    const QString at = QDir::toNativeSeparators(destination) + left;
    if (!noDatabase.isEmpty())
        return at + QStringLiteral(" beside it is left from a database that is no longer there (") + noDatabase +
               QStringLiteral("), and SQLite would play it into the saved file: move it away, then save again.");
    if (left == walSuffix)
        return at + QStringLiteral(" beside it holds changes another program has not yet written into it, and they "
                                   "could not be settled (%1). Close the file in the other program, then save again.")
                        .arg(reason.isEmpty() ? QStringLiteral("it is still open") : reason);
    return at + QStringLiteral(" beside it holds changes of a database that could not be settled (%1). Move it away or "
                               "open the database it belongs to, then save again.")
                    .arg(reason.isEmpty() ? QStringLiteral("it is still in use") : reason);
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

QString DBFilter() { return QStringLiteral("DB (*.sqlite)"); }

QString ScratchCopyName(const QString& targetFileName) {
    const QString random =
        QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), kRandomPart, 16, QLatin1Char('0'));
    // The name begins with the target's name, cut short where the whole would be longer than a
    // file system takes (with room for a journal's suffix), on a character's edge: any name the
    // target can have, its copy can have too. The check is of what the name holds.
    constexpr qsizetype kNameMax = 255;
    const qsizetype room = kNameMax - scratchInfix.size() - kRandomPart - kCheckPart - journalSuffix.size();
    QString prefix = targetFileName;
    while (QFile::encodeName(prefix).size() > room) {
        prefix.chop(1);
        if (!prefix.isEmpty() && prefix.back().isHighSurrogate()) prefix.chop(1);
    }
    return prefix + scratchInfix + random + scratchCheck(prefix, random);
}

CommandOutcome SaveDatabase(Session& session) {
    if (!ModuleFileProcess::ProjectGuard(session)) return CommandOutcome::Refused;
    if (session.busyLoading()) return CommandOutcome::Refused;
    try {
        // Checked before the file is asked for: a database whose changes cannot be committed
        // cannot be saved anywhere.
        if (session.MyDataBase && !commitPendingChanges(session, *session.MyDataBase)) return CommandOutcome::Failed;
        const QString path = ModuleFileProcess::SaveFile(session.host(), QStringLiteral("MyDatabase.sqlite"),
                                                         session.project.ProjectFolderSelected, DBFilter());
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
    // Only a regular file is replaced: a folder, a FIFO or a device in its place is refused.
    if (const std::optional<RegularFile::Problem> problem = RegularFile::problemOf(destination);
        problem && (problem->kind == RegularFile::Problem::Kind::Folder ||
                    problem->kind == RegularFile::Problem::Kind::NotRegular))
        return showFailure(session, problem->about(QDir::toNativeSeparators(path)));
    const QFileInfo target(destination);
    if (const QString beside = problemBeside(destination); !beside.isEmpty()) return showFailure(session, beside);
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
            ModuleFileProcess::GetFile(session.host(), session.project.ProjectFolderSelected, DBFilter());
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
    if (const QString beside = problemBeside(path); !beside.isEmpty()) {
        host.messageBox(QStringLiteral("Not conencted: ") + beside);
        return CommandOutcome::Failed;
    }
    const std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    const bool workingFile = working && !working->databaseFile().isEmpty() && working->isConnected();
    // The working connection ends here: what is pending in a working file is committed, as for a
    // save, but only once the chosen file has been opened and probed on its own, so that a Load
    // Database that fails leaves the working database and its open transaction as they were.
    // When the commit fails, nothing is loaded and the changes stay pending. (The database in
    // memory goes with its tables whatever it holds.)
    const auto commitPending = [&]() -> bool {
        if (!workingFile) return true;
        const QString problem = ModuleFileProcess::CommitPendingChanges(*working, QStringLiteral("load the database again"));
        if (problem.isEmpty()) return true;
        host.messageBox(QStringLiteral("Not conencted: ") + problem);
        return false;
    };
    const auto openChosen = [&] {
        auto db = std::make_shared<SQLiteDatabase>();
        db->DatabaseName = QStringLiteral("Database");
        db->setDatabaseFile(path);
        db->connect();
        return db;
    };
    const auto lockedOut = [](const SQLiteDatabase& db) {
        const int code = db.errorCode() & 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED;
    };
    std::shared_ptr<SQLiteDatabase> opened = openChosen();
    if (!opened->isConnected() && lockedOut(*opened) && workingFile && working->inTransaction() &&
        working->holdsFile(path)) {
        // The working file itself, locked by the working connection's own pending changes (a large
        // change has been written into the file already): they are committed first, then it opens.
        if (!commitPending()) return CommandOutcome::Failed;
        opened = openChosen();
    }
    if (!opened->isConnected()) {
        // A database another program holds locked is one all the same: it is the lock that keeps
        // it from being read now.
        // A file that is no database is only "Not conencted"; any other failure says why.
        const QString at = QDir::toNativeSeparators(path);
        if (lockedOut(*opened))
            host.messageBox(QStringLiteral("Not conencted: ") + at + QStringLiteral(" is locked by another program (") +
                            opened->errorMessage() + QStringLiteral("): try again when it is done with it."));
        else if ((opened->errorCode() & 0xff) == SQLITE_NOTADB)
            host.messageBox(QStringLiteral("Not conencted"));
        else
            host.messageBox(QStringLiteral("Not conencted: ") + at + QStringLiteral(" could not be opened (") +
                            opened->errorMessage() + QLatin1Char(')'));
        return CommandOutcome::Failed;
    }
    if (!commitPending()) return CommandOutcome::Failed;
    session.MyDataBase = std::move(opened);

    FileActivity::add(host, path, QStringLiteral("DB Read"));
    host.messageBox(QStringLiteral("Connected"));
    if (host.queryEditorText().compare(session.Greeting, Qt::CaseInsensitive) == 0) host.setQueryEditorText(QString());
    host.updateSQLinfo();
    return CommandOutcome::Done;
}

}  // namespace DatabaseFiles
