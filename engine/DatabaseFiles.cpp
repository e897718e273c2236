#include "engine/DatabaseFiles.h"

#include "engine/BackgroundWork.h"
#include "engine/ChosenFile.h"
#include "engine/DatabaseBeside.h"
#include "engine/FileActivity.h"
#include "engine/FileHold.h"
#include "engine/FileDialogs.h"
#include "engine/PendingChanges.h"
#include "engine/Projects.h"
#include "engine/RegularFile.h"
#include "engine/SaveFolder.h"
#include "engine/SaveTarget.h"
#include "engine/ScratchCopy.h"
#include "engine/Session.h"
#include "engine/ShownName.h"
#include "engine/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace DatabaseFiles {

namespace {

CommandOutcome showFailure(Session& session, const QString& reason) {
    session.host().messageBox(QStringLiteral("Database was not saved: ") + reason);
    return CommandOutcome::Failed;
}

// Why the database at `path` could not be read for a lock, told by who holds it: the working
// connection's own change, not yet committed, in the file attached to it; another program (a
// database another program holds locked is one all the same: it is the lock that keeps it from
// being read now); or a file system that keeps no locks at all, where waiting never helps.
QString whyLocked(const SQLiteDatabase& opened, const SQLiteDatabase* working, const QString& path) {
    const QString at = ShownPath(path);
    const QString schema = working ? working->attachedAs(path) : QString();
    const QString words = opened.errorMessage();
    if (!schema.isEmpty() && working->inTransaction())
        return at + QStringLiteral(" is held by a change of this program's own that is not yet committed (it is "
                                   "attached to the working database as \"") +
               schema + QStringLiteral("\"): commit or roll back in the query editor, then load it again.");
    // The look below opens a descriptor of its own, and closing it would drop the locks the
    // working connection holds on a file it has open (in write-ahead-log mode it holds one all the
    // time): such a file is not looked at.
    if (working && (working->holdsFile(path) || !schema.isEmpty()))
        return at + QStringLiteral(" is locked (") + words + QStringLiteral("): try again in a moment.");
    const FileHold::Users users = FileHold::usersOf(QFile::encodeName(path).constData());
    if (users.locksNotKept != 0)
        return at + QStringLiteral(" could not be locked (") + systemWords(users.locksNotKept) +
               QStringLiteral("): the file system it is on keeps no file locks, which SQLite needs to read it.");
    if (users.anotherSQLiteLock || users.anotherLock)
        return at + QStringLiteral(" is locked by another program (") + words +
               QStringLiteral("): try again when it is done with it.");
    return at + QStringLiteral(" is locked (") + words + QStringLiteral("): try again in a moment.");
}

// Why a file of this name is not to be saved onto: SQLite pairs a name ending in "-journal", "-wal"
// or "-shm" with the database whose name comes before that ending, and would take a saved file
// there for that database's journal, log or shared memory (playing it back, resetting or removing
// it). Empty for any other name.
QString pairedName(const QString& path) {
    const struct {
        const QString& suffix;
        const char* what;
    } paired[] = {
        {DatabaseBeside::journalSuffix, "journal"},
        {DatabaseBeside::walSuffix, "write-ahead log"},
        {DatabaseBeside::sharedMemorySuffix, "write-ahead log's shared memory"},
    };
    const QString name = QFileInfo(path).fileName();
    for (const auto& p : paired) {
        if (!name.endsWith(p.suffix)) continue;
        const QString database = path.chopped(p.suffix.size());
        return ShownPath(path) + QStringLiteral(" ends in \"") + p.suffix +
               QStringLiteral("\", as the %1 that SQLite keeps beside a database named %2 does: SQLite would take the "
                              "saved file for that database's %1. Save under another name.")
                   .arg(QString::fromLatin1(p.what), ShownPath(database));
    }
    return QString();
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

CommandOutcome SaveDatabase(Session& session) {
    if (!ModuleFileProcess::ProjectGuard(session)) return CommandOutcome::Refused;
    if (session.busyLoading()) return CommandOutcome::Refused;
    try {
        // Checked before the file is asked for: a database whose changes cannot be committed
        // cannot be saved anywhere.
        if (session.MyDataBase && !commitPendingChanges(session, *session.MyDataBase)) return CommandOutcome::Failed;
        const ChosenFile chosen = ModuleFileProcess::ChooseSaveTarget(
            session.host(), QStringLiteral("MyDatabase.sqlite"), session.project.ProjectFolderSelected, DBFilter());
        if (chosen.isEmpty()) return CommandOutcome::Done;
        return SaveDatabaseTo(session, chosen);
    } catch (const std::exception& e) {
        return showFailure(session, QString::fromUtf8(e.what()));
    }
}

CommandOutcome SaveDatabaseTo(Session& session, const QString& path) {
    return SaveDatabaseTo(session, ChosenFile::asNow(path));
}

CommandOutcome SaveDatabaseTo(Session& session, const ChosenFile& chosen) {
    if (session.busyLoading()) return CommandOutcome::Refused;
    std::shared_ptr<SQLiteDatabase> working = session.MyDataBase;
    if (!working || !working->connect()) return showFailure(session, QStringLiteral("no working database"));
    if (!commitPendingChanges(session, *working)) return CommandOutcome::Failed;
    const QString& path = chosen.path;

    if (working->holdsFile(path)) {
        // The working database is this very file (not merely a file of that name now): after the
        // commit it holds everything.
        FileActivity::add(session.host(), path, QStringLiteral("DB Saved"));
        session.host().messageBox(QStringLiteral("Save completed"));
        return CommandOutcome::Done;
    }

    // The file the name led to when it was chosen (a link resolved then, never again).
    const QString destination = chosen.destination;
    if (destination.isEmpty())
        return showFailure(session, ShownPath(path) +
                                        QStringLiteral(" is a link in a loop of symbolic links"));
    // The name chosen, and the name of the file a link leads to.
    for (const QString& name : {path, destination})
        if (const QString paired = pairedName(name); !paired.isEmpty()) return showFailure(session, paired);
    // Every later step is made in the folder opened here, the folder the file lay in when chosen.
    SaveFolder folder;
    if (const QString refused = folder.open(chosen); !refused.isEmpty()) return showFailure(session, refused);
    const QString name = QFileInfo(destination).fileName();
    // Only a regular file is replaced: a folder, a FIFO or a device in its place is refused.
    if (struct stat status {};
        ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISLNK(status.st_mode))
        if (const std::optional<RegularFile::Problem> problem = RegularFile::problemOfMode(status.st_mode))
            return showFailure(session, problem->about(ShownPath(path)));
    if (const QString beside = DatabaseBeside::problemBeside(folder.reach(name), destination); !beside.isEmpty())
        return showFailure(session, beside);
    // What interrupted saves left goes first: a copy put in place under a second name keeps the
    // target from being replaced until that name is gone. The last close of a large copy frees its
    // blocks, which takes a while: beside the window's thread.
    if (anyNamedAsScratchCopies(folder)) RunBesideUi(session.yield, [&] { removeLeftScratchCopies(folder, *working); });
    // A file in use, or another than the one chosen, is refused before anything is copied; it is
    // looked at again, and taken, once the copy is complete.
    SaveTarget old(folder, name, destination, chosen.file, *working, session.yield);
    if (const QString inUse = old.check(); !inUse.isEmpty()) return showFailure(session, inUse);
    // The copy goes into a new file beside the target; the target is replaced only by a finished copy.
    ScratchCopy scratch;
    if (const QString failed = scratch.make(folder, name, chosen.file); !failed.isEmpty())
        return showFailure(session, failed);
    // Before the failure is shown, what the take changed is put back, the old file is let go of (no
    // file stays locked while the message is shown) and a copy that was not put in place is
    // removed. The last close of either may free the blocks of a large file (another program may
    // have taken the old file's name meanwhile), which takes a while: that is done beside the
    // window's thread.
    const auto failWith = [&](const QString& reason) {
        const QString notPutBack = RunBesideUi(session.yield, [&] {
            const QString words = old.putBack();
            scratch.discard();
            return words;
        });
        return showFailure(session, notPutBack.isEmpty() ? reason : reason + QLatin1Char(' ') + notPutBack);
    };
    // The copy is written, and synced as its connection closes, on a worker thread while the
    // window keeps painting: a database of hundreds of megabytes takes a while to put on the disk.
    const QString copyFailed = RunBesideUi(session.yield, [&]() -> QString {
        SQLiteDatabase copy;
        copy.setDatabaseFile(scratch.path());
        // The empty file made for it (not one made anew under its name): it holds the copy's hold.
        if (!copy.connect()) return copy.errorMessage();
        // The scratch copy needs no journal of its own: a failed copy is thrown away whole.
        copy.execute(QStringLiteral("PRAGMA journal_mode=OFF"));
        if (!working->backupInto(copy)) return working->errorMessage();
        return QString();
    });  // the copy's connection is closed before the file moves
    if (!copyFailed.isEmpty()) return failWith(copyFailed);
    // The old file is taken and the copy put in its place. Only the file chosen is replaced: where
    // no file was chosen, one another program made meanwhile was never offered to the user, and
    // the save is refused.
    {
        const SaveTarget::Taken taken = old.take();
        if (taken.refused()) return failWith(taken.reason);
        if (const QString moved = folder.stillInPlace(destination); !moved.isEmpty()) return failWith(moved);
        const bool absent = taken.kind == SaveTarget::Taken::Kind::NoFile;
        bool meanwhile = false;
        const QString failed =
            scratch.renameOnto(name, destination, absent ? ScratchCopy::Onto::NoFile : ScratchCopy::Onto::Replace,
                               &meanwhile, old.heldDescriptor());
        if (meanwhile)
            return failWith(!failed.isEmpty() ? failed : absent ? old.madeMeanwhile() : old.replacedMeanwhile());
        if (!failed.isEmpty()) return failWith(failed);
    }
    // The old file's header is cleared, so that a program that still has it open cannot write into
    // it, nor beside the saved file; letting go of it then frees its blocks, which for a large file
    // takes a while too. The saved file is in place and whole whatever happens here.
    const QString notCleared = RunBesideUi(session.yield, [&] { return old.releaseReplaced(); });
    // The rename is on the disk only once the folder is: before that, a power loss could bring the
    // old file back.
    if (const QString unsynced = folder.sync(); !unsynced.isEmpty()) {
        session.host().messageBox(ShownPath(path) +
                                  QStringLiteral(" was put in place, but its folder could not be synced to disk (") +
                                  unsynced + QStringLiteral("), so it may not survive a power loss."));
        return CommandOutcome::Failed;
    }

    FileActivity::add(session.host(), path, QStringLiteral("DB Saved"));
    if (!notCleared.isEmpty()) {
        session.host().messageBox(
            QStringLiteral("Save completed. The file it replaced could not be marked as no database (") + notCleared +
            QStringLiteral("): a program that still has that file open may go on writing into it, and what it "
                           "writes there is lost."));
        return CommandOutcome::Done;
    }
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
        host.messageBox(QStringLiteral("Not conencted: ") + problem->about(ShownPath(path)));
        return CommandOutcome::Failed;
    }
    // What lies beside the file SQLite opens: beside the file a link names, where it is a link.
    if (const QString beside = DatabaseBeside::problemBeside(DatabaseBeside::fileSQLiteOpens(path));
        !beside.isEmpty()) {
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
        // A file that is no database is only "Not conencted"; any other failure says why.
        const QString at = ShownPath(path);
        if (lockedOut(*opened)) host.messageBox(QStringLiteral("Not conencted: ") + whyLocked(*opened, working.get(), path));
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
