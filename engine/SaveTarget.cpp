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
#include <chrono>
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

bool isBusy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

}  // namespace

SaveTarget::SaveTarget(QString destination, const SQLiteDatabase& working, UiYield& yield)
    : destination_(std::move(destination)), working_(working), yield_(yield) {}

SaveTarget::~SaveTarget() = default;

void SaveTarget::release() { old_.reset(); }

// Another copy of the program, or the working database itself, that has the file open. A hold
// is waited for briefly: a save of another copy lets go of its copy just after renaming it here.
QString SaveTarget::inUseByProgram() {
    const QString at = QDir::toNativeSeparators(destination_);
    if (const QString schema = working_.attachedAs(destination_); !schema.isEmpty())
        return at + QStringLiteral(" is attached to the working database as \"") + schema +
               QStringLiteral("\": DETACH it in the query editor, then save again.");
    // The look opens a descriptor of its own: no connection of this program has the file open
    // (neither the working database's file, which a save does not replace, nor an attached one).
    QElapsedTimer clock;
    clock.start();
    while (FileHold::usersOf(QFile::encodeName(destination_).constData()).anotherHold) {
        if (clock.elapsed() >= kWaitMs)
            return at + QStringLiteral(" is open in another copy of this program: close it there (load another "
                                       "database in it, or quit it), then save again.");
        std::this_thread::sleep_for(kPause);
        yield_.ifDue();
    }
    return QString();
}

// Why SQLite's lock on the file could not be had, told by the file's locks (looked at with no
// connection of this program on it): a file system that keeps none, another program's lock, or
// neither seen (a lock that was let go meanwhile).
QString SaveTarget::whyLocked(const QString& sqliteWords) {
    const QString at = QDir::toNativeSeparators(destination_);
    const FileHold::Users users = FileHold::usersOf(QFile::encodeName(destination_).constData());
    if (users.locksNotKept != 0)
        return at + QStringLiteral(" could not be locked (") + systemWords(users.locksNotKept) + QLatin1Char(')');
    const QString words = sqliteWords.isEmpty() ? QString() : QStringLiteral(" (") + sqliteWords + QLatin1Char(')');
    if (users.anotherSQLiteLock || users.anotherHold)
        return at + QStringLiteral(" is in use by another program, which holds it locked") + words +
               QStringLiteral(": end its transaction or close the file there, then save again.");
    return at + QStringLiteral(" is in use") + words + QStringLiteral(": try again in a moment.");
}

QString SaveTarget::check() {
    if (!QFileInfo::exists(destination_)) return QString();
    if (const QString inUse = inUseByProgram(); !inUse.isEmpty()) return inUse;
    if (!isDatabaseFile(destination_)) return QString();
    // A file in write-ahead-log mode, or with a journal or log beside it, is looked at when it is
    // taken, with SQLite: its log's locks are not the file's.
    if (headerSaysWal(destination_) || QFileInfo::exists(destination_ + walSuffix) ||
        QFileInfo::exists(destination_ + sharedMemorySuffix) || isHotJournal(destination_ + journalSuffix))
        return QString();
    // A running transaction is waited for briefly, as SQLite waits for a lock.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const FileHold::Users users = FileHold::usersOf(QFile::encodeName(destination_).constData());
        if (users.locksNotKept != 0) return whyLocked(QString());
        if (!users.anotherSQLiteLock) return QString();
        if (clock.elapsed() >= kWaitMs) return whyLocked(QString());
        std::this_thread::sleep_for(kPause);
        yield_.ifDue();
    }
}

QString SaveTarget::take() {
    release();
    const QString at = QDir::toNativeSeparators(destination_);
    const auto logBeside = [&] {
        return QFileInfo::exists(destination_ + walSuffix) || QFileInfo::exists(destination_ + sharedMemorySuffix);
    };
    const bool leftBeside = logBeside() || isHotJournal(destination_ + journalSuffix);
    // No database of that name (none, or another kind of file in its place): nothing can settle
    // what is left, and opening a file that is no database would play the journal into it.
    QString noDatabase;
    if (!QFileInfo::exists(destination_)) noDatabase = QStringLiteral("there is no file of that name");
    else if (!isDatabaseFile(destination_)) noDatabase = QStringLiteral("the file of that name is no database");
    if (!noDatabase.isEmpty()) {
        if (!leftBeside) return QFileInfo::exists(destination_) ? inUseByProgram() : QString();
        const QString left = QFileInfo::exists(destination_ + walSuffix)           ? walSuffix
                             : QFileInfo::exists(destination_ + sharedMemorySuffix) ? sharedMemorySuffix
                                                                                    : journalSuffix;
        return at + left + QStringLiteral(" beside it is left from a database that is no longer there (") + noDatabase +
               QStringLiteral("), and SQLite would play it into the saved file: move it away, then save again.");
    }
    if (const QString inUse = inUseByProgram(); !inUse.isEmpty()) return inUse;
    const bool wal = headerSaysWal(destination_);
    // A file this user may not write, with nothing beside it to settle, is written by no one but an
    // administrator: no program can lose rows in it, and it is replaced as it is.
    if (!leftBeside && !wal && ::access(QFile::encodeName(destination_).constData(), W_OK) != 0) return QString();

    // The old file is opened once, as SQLite does it: a hot journal is rolled back, a log copied
    // into the file, and both removed as the journal mode is set to the usual one (which SQLite
    // refuses while another program has the file open in write-ahead-log mode). SQLite's exclusive
    // lock then keeps every other connection out until the rename. The look is no use of the file:
    // it carries no hold, so that another copy of the program may save onto it after this one.
    for (int attempt = 0; attempt < 10; ++attempt) {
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
            if (!old->holdsFile(destination_)) continue;
            old_ = std::move(old);
            return QString();
        }
        // Another save put a new file in its place while it was opened: that one is taken instead.
        if (FileIdentity::of(destination_) != before) continue;
        old.reset();  // closed: a log is copied into the file and removed only when the last connection closes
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
