#include "engine/SaveTarget.h"

#include "engine/DatabaseBeside.h"
#include "engine/FileHold.h"
#include "engine/FileIdentity.h"
#include "engine/SQLiteDatabase.h"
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
constexpr auto kPause = std::chrono::milliseconds(5);

struct Wait {
    UiYield& yield;
    QElapsedTimer clock;
};

// SQLite's busy handler while the old file is taken: waits in short pauses, the window painting
// all the while, until the time is up.
int waitBriefly(void* arg, int calls) {
    auto* wait = static_cast<Wait*>(arg);
    if (calls == 0) wait->clock.start();
    if (wait->clock.elapsed() >= kWaitMs) return 0;
    std::this_thread::sleep_for(kPause);
    wait->yield.ifDue();
    return 1;
}

// Asks `done` again in short pauses, the window painting all the while, until it says yes or the
// time is up: true when it said yes.
template <class Done>
bool waitUntil(UiYield& yield, Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= kWaitMs) return false;
        std::this_thread::sleep_for(kPause);
        yield.ifDue();
    }
    return true;
}

bool isBusy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

}  // namespace

SaveTarget::SaveTarget(QString destination, const SQLiteDatabase& working, UiYield& yield)
    : destination_(std::move(destination)), working_(working), yield_(yield) {}

SaveTarget::~SaveTarget() { release(); }

void SaveTarget::release() {
    // SQLite's connection goes first: closing the hold's descriptor while SQLite has the file open
    // would drop SQLite's own locks on it (POSIX drops every lock a process holds on a file when
    // any of its descriptors of the file is closed).
    old_.reset();
    dropHold();
}

QString SaveTarget::releaseReplaced() {
    QString failed;
    // Through the hold's descriptor (open for writing), while SQLite's exclusive lock is still
    // held through the take's connection: no connection can be in the middle of a statement on
    // the file. A zero page count and no magic string make SQLite say "file is not a database" at
    // the next read of it, in every journal mode; an empty file grows to the 100 bytes, since
    // SQLite reads an empty file as an empty database.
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

// Another copy of the program, or the working database itself, that has the file open. A hold
// is waited for briefly: a save of another copy lets go of the file just after renaming its copy
// onto it.
QString SaveTarget::inUseByProgram() {
    const QString at = QDir::toNativeSeparators(destination_);
    if (const QString schema = working_.attachedAs(destination_); !schema.isEmpty())
        return at + QStringLiteral(" is attached to the working database as \"") + schema +
               QStringLiteral("\": DETACH it in the query editor, then save again.");
    // The look opens a descriptor of its own: no connection of this program has the file open
    // (neither the working database's file, which a save does not replace, nor an attached one).
    const bool let = waitUntil(yield_, [&] {
        return !FileHold::usersOf(QFile::encodeName(destination_).constData()).anotherHold;
    });
    if (!let)
        return at + QStringLiteral(" is open in another copy of this program: close it there (load another "
                                   "database in it, or quit it), then save again.");
    return QString();
}

// A running transaction is waited for briefly, as SQLite waits for a lock. Asked whatever the file
// holds: a program filling a new database holds its lock while the file is still empty, or while
// its first page is still zeros.
QString SaveTarget::lockedByAnotherProcess() {
    FileHold::Users users;
    const bool free = waitUntil(yield_, [&] {
        users = FileHold::usersOf(QFile::encodeName(destination_).constData());
        return users.locksNotKept != 0 || !users.anotherSQLiteLock;
    });
    // Where the file system keeps no locks, no SQLite program can be using the file (SQLite locks a
    // file to read it): a database there is refused with that reason, since the save could not lock
    // it either; any other file is refused where the save first needs a lock.
    if (users.locksNotKept != 0) return isDatabaseFile(destination_) ? whyLocked(QString()) : QString();
    return free ? QString() : inUseByAnotherProcess(QString());
}

QString SaveTarget::whoUses(bool askLocks) {
    if (const QString inUse = inUseByProgram(); !inUse.isEmpty()) return inUse;
    if (askLocks)
        if (const QString locked = lockedByAnotherProcess(); !locked.isEmpty()) return locked;
    // A file the user may not write is not replaced behind its protection (the rename would go
    // around it), as a saved query is not. An administrator may write any file.
    if (::access(QFile::encodeName(destination_).constData(), W_OK) != 0 && errno == EACCES)
        return QDir::toNativeSeparators(destination_) +
               QStringLiteral(" is read-only: make it writable, or save under another name.");
    return QString();
}

QString SaveTarget::inUseByAnotherProcess(const QString& sqliteWords) const {
    const QString at = QDir::toNativeSeparators(destination_);
    const QString words = sqliteWords.isEmpty() ? QString() : QStringLiteral(" (") + sqliteWords + QLatin1Char(')');
    // A connection in write-ahead-log mode holds a lock on the file for as long as it is open; what
    // its log holds is said as it is.
    if (headerSaysWal(destination_) || QFileInfo::exists(destination_ + walSuffix) ||
        QFileInfo::exists(destination_ + sharedMemorySuffix)) {
        if (walHoldsUnwrittenChanges(destination_))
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
    const QString at = QDir::toNativeSeparators(destination_);
    const FileHold::Users users = FileHold::usersOf(QFile::encodeName(destination_).constData());
    if (users.locksNotKept != 0)
        return at + QStringLiteral(" could not be locked (") + systemWords(users.locksNotKept) + QLatin1Char(')');
    if (users.anotherSQLiteLock || users.anotherHold) return inUseByAnotherProcess(sqliteWords);
    const QString words = sqliteWords.isEmpty() ? QString() : QStringLiteral(" (") + sqliteWords + QLatin1Char(')');
    return at + QStringLiteral(" is in use") + words + QStringLiteral(": try again in a moment.");
}

QString SaveTarget::holdAgainstOtherCopies() {
    dropHold();
    const QString at = QDir::toNativeSeparators(destination_);
    const QByteArray name = QFile::encodeName(destination_);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT) return QString();  // gone meanwhile: nothing to hold
            return at + QStringLiteral(" could not be opened to be replaced (") + systemWords(error) + QLatin1Char(')');
        }
        const int error = FileHold::holdExclusive(fd);
        if (error == 0 && FileIdentity::stillNames(destination_, fd)) {
            hold_ = fd;
            return QString();
        }
        ::close(fd);
        if (error != 0 && !FileHold::held(error))
            return at + QStringLiteral(" could not be locked (") + systemWords(error) + QLatin1Char(')');
        // Another copy's save holds it (it lets go once its copy is in place), or another save put
        // a new file in its place meanwhile: that one is held instead.
        if (clock.elapsed() >= kWaitMs)
            return error != 0 ? at + QStringLiteral(" is open in another copy of this program: close it there (load "
                                                    "another database in it, or quit it), then save again.")
                              : at + QStringLiteral(" is being replaced by another save again and again: try again "
                                                    "in a moment.");
        if (error != 0) std::this_thread::sleep_for(kPause);
        yield_.ifDue();
    }
}

QString SaveTarget::check() {
    if (!QFileInfo::exists(destination_)) return QString();
    // What the file holds and what lies beside it is looked at when it is taken, with SQLite.
    return whoUses(true);
}

QString SaveTarget::take() {
    release();
    const QString at = QDir::toNativeSeparators(destination_);
    const auto logBeside = [&] {
        return QFileInfo::exists(destination_ + walSuffix) || QFileInfo::exists(destination_ + sharedMemorySuffix);
    };
    const auto leftSuffix = [&] {
        return QFileInfo::exists(destination_ + walSuffix)            ? walSuffix
               : QFileInfo::exists(destination_ + sharedMemorySuffix) ? sharedMemorySuffix
                                                                      : journalSuffix;
    };
    const auto leftFromNoDatabase = [&](const QString& noDatabase) {
        return at + leftSuffix() + QStringLiteral(" beside it is left from a database that is no longer there (") +
               noDatabase +
               QStringLiteral("), and SQLite would play it into the saved file: move it away, then save again.");
    };
    // No file of that name: no lock to ask, nothing to take, and nothing can settle what is left
    // beside it.
    if (!QFileInfo::exists(destination_)) {
        if (logBeside() || isHotJournal(destination_ + journalSuffix))
            return leftFromNoDatabase(QStringLiteral("there is no file of that name"));
        return QString();
    }

    for (int attempt = 0; attempt < 10; ++attempt) {
        // First who uses the file. Another process's SQLite lock is asked by SQLite itself below,
        // as it takes its exclusive lock; the program's hold then keeps another copy's save out
        // until this one is done (that copy waits for it), and tells whether a new file has been
        // put in its place meanwhile.
        if (const QString inUse = whoUses(false); !inUse.isEmpty()) return inUse;
        if (const QString held = holdAgainstOtherCopies(); !held.isEmpty()) return held;
        if (hold_ < 0) return QString();  // the file went meanwhile

        const bool leftBeside = logBeside() || isHotJournal(destination_ + journalSuffix);
        // A file that does not read as a database: one whose first page a program filling a new
        // database has not written yet (it holds the file's lock meanwhile), or another kind of
        // file. Opening it would play what is left beside it into it; with no lock on it and
        // nothing beside it, no SQLite program can use it. An empty file is a database to SQLite
        // (an empty one), and is taken as one.
        if (!isDatabaseFile(destination_) && QFileInfo(destination_).size() > 0) {
            const QString locked = lockedByAnotherProcess();
            if (!locked.isEmpty() || !leftBeside) {
                if (!locked.isEmpty()) dropHold();
                return locked;
            }
            dropHold();
            return leftFromNoDatabase(QStringLiteral("the file of that name is no database"));
        }
        const bool wal = headerSaysWal(destination_);

        // The old file is opened once, as SQLite does it: a hot journal is rolled back, a log
        // copied into the file, and both removed as the journal mode is set to the usual one
        // (which SQLite refuses while another program has the file open in write-ahead-log mode).
        // SQLite's exclusive lock then keeps every other connection out until the rename. The
        // connection carries no shared hold of its own: the program's exclusive hold is on the
        // file already.
        const FileIdentity before = FileIdentity::of(destination_);
        FileHold::OpensUnheld unheld;
        Wait wait{yield_, {}};
        auto old = std::make_unique<SQLiteDatabase>();
        old->setDatabaseFile(destination_);
        old->setBusyHandler(&waitBriefly, &wait);
        QString reason;
        int code = 0;
        if (!old->connect()) {
            reason = old->errorMessage();
            code = old->errorCode();
        } else if (leftBeside || wal) {
            if (const DbStatus settled = old->execute(QStringLiteral("PRAGMA journal_mode=DELETE")); !settled.ok()) {
                reason = settled.errorMessage;
                code = settled.errorCode;
            }
        }
        if (reason.isEmpty()) {
            if (const DbStatus locked = old->execute(QStringLiteral("BEGIN EXCLUSIVE")); !locked.ok()) {
                reason = locked.errorMessage;
                code = locked.errorCode;
            }
        }
        if (reason.isEmpty()) {
            // Another save may have put a new file in its place meanwhile: that one is taken instead.
            if (!old->holdsFile(destination_)) {
                old.reset();
                dropHold();
                continue;
            }
            old_ = std::move(old);
            return QString();
        }
        // Closed, and the hold let go, before the file's locks are looked at: a log is copied into
        // the file and removed only when the last connection closes, and the look must see no
        // lock of this program's.
        old.reset();
        dropHold();
        // Another save put a new file in its place while it was opened: that one is taken instead.
        if (FileIdentity::of(destination_) != before) continue;
        // While another process holds the file locked, what lies beside it belongs to that
        // program's running transaction or open connection: the file is in use.
        if (isBusy(code)) {
            const FileHold::Users users = FileHold::usersOf(QFile::encodeName(destination_).constData());
            if (users.anotherSQLiteLock || users.anotherHold || users.locksNotKept != 0) return whyLocked(reason);
        }
        if (QFileInfo::exists(destination_ + walSuffix))
            return at + walSuffix +
                   QStringLiteral(" beside it holds changes another program has not yet written into it, and they "
                                  "could not be settled (%1). Close the file in the other program, then save again.")
                       .arg(reason);
        if (isHotJournal(destination_ + journalSuffix))
            return at + journalSuffix +
                   QStringLiteral(" beside it holds changes of a database that could not be settled (%1). Move it "
                                  "away or open the database it belongs to, then save again.")
                       .arg(reason);
        if (isBusy(code)) return whyLocked(reason);
        return at + QStringLiteral(" could not be opened to be replaced (") + reason + QLatin1Char(')');
    }
    return at + QStringLiteral(" is being replaced by another save again and again: try again in a moment.");
}
