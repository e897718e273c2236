#include "engine/ScratchCopy.h"

#include "engine/FileHold.h"
#include "engine/FileIdentity.h"
#include "engine/SQLiteDatabase.h"
#include "engine/ShownName.h"
#include "engine/SystemWords.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace DatabaseFiles {

namespace {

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

// Opens a left file and holds it exclusively (FileHold), without waiting, so that no copy of the
// program can begin to use it while it is removed; -1 when another holds it (a running save, or a
// copy of the program that has it open as a database) or it cannot be opened. A file that may not
// be written (a copy of a read-only file) cannot be held so: it is opened for reading and taken as
// free when no other hold is on it.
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

// Removes a left file while this holds it, so nothing can be using it. False when it is held
// elsewhere and stays; true when it is gone (or was not there).
bool removeUnheld(const QString& path) {
    const int fd = heldForRemoval(path);
    if (fd < 0) return !QFileInfo::exists(path);
    if (FileIdentity::stillNames(path, fd)) QFile::remove(path);
    ::close(fd);
    return true;
}

}  // namespace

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

// A save that was killed half-way never got to remove its copy. A copy goes whatever it holds: a
// killed copy may begin with zeros, as SQLite writes the first page last when its cache spills.
// Only files this program made go, told by the check in their names; a file that is held stays:
// a copy a running save writes (another copy of the program saving into this folder now), and a
// copy, or a file named as a copy's journal, that any copy of the program has open as its
// database (opened, say, to get its rows back), with its journal, however it is named now.
void removeLeftScratchCopies(const QDir& folder, const SQLiteDatabase& working) {
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.contains(scratchInfix)) continue;
        const bool journal = name.endsWith(journalSuffix);
        const QString copyName = journal ? name.chopped(journalSuffix.size()) : name;
        if (targetOfScratchCopy(copyName).isEmpty()) continue;
        const QString copy = folder.filePath(copyName);
        const QString copyJournal = copy + journalSuffix;
        if (working.holdsFile(copy) || working.holdsFile(copyJournal)) continue;
        if (journal && QFileInfo::exists(copy)) continue;  // goes with its copy, when that goes
        // A held copy keeps its journal: it holds the rows a change of the copy may roll back.
        if (!journal && !removeUnheld(copy)) continue;
        removeUnheld(copyJournal);
    }
}

ScratchCopy::~ScratchCopy() { discard(); }

void ScratchCopy::discard() {
    if (fd_ < 0) return;
    QFile::remove(path_);
    ::close(fd_);
    fd_ = -1;
}

QString ScratchCopy::make(const QFileInfo& target) {
    struct stat old {};
    const bool replaces = ::stat(QFile::encodeName(target.filePath()).constData(), &old) == 0;
    const mode_t mode = replaces ? (old.st_mode & 0777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = target.absoluteDir().filePath(ScratchCopyName(target.fileName()));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST) continue;
            const QString folder = ShownPath(target.absolutePath());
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
                return QStringLiteral("the copy beside ") + ShownPath(target.filePath()) +
                       QStringLiteral(" could not be locked (") + systemWords(error) + QLatin1Char(')');
            }
            ::close(fd);  // another save's clean-up holds it, and removes it
            continue;
        }
        if (!FileIdentity::stillNames(path, fd)) {  // another save's clean-up removed it before the hold
            ::close(fd);
            continue;
        }
        if (replaces) {
            // The group, then the owner, each only where the system lets them be set (a user may
            // give a file a group of theirs; only an administrator another owner): a change that
            // is not allowed leaves the copy as this user's, as any new file of theirs.
            if (old.st_gid != getegid()) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            if (old.st_uid != geteuid()) (void)::fchown(fd, old.st_uid, static_cast<gid_t>(-1));
            // Set last: a change of owner may take bits away.
            if (::fchmod(fd, mode) != 0) {
                const int error = errno;
                QFile::remove(path);
                ::close(fd);
                return systemWords(error);
            }
        }
        fd_ = fd;
        path_ = path;
        return QString();
    }
    return QStringLiteral("no new file could be made beside it");
}

namespace {

// Why the finished copy could not be put in the target's place, naming the target. A refusal of the
// system (a folder where only a file's owner may replace it, a protected file) says so: nothing the
// user does in the program will change it.
QString notPutInPlace(const QString& destination, int error) {
    const QString at = ShownPath(destination);
    if (error == EPERM || error == EACCES)
        return at + QStringLiteral(" could not be replaced: the system refused to put the saved copy in its place (") +
               systemWords(error) + QStringLiteral("): save under another name.");
    return at + QStringLiteral(" could not be replaced (") + systemWords(error) + QLatin1Char(')');
}

}  // namespace

QString ScratchCopy::renameOnto(const QString& destination, Onto onto, bool* madeMeanwhile, int taken) {
    if (madeMeanwhile) *madeMeanwhile = false;
#ifdef RENAME_EXCHANGE
    if (onto == Onto::Replace && taken >= 0) {
        const QByteArray from = QFile::encodeName(path_);
        const QByteArray to = QFile::encodeName(destination);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            // What came out now has the copy's name.
            struct stat out {};
            struct stat held {};
            const bool same = ::lstat(from.constData(), &out) == 0 && ::fstat(taken, &held) == 0 &&
                              out.st_dev == held.st_dev && out.st_ino == held.st_ino;
            if (!same) {
                if (madeMeanwhile) *madeMeanwhile = true;
                if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
                    // The other program's file keeps the copy's name, and this copy the target's:
                    // neither is removed.
                    const int error = errno;
                    ::close(fd_);
                    fd_ = -1;
                    return ShownPath(destination) +
                           QStringLiteral(" was replaced by another program while the database was being saved, and "
                                          "its file could not be put back (") +
                           systemWords(error) + QStringLiteral("): it is now named ") + ShownPath(path_) +
                           QStringLiteral(", and the saved database is in its place.");
                }
                return QString();
            }
            ::unlink(from.constData());
            ::close(fd_);
            fd_ = -1;
            return QString();
        }
        // A file system that cannot change two files' places renames as any other does.
        if (const int error = errno; error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
            return notPutInPlace(destination, error);
    }
#endif
    if (onto == Onto::NoFile) {
        const QByteArray from = QFile::encodeName(path_);
        const QByteArray to = QFile::encodeName(destination);
        int error = ENOSYS;
#ifdef RENAME_NOREPLACE
        error = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
#endif
        // A file system that cannot refuse to replace in a rename (many network and user-space
        // ones): a second name for the copy is made instead, which fails where a file of that name
        // exists on every file system that has such names, and the scratch name is removed after.
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            error = ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
            if (error == 0) ::unlink(from.constData());
            else if (error != EEXIST && error != EACCES && error != EROFS && error != ENOSPC && error != EDQUOT)
                return ShownPath(destination) +
                       QStringLiteral(" could not be made: the file system it is on can neither refuse to replace a "
                                      "file another program makes there meanwhile nor give the saved copy a second "
                                      "name (") +
                       systemWords(error) + QStringLiteral("). Save on another disk.");
        }
        if (error == EEXIST) {
            if (madeMeanwhile) *madeMeanwhile = true;
            return QString();
        }
        if (error != 0) return notPutInPlace(destination, error);
        ::close(fd_);
        fd_ = -1;
        return QString();
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(path_.toStdU16String()),
                            std::filesystem::path(destination.toStdU16String()), ec);
    if (ec) return notPutInPlace(destination, ec.value());
    ::close(fd_);
    fd_ = -1;
    return QString();
}

}  // namespace DatabaseFiles
