#include "engine/SaveTarget.h"

#include "engine/BackgroundWork.h"
#include "engine/DatabaseBeside.h"
#include "engine/FileHold.h"
#include "engine/FileIdentity.h"
#include "engine/SaveFolder.h"
#include "engine/SQLiteDatabase.h"
#include "engine/ShownName.h"
#include "engine/SystemWords.h"
#include "engine/UiYield.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace DatabaseBeside;

namespace {

// How long a save waits for another connection's transaction on the file to end, or for another
// copy of the program to let go of it, before it is refused: long enough for a running change to
// commit, short enough that a program keeping the file open is told about at once.
constexpr qint64 kWaitMs = 2000;
// How long it waits while another copy of the program is saving onto the file (holds it
// exclusively): that copy's take may itself wait kWaitMs for a third program's transaction before
// it settles, renames and lets go.
constexpr qint64 kSaveWaitMs = 30000;
constexpr auto kPause = std::chrono::milliseconds(5);

// SQLite's busy handler while the old file is taken (beside the window's thread, which keeps
// painting meanwhile): waits in short pauses until the time is up.
int waitBriefly(void* arg, int calls) {
    auto* clock = static_cast<QElapsedTimer*>(arg);
    if (calls == 0) clock->start();
    if (clock->elapsed() >= kWaitMs) return 0;
    std::this_thread::sleep_for(kPause);
    return 1;
}

// Asks `done` again in short pauses, the window painting all the while, until it says yes or the
// time is up: true when it said yes. `saving` says whether what is waited for is another copy's
// save, which is waited for longer.
template <class Done, class Saving>
bool waitUntil(UiYield& yield, Done done, Saving saving) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= (saving() ? kSaveWaitMs : kWaitMs)) return false;
        std::this_thread::sleep_for(kPause);
        yield.ifDue();
    }
    return true;
}

template <class Done>
bool waitUntil(UiYield& yield, Done done) {
    return waitUntil(yield, done, [] { return false; });
}

// The first bytes of the file open as `fd` (its header, as far as the file reaches).
QByteArray headerOf(int fd) {
    QByteArray header(100, '\0');
    ssize_t got;
    do got = ::pread(fd, header.data(), header.size(), 0);
    while (got < 0 && errno == EINTR);
    header.resize(got > 0 ? got : 0);
    return header;
}

bool isZeros(const QByteArray& header) { return !header.isEmpty() && header.count('\0') == header.size(); }
bool isDatabaseHeader(const QByteArray& header) { return header.startsWith(QByteArrayView("SQLite format 3\0", 16)); }
// Bytes 18 and 19: the file format versions for writing and reading, 2 in write-ahead-log mode.
bool isWalHeader(const QByteArray& header) {
    return header.size() >= 20 && isDatabaseHeader(header) && (header[18] == 2 || header[19] == 2);
}

bool isBusy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

// Whether anything at all (a file of any kind, a link) has the name in the folder.
bool anythingAt(int folder, const QString& name) {
    struct stat status {};
    return ::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// What kind of file that is not a regular one the mode says.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    return QStringLiteral("a file of an unknown kind");
}

// Why the file of this status, at `path`, is not replaced: it is no regular file (nothing but a
// regular file is ever replaced or written), or it has another name too. Empty when it may be.
QString notReplaceableFile(const QString& path, const struct stat& status) {
    const QString at = ShownPath(path);
    if (!S_ISREG(status.st_mode))
        return at + QStringLiteral(" is not a regular file (") + kindOf(status.st_mode) +
               QStringLiteral("): only a regular file is replaced. Save under another name.");
    if (status.st_nlink > 1)
        return at + QStringLiteral(" has another name too (a hard link): a program that has it open under either "
                                   "name could write into the saved file. Save under another name, or remove the "
                                   "other name first.");
    return QString();
}

}  // namespace

SaveTarget::SaveTarget(const SaveFolder& folder, const QString& name, QString destination, FileIdentity chosen,
                       const SQLiteDatabase& working, UiYield& yield)
    : folder_(folder),
      name_(name),
      reach_(folder.reach(name)),
      destination_(std::move(destination)),
      chosen_(chosen),
      working_(working),
      yield_(yield) {}

SaveTarget::~SaveTarget() { release(); }

void SaveTarget::release() {
    // SQLite's connection goes first: closing the hold's descriptor while SQLite has the file open
    // would drop SQLite's own locks on it (POSIX drops every lock a process holds on a file when
    // any of its descriptors of the file is closed).
    old_.reset();
    dropHold();
    onePageMade_ = false;
}

QString SaveTarget::putBack() {
    // Still under SQLite's exclusive lock: no connection has read the page meanwhile. The
    // connection writes nothing more as it closes (its transaction is committed, its journal in
    // memory).
    QString notPutBack;
    if (onePageMade_ && hold_ >= 0) {
        int result;
        do result = ::ftruncate(hold_, 0);
        while (result != 0 && errno == EINTR);
        if (result != 0)
            notPutBack = ShownPath(destination_) +
                         QStringLiteral(" was empty, and could not be made empty again after the save gave it the "
                                        "first page of an empty database (") +
                         systemWords(errno) + QStringLiteral("): it now holds an empty database.");
    }
    release();
    return notPutBack;
}

QString SaveTarget::releaseReplaced() {
    QString failed;
    // Through the hold's descriptor (open for writing), while SQLite's exclusive lock is still
    // held through the take's connection: no connection can be in the middle of a statement on
    // the file. A zero page count and no magic string make SQLite say "file is not a database" at
    // the next read of it, in every journal mode (an empty file was made a database of one page when
    // it was taken).
    if (hold_ >= 0) {
        struct stat status {};
        if (::fstat(hold_, &status) != 0) {
            failed = systemWords(errno);
        } else if (status.st_nlink == 0) {
            static const char zeros[100] = {};
            ssize_t written = -1;
            do written = ::pwrite(hold_, zeros, sizeof zeros, 0);
            while (written < 0 && errno == EINTR);
            if (written < 0) failed = systemWords(errno);
            else if (written != static_cast<ssize_t>(sizeof zeros)) failed = systemWords(EIO);
        }
    }
    release();
    return failed;
}

void SaveTarget::dropHold() {
    if (hold_ < 0) return;
    ::close(hold_);
    hold_ = -1;
}

QString SaveTarget::openInAnotherCopy() const {
    return ShownPath(destination_) + QStringLiteral(" is open in another copy of this program: close it there (load "
                                                    "another database in it, or quit it), then save again.");
}

QString SaveTarget::stillSaving() const {
    return ShownPath(destination_) + QStringLiteral(" is still being saved by another copy of this program: wait "
                                                    "until that save is done, then save again.");
}

// Another copy of the program, or the working database itself, that has the file open. A hold
// is waited for briefly: a save of another copy lets go of the file just after renaming its copy
// onto it, and is waited for as long as it may take (its hold is exclusive).
QString SaveTarget::inUseByProgram() {
    const QString at = ShownPath(destination_);
    if (const QString schema = working_.attachedAs(reach_); !schema.isEmpty())
        return at + QStringLiteral(" is attached to the working database as \"") + schema +
               QStringLiteral("\": DETACH it in the query editor, then save again.");
    // The look opens a descriptor of its own: no connection of this program has the file open
    // (neither the working database's file, which a save does not replace, nor an attached one).
    // A lock of another program's own is no copy of this program's: it is not waited for.
    bool saving = false;
    bool otherProgram = false;
    const bool let = waitUntil(
        yield_,
        [&] {
            const FileHold::Users users = FileHold::usersOf(QFile::encodeName(reach_).constData(), false);
            saving = users.anotherSave;
            otherProgram = users.anotherLock;
            return otherProgram || !users.anotherHold;
        },
        [&] { return saving; });
    if (otherProgram) return lockedByAnotherProgram();
    if (!let) return saving ? stillSaving() : openInAnotherCopy();
    return QString();
}

QString SaveTarget::lockedByAnotherProgram() const {
    return ShownPath(destination_) +
           QStringLiteral(" is in use by another program, which holds it locked: close the file there, then save "
                          "again.");
}

QString SaveTarget::stillChosen(bool absentToo) const {
    if (const QString moved = folder_.stillInPlace(destination_); !moved.isEmpty()) return moved;
    const FileIdentity now = FileIdentity::inFolder(folder_.descriptor(), name_);
    if (now == chosen_) return QString();
    if (now.isEmpty() && !anythingAt(folder_.descriptor(), name_)) return absentToo ? QString() : replacedMeanwhile();
    if (chosen_.isEmpty()) return madeMeanwhile();
    // What is no regular file is said as what it is: nothing but a regular file is ever replaced.
    struct stat status {};
    if (::fstatat(folder_.descriptor(), QFile::encodeName(name_).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
        return notReplaceableFile(destination_, status);
    return replacedMeanwhile();
}

// Why the existing file may not be replaced by this user, as the system has it, in words that name
// the file; empty when nothing stands in the way. A file in a folder that lets only the owners
// remove or rename what is in it (the sticky bit, as /tmp has it) is replaced only by the file's
// owner, the folder's or an administrator, however writable the file is: the rename would be
// refused. A file this user may not write is not replaced behind its protection (the rename would
// go around it); whose it is tells what the user can do about it. An administrator may do both.
QString SaveTarget::replaceRefusedBySystem() const {
    const QString at = ShownPath(destination_);
    const QByteArray name = QFile::encodeName(name_);
    const int in = folder_.descriptor();
    struct stat file {};
    if (::fstatat(in, name.constData(), &file, AT_SYMLINK_NOFOLLOW) != 0) return QString();  // gone: nothing to replace
    const uid_t me = ::geteuid();
    struct stat folder {};
    if (me != 0 && file.st_uid != me && ::fstat(in, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
        folder.st_uid != me)
        return at + QStringLiteral(" is another user's, in a folder where only its owner may replace it: save "
                                   "under another name.");
    if (::faccessat(in, name.constData(), W_OK, 0) != 0 && errno == EACCES)
        return file.st_uid != me
                   ? at + QStringLiteral(" belongs to another user, and you may not write it: save under another name.")
                   : at + QStringLiteral(" is read-only: make it writable, or save under another name.");
    return QString();
}

// A running transaction is waited for briefly, as SQLite waits for a lock. Asked whatever the file
// holds: a program filling a new database holds its lock while the file is still empty, or while
// its first page is still zeros.
QString SaveTarget::lockedByAnotherProcess() {
    FileHold::Users users;
    const bool free = waitUntil(yield_, [&] {
        users = FileHold::usersOf(QFile::encodeName(reach_).constData(), false);
        return users.locksNotKept != 0 || users.anotherLock || !users.anotherSQLiteLock;
    });
    // A lock of another program's own is no transaction that ends within a moment.
    if (users.anotherLock) return lockedByAnotherProgram();
    // Where the file system keeps no locks, no SQLite program can be using the file (SQLite locks a
    // file to read it): a database there is refused with that reason, since the save could not lock
    // it either; any other file is refused where the save first needs a lock.
    if (users.locksNotKept != 0) return isDatabaseFile(reach_) ? whyLocked(QString()) : QString();
    return free ? QString() : inUseByAnotherProcess(QString());
}

QString SaveTarget::whoUses(bool askLocks) {
    if (const QString inUse = inUseByProgram(); !inUse.isEmpty()) return inUse;
    if (const QString dotFile = lockedByDotFile(); !dotFile.isEmpty()) return dotFile;
    if (askLocks)
        if (const QString locked = lockedByAnotherProcess(); !locked.isEmpty()) return locked;
    // What the system would refuse (another user's file in a folder where only owners may replace
    // what is in it), and a file the user may not write, which is not replaced behind its
    // protection, as a saved query is not: refused before anything is copied.
    return replaceRefusedBySystem();
}

QString SaveTarget::inUseByAnotherProcess(const QString& sqliteWords) const {
    const QString at = ShownPath(destination_);
    const QString words = sqliteWords.isEmpty() ? QString() : QStringLiteral(" (") + sqliteWords + QLatin1Char(')');
    // A connection in write-ahead-log mode holds a lock on the file for as long as it is open; what
    // its log holds is said as it is.
    // Only the header or a log says so: a shared-memory file left beside a file in rollback mode
    // is no sign of a connection in write-ahead-log mode.
    if (headerSaysWal(reach_) || QFileInfo::exists(reach_ + walSuffix)) {
        if (walHoldsUnwrittenChanges(reach_))
            return at + walSuffix +
                   QStringLiteral(" beside it holds changes another program has not yet written into it") + words +
                   QStringLiteral(": close the file in the other program, then save again.");
        return at + QStringLiteral(" is open in write-ahead-log mode in another program") + words +
               QStringLiteral(": close the file there, then save again.");
    }
    return at + QStringLiteral(" is in use by another program, which holds it locked") + words +
           QStringLiteral(": end its transaction or close the file there, then save again.");
}

// Why SQLite's lock on the file could not be had, told by the file's locks (looked at with no
// connection of this program on it, and without the program's own hold): a file system that keeps
// none, another program's lock, or neither seen (a lock that was let go meanwhile).
QString SaveTarget::whyLocked(const QString& sqliteWords) {
    const QString at = ShownPath(destination_);
    const FileHold::Users users = FileHold::usersOf(QFile::encodeName(reach_).constData(), false);
    if (users.locksNotKept != 0)
        return at + QStringLiteral(" could not be locked (") + systemWords(users.locksNotKept) + QLatin1Char(')');
    if (users.anotherLock) return lockedByAnotherProgram();
    if (users.anotherSQLiteLock || users.anotherHold) return inUseByAnotherProcess(sqliteWords);
    const QString words = sqliteWords.isEmpty() ? QString() : QStringLiteral(" (") + sqliteWords + QLatin1Char(')');
    return at + QStringLiteral(" is in use") + words + QStringLiteral(": try again in a moment.");
}

QString SaveTarget::holdAgainstOtherCopies() {
    dropHold();
    const QString at = ShownPath(destination_);
    const QByteArray name = QFile::encodeName(name_);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The name itself, not a link put in its place.
        const int fd = ::openat(folder_.descriptor(), name.constData(),
                                O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT) return QString();  // gone meanwhile: nothing to hold
            if (error == ELOOP) return replacedMeanwhile();  // a link put there
            return at + QStringLiteral(" could not be opened to be replaced (") + systemWords(error) + QLatin1Char(')');
        }
        // Only the file chosen is held: another one put in its place meanwhile (by another program,
        // or by another copy's save) is never replaced.
        if (FileIdentity::ofOpenFile(fd) != chosen_) {
            ::close(fd);
            return replacedMeanwhile();
        }
        const int error = FileHold::holdExclusive(fd);
        if (error == 0 && FileIdentity::inFolder(folder_.descriptor(), name_) == chosen_) {
            hold_ = fd;
            return QString();
        }
        if (error != 0 && !FileHold::held(error)) {
            ::close(fd);
            return at + QStringLiteral(" could not be locked (") + systemWords(error) + QLatin1Char(')');
        }
        // Another copy's save holds it (it lets go once its copy is in place), another program
        // holds a lock of its own on it (refused at once), or the name went to another file as the
        // hold was taken (looked at again).
        const bool saving = error != 0 && FileHold::heldExclusivelyElsewhere(fd);
        ::close(fd);
        if (error != 0 && FileHold::usersOf(QFile::encodeName(reach_).constData(), false).anotherLock)
            return lockedByAnotherProgram();
        if (clock.elapsed() >= (saving ? kSaveWaitMs : kWaitMs))
            return error != 0 ? (saving ? stillSaving() : openInAnotherCopy()) : replacedMeanwhile();
        if (error != 0) std::this_thread::sleep_for(kPause);
        yield_.ifDue();
    }
}

QString SaveTarget::check() {
    // Where no file was chosen, none is there to ask about; the one chosen may have gone since.
    if (const QString other = stillChosen(true); !other.isEmpty()) return other;
    if (!anythingAt(folder_.descriptor(), name_)) return QString();
    // What the file holds and what lies beside it is looked at when it is taken, with SQLite.
    if (const QString inUse = whoUses(true); !inUse.isEmpty()) return inUse;
    // A wait for another copy's save or another program's transaction: that save may have put its
    // copy in the file's place meanwhile.
    if (const QString other = stillChosen(true); !other.isEmpty()) return other;
    struct stat status {};
    if (::fstatat(folder_.descriptor(), QFile::encodeName(name_).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return QString();  // gone: taken as such
    return notReplaceableFile(destination_, status);
}

QString SaveTarget::madeMeanwhile() const {
    return ShownPath(destination_) +
           QStringLiteral(" was made after it was chosen, where there was no file of that name then: it was left as "
                          "it is. Save again to replace it, or save under another name.");
}

QString SaveTarget::replacedMeanwhile() const {
    return ShownPath(destination_) +
           QStringLiteral(" was replaced by another file after it was chosen: that file was left as it is. Save "
                          "again to replace it, or save under another name.");
}

QString SaveTarget::notReplaceable(int fd) const {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return ShownPath(destination_) + QStringLiteral(" could not be looked at (") + systemWords(errno) +
               QLatin1Char(')');
    return notReplaceableFile(destination_, status);
}

// SQLite's dot-file locking (a program that opens the file with the "unix-dotfile" file layer) makes
// a folder of the file's name and ".lock" for as long as it holds any lock on it.
QString SaveTarget::lockedByDotFile() const {
    const QString lock = destination_ + QStringLiteral(".lock");
    struct stat status {};
    if (::fstatat(folder_.descriptor(), QFile::encodeName(name_ + QStringLiteral(".lock")).constData(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode))
        return QString();
    return ShownPath(destination_) + QStringLiteral(" is in use by another program, which holds it locked with the "
                                                    "folder ") +
           ShownPath(lock) +
           QStringLiteral(" beside it: end its transaction or close the file there, then save again. (A program that "
                          "ended while it held the file leaves that folder behind: then remove it.)");
}

// Under the exclusive lock: the take's connection holds the file in exclusive locking mode, in a
// transaction that SQLite began on the empty file by making its first page in memory. Committed,
// that page is written (its journal kept in memory, so none lies beside the file), and the lock
// stays held. When the write fails, SQLite rolls the file back to empty, and so does this.
QString SaveTarget::makeOnePage() {
    struct stat status {};
    if (!old_ || hold_ < 0 || ::fstat(hold_, &status) != 0 || status.st_size != 0) return QString();
    // The commit syncs the file: beside the window's thread.
    const DbStatus committed = RunBesideUi(yield_, [&] { return old_->execute(QStringLiteral("COMMIT")); });
    if (committed.ok() && ::fstat(hold_, &status) == 0 && status.st_size > 0) {
        onePageMade_ = true;
        return QString();
    }
    while (::ftruncate(hold_, 0) != 0 && errno == EINTR) {
    }
    return ShownPath(destination_) + QStringLiteral(" is empty, and could not be written into before it was replaced (") +
           (committed.ok() ? QStringLiteral("nothing was written") : committed.errorMessage) +
           QStringLiteral("), which keeps a program that has it open from writing beside the saved file: it was left "
                          "as it is.");
}

// The decision, in the order of the header's steps: whether the name still leads to the file
// chosen, who uses the file (and the program's hold on it), what lies beside it, what it holds,
// SQLite's settle and lock, and whether the name still leads to the file chosen.
SaveTarget::Taken SaveTarget::take() {
    release();
    if (const QString other = stillChosen(true); !other.isEmpty()) return {Taken::Kind::Refused, other};
    if (!anythingAt(folder_.descriptor(), name_)) return noFile();
    // Twice at most: a killed filler's journal played back may leave a file that is no database.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // First who uses the file. Another process's SQLite lock is asked by SQLite itself below,
        // as it takes its exclusive lock; the program's hold then keeps another copy's save out
        // until this one is done (that copy waits for it).
        if (const QString inUse = whoUses(false); !inUse.isEmpty()) return {Taken::Kind::Refused, inUse};
        if (const QString held = holdAgainstOtherCopies(); !held.isEmpty()) return {Taken::Kind::Refused, held};
        if (hold_ < 0) return noFile();  // the file went meanwhile
        // What the hold opened is what would be replaced: told by its descriptor, not by the name.
        if (const QString refused = notReplaceable(hold_); !refused.isEmpty()) {
            dropHold();
            return {Taken::Kind::Refused, refused};
        }

        const Beside beside = besideNow();
        const QByteArray header = headerOf(hold_);
        struct stat status {};
        const bool empty = ::fstat(hold_, &status) == 0 && status.st_size == 0;
        // An empty file is a database to SQLite (an empty one), and is taken as one.
        const bool filler = killedFiller(beside);
        if (!isDatabaseHeader(header) && !empty && !filler) return notADatabase(beside);
        if (filler) {
            // Its filling program may still be at work: its lock says so.
            if (const QString locked = lockedByAnotherProcess(); !locked.isEmpty()) {
                dropHold();
                return {Taken::Kind::Refused, locked};
            }
        }

        Settled settled = settle(beside.any() || isWalHeader(header));
        if (settled.connection) {
            // SQLite opened the file held, and the name still leads to it (another program may have
            // put a file in its place while the save waited for a running transaction to end).
            if (settled.connection->fileIdentity() != chosen_ || !stillChosen(false).isEmpty()) {
                const QString other = stillChosen(false);
                settled.connection.reset();
                dropHold();
                return {Taken::Kind::Refused, other.isEmpty() ? replacedMeanwhile() : other};
            }
            old_ = std::move(settled.connection);
            if (const QString unready = makeOnePage(); !unready.isEmpty()) {
                release();
                return {Taken::Kind::Refused, unready};
            }
            return {Taken::Kind::Database, QString()};
        }
        // The hold is let go before the file's locks are looked at: the look must see no lock of
        // this program's.
        dropHold();
        if (const QString other = stillChosen(true); !other.isEmpty()) return {Taken::Kind::Refused, other};
        // A killed filler's journal played back, and the file still no database: taken as any
        // other file that is no database, with nothing beside it now.
        if (filler && !isDatabaseFile(reach_) && !besideNow().any()) continue;
        return {Taken::Kind::Refused, notSettled(settled.reason, settled.code)};
    }
    return {Taken::Kind::Refused, notSettled(QString(), 0)};
}

SaveTarget::Beside SaveTarget::besideNow() const {
    Beside beside;
    beside.log = QFileInfo::exists(reach_ + walSuffix) || QFileInfo::exists(reach_ + sharedMemorySuffix);
    beside.hotJournal = isHotJournal(reach_ + journalSuffix);
    return beside;
}

QString SaveTarget::leftFromNoDatabase(const QString& noDatabase) const {
    const QString left = QFileInfo::exists(reach_ + walSuffix)            ? walSuffix
                         : QFileInfo::exists(reach_ + sharedMemorySuffix) ? sharedMemorySuffix
                                                                          : journalSuffix;
    return ShownPath(destination_) + left +
           QStringLiteral(" beside it is left from a database that is no longer there (") + noDatabase +
           QStringLiteral("), and SQLite would play it into the saved file: move it away, then save again.");
}

// No file of that name: no lock to ask, nothing to take, and nothing can settle what is left
// beside it.
SaveTarget::Taken SaveTarget::noFile() {
    if (besideNow().any())
        return {Taken::Kind::Refused, leftFromNoDatabase(QStringLiteral("there is no file of that name"))};
    return {Taken::Kind::NoFile, QString()};
}

// A file that does not read as a database: one whose first page a program filling a new database
// has not written yet (it holds the file's lock meanwhile), or another kind of file. Opening it
// would play what is left beside it into it; with no lock on it and nothing beside it, no SQLite
// program can use it, and it is held until the rename.
SaveTarget::Taken SaveTarget::notADatabase(const Beside& beside) {
    const QString locked = lockedByAnotherProcess();
    if (!locked.isEmpty()) {
        dropHold();
        return {Taken::Kind::Refused, locked};
    }
    if (!beside.any()) return {Taken::Kind::NoDatabase, QString()};
    dropHold();
    return {Taken::Kind::Refused, leftFromNoDatabase(QStringLiteral("the file of that name is no database"))};
}

// SQLite writes a new database's first page last: a program killed while filling one in a large
// transaction leaves a file whose header is still zeros and the journal that undoes it. The
// journal is that file's own, and SQLite plays it back as it opens the file, as for any database.
bool SaveTarget::killedFiller(const Beside& beside) const {
    return beside.hotJournal && !beside.log && hold_ >= 0 && isZeros(headerOf(hold_));
}

// The old file is opened once, as SQLite does it: a hot journal is rolled back, a log copied into
// the file, and both removed as the journal mode is set to the usual one (which SQLite refuses
// while another program has the file open in write-ahead-log mode). SQLite's exclusive lock then
// keeps every other connection out until the rename. The connection carries no shared hold of its
// own: the program's exclusive hold is on the file already. A large journal or log takes a while
// to settle: it is done on a worker thread, the window painting meanwhile, and the connection
// (serialized) is used and closed on other threads afterwards.
SaveTarget::Settled SaveTarget::settle(bool settleFirst) {
    return RunBesideUi(yield_, [&] {
        const FileHold::OpensUnheld unheld;  // SQLite opens the files on this thread
        Settled settled;
        QElapsedTimer waited;
        auto old = std::make_unique<SQLiteDatabase>();
        // In the folder the save holds, whatever its path leads to now (SaveFolder).
        old->setDatabaseFile(reach_);
        old->setBusyHandler(&waitBriefly, &waited);
        if (!old->connect()) {
            settled.reason = old->errorMessage();
            settled.code = old->errorCode();
        } else if (settleFirst) {
            if (const DbStatus done = old->execute(QStringLiteral("PRAGMA journal_mode=DELETE")); !done.ok()) {
                settled.reason = done.errorMessage;
                settled.code = done.errorCode;
            }
        }
        // The connection writes nothing, but for the first page of an empty file (makeOnePage): its
        // journal is kept in memory, so that none is ever made beside the file, and, once the
        // exclusive lock is had, it is kept when that page is committed (the locking mode is set
        // only then: a lock kept while waiting would keep a running transaction from ending).
        for (const char* step : {"PRAGMA journal_mode=MEMORY", "BEGIN EXCLUSIVE", "PRAGMA locking_mode=EXCLUSIVE"}) {
            if (!settled.reason.isEmpty()) break;
            if (const DbStatus done = old->execute(QString::fromLatin1(step)); !done.ok()) {
                settled.reason = done.errorMessage;
                settled.code = done.errorCode;
            }
        }
        // Closed when it failed: a log is copied into the file and removed only when the last
        // connection closes, and the look at the file's locks that follows must see none of this
        // program's. The busy handler's clock goes with this thread: none is left behind.
        if (settled.reason.isEmpty()) {
            sqlite3_busy_handler(old->handle(), nullptr, nullptr);
            settled.connection = std::move(old);
        }
        return settled;
    });
}

QString SaveTarget::notSettled(const QString& reason, int code) {
    const QString at = ShownPath(destination_);
    // While another process holds the file locked, what lies beside it belongs to that program's
    // running transaction or open connection: the file is in use.
    if (isBusy(code)) {
        const FileHold::Users users = FileHold::usersOf(QFile::encodeName(reach_).constData(), false);
        if (users.anotherSQLiteLock || users.anotherHold || users.anotherLock || users.locksNotKept != 0)
            return whyLocked(reason);
    }
    // What another program put beside the file meanwhile and SQLite was refused to open (a FIFO, a
    // socket, a link) is said as the look before the copy says it: it holds no one's changes.
    if (const QString beside = DatabaseBeside::problemBeside(reach_, destination_); !beside.isEmpty()) return beside;
    if (QFileInfo::exists(reach_ + walSuffix))
        return at + walSuffix +
               QStringLiteral(" beside it holds changes another program has not yet written into it, and they "
                              "could not be settled (%1). Close the file in the other program, then save again.")
                   .arg(reason);
    if (isHotJournal(reach_ + journalSuffix))
        return at + journalSuffix +
               QStringLiteral(" beside it holds changes of a database that could not be settled (%1). Move it "
                              "away or open the database it belongs to, then save again.")
                   .arg(reason);
    if (isBusy(code)) return whyLocked(reason);
    return at + QStringLiteral(" could not be opened to be replaced (") + reason + QLatin1Char(')');
}
