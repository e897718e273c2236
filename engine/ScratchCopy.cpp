#include "engine/ScratchCopy.h"

#include "engine/FileHold.h"
#include "engine/FileIdentity.h"
#include "engine/SaveFolder.h"
#include "engine/SQLiteDatabase.h"
#include "engine/ShownName.h"
#include "engine/SystemWords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseFiles {

namespace {

const QString scratchInfix = QStringLiteral(".saving-");
const QString keptInfix = QStringLiteral(".kept-");
constexpr qsizetype kRandomPart = 8;
constexpr qsizetype kCheckPart = 8;
constexpr qsizetype kInodePart = 16;
// What follows the infix: the random part and the check; in a name bound to the files, the random
// part, the copy's inode and the inode of the file it replaces (0 for none), then the check.
constexpr qsizetype kPlainTail = kRandomPart + kCheckPart;
constexpr qsizetype kBoundTail = kRandomPart + 1 + kInodePart + 1 + kInodePart + kCheckPart;
const QString journalSuffix = QStringLiteral("-journal");
// The longest file name, in bytes, that the usual file systems take.
constexpr qsizetype kNameMax = 255;

QByteArray encoded(const QString& name) { return QFile::encodeName(name); }

QString randomPart() {
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), kRandomPart, 16, QLatin1Char('0'));
}

QString inodePart(quint64 inode) { return QStringLiteral("%1").arg(inode, kInodePart, 16, QLatin1Char('0')); }

// The check part of a scratch copy's name: the start of a digest of the target's name and what
// follows the infix (the random part, and the inodes where the name is bound to them). A file of
// the user's does not carry it by chance, whatever it is called.
QString scratchCheck(const QString& targetFileName, QStringView rest) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArrayView("Ostrel: scratch copy of a save\n"));
    digest.addData(targetFileName.toUtf8());
    digest.addData(QByteArrayView("\n"));
    digest.addData(rest.toUtf8());
    return QString::fromLatin1(digest.result().toHex().left(kCheckPart));
}

// The target's name cut short, where a name of it and `tail` more characters after the infix would
// be longer than a file system takes (with room for a journal's suffix), on a character's edge:
// any name the target can have, its copy can have too.
QString fittingPrefix(const QString& targetFileName, qsizetype tail) {
    const qsizetype room = kNameMax - scratchInfix.size() - tail - journalSuffix.size();
    QString prefix = targetFileName;
    while (encoded(prefix).size() > room) {
        prefix.chop(1);
        if (!prefix.isEmpty() && prefix.back().isHighSurrogate()) prefix.chop(1);
    }
    return prefix;
}

// A name this program gives its scratch copies, read back.
struct ScratchName {
    bool bound = false;     // bound to the files: the copy's inode and that of the file it replaces
    quint64 copy = 0;
    quint64 replaced = 0;  // 0: it replaces none
};

// The name's parts when it is one a save gives its scratch copies: "<target>.saving-", what follows
// and the check of those. Nothing for any other name. The target's name is what comes before the
// last ".saving-" (the parts after it are of fixed length), so a target's name may hold ".saving-"
// itself.
std::optional<ScratchName> scratchNameOf(const QString& name) {
    for (const bool bound : {false, true}) {
        const qsizetype tail = bound ? kBoundTail : kPlainTail;
        const qsizetype targetLength = name.size() - scratchInfix.size() - tail;
        if (targetLength <= 0 || QStringView(name).mid(targetLength, scratchInfix.size()) != scratchInfix) continue;
        const QString targetFileName = name.left(targetLength);
        const QStringView rest = QStringView(name).mid(targetLength + scratchInfix.size());
        const QStringView parts = rest.left(tail - kCheckPart);
        if (rest.mid(tail - kCheckPart) != scratchCheck(targetFileName, parts)) continue;
        ScratchName parsed;
        parsed.bound = bound;
        if (bound) {
            bool copyRead = false;
            bool replacedRead = false;
            parsed.copy = parts.mid(kRandomPart + 1, kInodePart).toULongLong(&copyRead, 16);
            parsed.replaced = parts.mid(kRandomPart + 2 + kInodePart, kInodePart).toULongLong(&replacedRead, 16);
            if (!copyRead || !replacedRead) continue;
        }
        return parsed;
    }
    return std::nullopt;
}

// The name a copy is bound to: that of the file made (`copy`, its inode) and of the file it is to
// replace (`replaced`, 0 for none).
QString boundName(const QString& targetFileName, quint64 copy, quint64 replaced) {
    const QString parts = randomPart() + QLatin1Char('.') + inodePart(copy) + QLatin1Char('.') + inodePart(replaced);
    const QString prefix = fittingPrefix(targetFileName, kBoundTail);
    return prefix + scratchInfix + parts + scratchCheck(prefix, parts);
}

// A name of its own for a file of another program's that came out where the copy was, and could
// not be put back: no name the clean-up removes.
QString keptName(const QString& targetFileName) {
    QString prefix = targetFileName;
    while (encoded(prefix).size() > kNameMax - keptInfix.size() - kRandomPart) {
        prefix.chop(1);
        if (!prefix.isEmpty() && prefix.back().isHighSurrogate()) prefix.chop(1);
    }
    return prefix + keptInfix + randomPart();
}

// Renames `from` onto `to` in the folder, only where nothing has that name: 0, or the system's
// error (EEXIST where a file has the name). Where the file system cannot refuse to replace in a
// rename, a plain rename is made: only for a name no other file can have (one bound to an inode).
int renameOntoFreeName(int folder, const QString& from, const QString& to) {
    int error = ENOSYS;
#ifdef RENAME_NOREPLACE
    error = ::renameat2(folder, encoded(from).constData(), folder, encoded(to).constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
#endif
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        error = ::renameat(folder, encoded(from).constData(), folder, encoded(to).constData()) == 0 ? 0 : errno;
    return error;
}

bool anythingAt(int folder, const QString& name) {
    struct stat status {};
    return ::fstatat(folder, encoded(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Opens a left file and holds it exclusively (FileHold), without waiting, so that no copy of the
// program can begin to use it while it is removed; -1 when another holds it (a running save, or a
// copy of the program that has it open as a database) or it cannot be opened (a link is not
// followed). A file that may not be written (a copy of a read-only file) cannot be held so: it is
// opened for reading and taken as free when no other hold is on it.
int heldForRemoval(int folder, const QString& name) {
    const QByteArray file = encoded(name);
    int fd = ::openat(folder, file.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd >= 0) {
        if (FileHold::holdExclusive(fd) == 0) return fd;
        ::close(fd);
        return -1;
    }
    if (errno != EACCES) return -1;
    fd = ::openat(folder, file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (!FileHold::heldElsewhere(fd)) return fd;
    ::close(fd);
    return -1;
}

// Removes a left file while this holds it, so nothing can be using it, when `ours` says the file is
// one the program may remove. False when it stays (held elsewhere, or not the program's); true when
// it is gone (or was not there).
bool removeUnheld(const SaveFolder& folder, const QString& name, const std::function<bool(const FileIdentity&)>& ours) {
    const int in = folder.descriptor();
    const int fd = heldForRemoval(in, name);
    if (fd < 0) return !anythingAt(in, name);
    bool gone = true;
    const FileIdentity file = FileIdentity::ofOpenFile(fd);
    if (FileIdentity::inFolder(in, name) == file) {
        if (ours(file)) ::unlinkat(in, encoded(name).constData(), 0);
        else gone = false;
    }
    ::close(fd);
    return gone;
}

}  // namespace

QString ScratchCopyName(const QString& targetFileName) {
    const QString random = randomPart();
    const QString prefix = fittingPrefix(targetFileName, kPlainTail);
    return prefix + scratchInfix + random + scratchCheck(prefix, random);
}

// A save that was killed half-way never got to remove its copy, nor (killed between putting its
// copy in place and removing the file that came out) the file it replaced. A copy goes whatever it
// holds: a killed copy may begin with zeros, as SQLite writes the first page last when its cache
// spills. Only files this program made go, told by the check in their names; under a name bound to
// the files, only the copy made under it and the file it replaced, never a file of another
// program's that came out there (told by its inode). A file that is held stays: a copy a running
// save writes (another copy of the program saving into this folder now), and a copy, or a file
// named as a copy's journal, that any copy of the program has open as its database (opened, say,
// to get its rows back), with its journal, however it is named now.
void removeLeftScratchCopies(const SaveFolder& folder, const SQLiteDatabase& working) {
    const QDir listed(folder.reach(QString()));
    for (const QString& name : listed.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.contains(scratchInfix)) continue;
        const bool journal = name.endsWith(journalSuffix);
        const QString copyName = journal ? name.chopped(journalSuffix.size()) : name;
        const std::optional<ScratchName> parsed = scratchNameOf(copyName);
        if (!parsed) continue;
        const QString copy = folder.reach(copyName);
        const QString copyJournal = copy + journalSuffix;
        if (working.holdsFile(copy) || working.holdsFile(copyJournal)) continue;
        if (journal && anythingAt(folder.descriptor(), copyName)) continue;  // goes with its copy, when that goes
        const auto made = [&](const FileIdentity& file) {
            return !parsed->bound || file.inode == parsed->copy || (parsed->replaced != 0 && file.inode == parsed->replaced);
        };
        // A held copy keeps its journal: it holds the rows a change of the copy may roll back.
        if (!journal && !removeUnheld(folder, copyName, made)) continue;
        removeUnheld(folder, copyName + journalSuffix, [](const FileIdentity&) { return true; });
    }
}

bool anyNamedAsScratchCopies(const SaveFolder& folder) {
    for (const QString& name : QDir(folder.reach(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.contains(scratchInfix)) continue;
        if (scratchNameOf(name.endsWith(journalSuffix) ? name.chopped(journalSuffix.size()) : name)) return true;
    }
    return false;
}

ScratchCopy::~ScratchCopy() { discard(); }

QString ScratchCopy::path() const { return folder_ ? folder_->reach(name_) : QString(); }

void ScratchCopy::discard() {
    if (fd_ < 0) return;
    const int in = folder_->descriptor();
    if (FileIdentity::inFolder(in, name_) == FileIdentity::ofOpenFile(fd_)) ::unlinkat(in, encoded(name_).constData(), 0);
    ::close(fd_);
    fd_ = -1;
}

QString ScratchCopy::make(const SaveFolder& folder, const QString& targetName, const FileIdentity& replaces) {
    folder_ = &folder;
    const int in = folder.descriptor();
    struct stat old {};
    const bool replacesFile =
        ::fstatat(in, encoded(targetName).constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacesFile ? (old.st_mode & 0777) : 0666;
    const auto noFileMade = [&](int error) {
        const QString shownFolder = ShownPath(folder.path());
        if (error == EROFS)
            return QStringLiteral("the folder ") + shownFolder +
                   QStringLiteral(" is on a read-only file system, where no file can be made");
        return QStringLiteral("no file could be made in the folder ") + shownFolder + QStringLiteral(" (") +
               systemWords(error) + QLatin1Char(')');
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString made = ScratchCopyName(targetName);
        const QByteArray madeName = encoded(made);
        const int fd = ::openat(in, madeName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST) continue;
            return noFileMade(error);
        }
        const auto stillNamed = [&] { return FileIdentity::inFolder(in, made) == FileIdentity::ofOpenFile(fd); };
        if (const int error = FileHold::holdExclusive(fd); error != 0) {
            if (!FileHold::held(error)) {
                // A file system that keeps no such locks: the copy could not be kept from
                // another save's clean-up, so none is written, and none is left behind.
                if (stillNamed()) ::unlinkat(in, madeName.constData(), 0);
                ::close(fd);
                return QStringLiteral("the copy beside ") + ShownPath(QDir(folder.path()).filePath(targetName)) +
                       QStringLiteral(" could not be locked (") + systemWords(error) + QLatin1Char(')');
            }
            ::close(fd);  // another save's clean-up holds it, and removes it
            continue;
        }
        if (!stillNamed()) {  // another save's clean-up removed it before the hold
            ::close(fd);
            continue;
        }
        if (replacesFile) {
            // The group, then the owner, each only where the system lets them be set (a user may
            // give a file a group of theirs; only an administrator another owner): a change that
            // is not allowed leaves the copy as this user's, as any new file of theirs.
            if (old.st_gid != getegid()) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            if (old.st_uid != geteuid()) (void)::fchown(fd, old.st_uid, static_cast<gid_t>(-1));
            // Set last: a change of owner may take bits away.
            if (::fchmod(fd, mode) != 0) {
                const int error = errno;
                ::unlinkat(in, madeName.constData(), 0);
                ::close(fd);
                return systemWords(error);
            }
        }
        // The name it will change places with the target under, bound to this very file and to
        // the file it is to replace.
        const QString bound =
            boundName(targetName, FileIdentity::ofOpenFile(fd).inode, replaces.isEmpty() ? 0 : replaces.inode);
        if (const int error = renameOntoFreeName(in, made, bound); error != 0) {
            ::unlinkat(in, madeName.constData(), 0);
            ::close(fd);
            if (error == EEXIST) continue;
            return noFileMade(error);
        }
        fd_ = fd;
        name_ = bound;
        return QString();
    }
    return QStringLiteral("no new file could be made beside it");
}

namespace {

// Why the finished copy could not be put in the target's place, naming the target. A refusal of the
// system (a folder where only a file's owner may replace it, a protected file) says so: nothing the
// user does in the program will change it.
QString notPutInPlace(const QString& shownTarget, int error) {
    const QString at = ShownPath(shownTarget);
    if (error == EPERM || error == EACCES)
        return at + QStringLiteral(" could not be replaced: the system refused to put the saved copy in its place (") +
               systemWords(error) + QStringLiteral("): save under another name.");
    return at + QStringLiteral(" could not be replaced (") + systemWords(error) + QLatin1Char(')');
}

}  // namespace

QString ScratchCopy::renameOnto(const QString& targetName, const QString& shownTarget, Onto onto, bool* madeMeanwhile,
                                int taken) {
    if (madeMeanwhile) *madeMeanwhile = false;
    const int in = folder_->descriptor();
    const QByteArray from = encoded(name_);
    const QByteArray to = encoded(targetName);
    const auto letGo = [&] {
        ::close(fd_);
        fd_ = -1;
    };
#ifdef RENAME_EXCHANGE
    if (onto == Onto::Replace && taken >= 0) {
        if (::renameat2(in, from.constData(), in, to.constData(), RENAME_EXCHANGE) == 0) {
            // What came out now has the copy's name.
            if (FileIdentity::inFolder(in, name_) != FileIdentity::ofOpenFile(taken)) {
                if (madeMeanwhile) *madeMeanwhile = true;
                if (::renameat2(in, from.constData(), in, to.constData(), RENAME_EXCHANGE) != 0) {
                    // The other program's file keeps a name of its own, and this copy the target's:
                    // neither is removed.
                    const int error = errno;
                    const QString kept = keptName(targetName);
                    const bool named = renameOntoFreeName(in, name_, kept) == 0;
                    letGo();
                    return ShownPath(shownTarget) +
                           QStringLiteral(" was replaced by another file after it was chosen, and that file could not "
                                          "be put back (") +
                           systemWords(error) + QStringLiteral("): it is now named ") +
                           ShownPath(QDir(folder_->path()).filePath(named ? kept : name_)) +
                           QStringLiteral(", and the saved database is in its place.");
                }
                return QString();
            }
            ::unlinkat(in, from.constData(), 0);
            letGo();
            return QString();
        }
        // A file system that cannot change two files' places renames as any other does.
        if (const int error = errno; error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
            return notPutInPlace(shownTarget, error);
    }
#endif
    if (onto == Onto::NoFile) {
        int error = ENOSYS;
#ifdef RENAME_NOREPLACE
        error = ::renameat2(in, from.constData(), in, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
#endif
        // A file system that cannot refuse to replace in a rename (many network and user-space
        // ones): a second name for the copy is made instead, which fails where a file of that name
        // exists on every file system that has such names, and the scratch name is removed after.
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            error = ::linkat(in, from.constData(), in, to.constData(), 0) == 0 ? 0 : errno;
            if (error == 0) ::unlinkat(in, from.constData(), 0);
            else if (error != EEXIST && error != EACCES && error != EROFS && error != ENOSPC && error != EDQUOT)
                return ShownPath(shownTarget) +
                       QStringLiteral(" could not be made: the file system it is on can neither refuse to replace a "
                                      "file another program makes there meanwhile nor give the saved copy a second "
                                      "name (") +
                       systemWords(error) + QStringLiteral("). Save on another disk.");
        }
        if (error == EEXIST) {
            if (madeMeanwhile) *madeMeanwhile = true;
            return QString();
        }
        if (error != 0) return notPutInPlace(shownTarget, error);
        letGo();
        return QString();
    }
    // A file system that cannot change two files' places: the last look at the name, then a plain
    // rename (another program renaming a file onto the name in between is replaced).
    if (taken >= 0 && FileIdentity::inFolder(in, targetName) != FileIdentity::ofOpenFile(taken)) {
        if (madeMeanwhile) *madeMeanwhile = true;
        return QString();
    }
    if (::renameat(in, from.constData(), in, to.constData()) != 0) return notPutInPlace(shownTarget, errno);
    letGo();
    return QString();
}

}  // namespace DatabaseFiles
