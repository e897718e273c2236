#pragma once
// The existing file a save replaces. It must not be in use: a program that writes into it after
// it was replaced writes into a file no name leads to any more, and its rows are lost. So a save
// looks before it copies anything (check) and takes the file just before the rename (take), and
// both ask in one order that nothing skips:
// 1. who uses the file, whatever it holds (a database, an empty file, a database whose first page
//    another program has not written yet): the working database that has it attached; another
//    copy of this program that has it open (its hold, FileHold); another process holding one of
//    SQLite's locks on it (a transaction open, reading or writing, or a connection in
//    write-ahead-log mode), after a short wait for a running one to end;
// 2. whether this user may write it;
// 3. what the file holds and what lies beside it: a journal SQLite would play back (also beside a
//    new database whose filling program ended before it wrote the first page), or a
//    write-ahead log (of any size, or its shared memory), is settled first, and a file whose header
//    says write-ahead-log mode is taken out of that mode even when nothing lies beside it: a
//    program that opened it but has not read it yet then finds it in rollback mode, and SQLite
//    refuses that program's later writes into the replaced file instead of letting it write a log
//    beside the new one. A journal or log is left over (settled, or named as one to move away)
//    only when no process holds the file's lock; while one does, it belongs to a running
//    transaction, and the save is refused as the file being in use.
// The save replaces only the file the user chose, as it was when chosen (ChosenFile): its identity,
// or that no file was there, is recorded at the choice, and from then to the rename a different
// file at that name is never replaced, whoever put it there (another program, or another copy of
// this program's save): the save is refused, saying the file was made or replaced after it was
// chosen. Every step is made in the folder the save opened once (SaveFolder), and no link is
// followed to the file: a link or a folder put in the place meanwhile receives nothing. Where no
// file was chosen, the copy is put in place by a step that fails where a file of that name exists
// (ScratchCopy::renameOnto). A file that was taken changes places with the copy in one step, and is
// checked to be the one taken (the descriptor the save holds): a file another program put in its
// place meanwhile is put back. A
// file that has another name too (a hard link) is refused before anything changes: a program that
// has it open under either name would reach the saved file through the journal or log it names
// after the replaced name, and the header of a file with another name is not cleared. Only a
// regular file is replaced or written, told by the descriptor the save holds. A `.lock` folder
// beside the file (the lock of SQLite's dot-file locking) is taken as another program using it, and
// so is a lock another process holds on the file beyond SQLite's lock bytes and the program's hold
// (a lock over the whole file): that is refused at once, without a wait.
// From the take to the rename the save holds SQLite's exclusive lock on the file, so no connection
// can begin a transaction on it meanwhile, and the program's own exclusive hold, so that another
// copy of the program saving onto it at the same time waits for this one's settle and rename.
// A program may still have the old file open holding no lock (one that opened a new, empty file
// and has not written yet; one idle in journal mode MEMORY or OFF). Once the rename is done and
// no name leads to the old file any more, its header is cleared while the locks are still held:
// every connection still on it then finds no database at its next statement, before it opens a
// journal or log (which SQLite names after the path, so beside the saved file), and SQLite
// refuses its write. An empty file is first made a database of one page, under the exclusive lock
// and before the rename: SQLite refuses to open a journal for a database that has pages once its
// name leads to another file, so a program that has the replaced file open cannot write beside the
// saved file even when the clearing fails or the saver dies right after the rename. When that page
// cannot be written, the file is left empty and the save refused before anything changed; a save
// refused after that page was written (the rename refused, say) makes the file empty again.

#include "engine/FileIdentity.h"

#include <QString>
#include <memory>

class SaveFolder;
class SQLiteDatabase;
class UiYield;

class SaveTarget {
public:
    // `name` is the file to be replaced in `folder` (links resolved when it was chosen), which
    // words name `destination`; `chosen` the identity it had when chosen (empty: no file was
    // there); `working` the working database; waits yield through `yield`.
    SaveTarget(const SaveFolder& folder, const QString& name, QString destination, FileIdentity chosen,
               const SQLiteDatabase& working, UiYield& yield);
    ~SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // Whether the file is the one chosen and free to be replaced, as far as can be told without
    // opening it with SQLite (and so without changing it): empty when it is, else why not.
    QString check();
    // Why the save is refused when a file of that name appeared where none was chosen, or another
    // file was put in the place of the one chosen.
    QString madeMeanwhile() const;
    QString replacedMeanwhile() const;
    // The descriptor of the file taken, while it is held; -1 when none is.
    int heldDescriptor() const { return hold_; }

    // What take() found, and holds until release().
    struct Taken {
        enum class Kind {
            NoFile,      // no file of that name: nothing held; the rename must not replace one made meanwhile
            Database,    // a database, settled: held under SQLite's exclusive lock and the program's hold
            NoDatabase,  // a file that is no database, with nothing beside it: held by the program's hold
            Refused,     // not to be replaced; `reason` says why
        };
        Kind kind = Kind::Refused;
        QString reason;
        bool refused() const { return kind == Kind::Refused; }
    };
    // Settles what is left beside the file and takes it, as its kind says.
    Taken take();
    // Lets go of the file (after the rename, or when the save ends).
    void release();
    // For a save refused after the take: puts back what the take changed (an empty file given its
    // first page is made empty again), while the file is still held. Then release(). Empty when all
    // was put back, else words that say what the file was left holding and why.
    QString putBack();
    // After the rename: clears the header of the replaced file when no name leads to it any more,
    // then lets go of it. Empty when that went (or there was nothing to clear), else the system's
    // reason why the header could not be cleared; the file is let go of either way.
    QString releaseReplaced();

private:
    // Steps 1 and 2 above (another process's SQLite lock only when `askLocks`): empty when no one
    // else uses the file and this user may write it.
    QString whoUses(bool askLocks);
    QString inUseByProgram();
    // Whether the name still leads to the file chosen (and the folder's path to the folder): empty
    // when it does, else the refusal. `absentToo`: no file of that name is the file chosen as well
    // (it went after the choice; nothing is replaced then).
    QString stillChosen(bool absentToo) const;
    // The refusal for a file another program holds locked with a lock of its own (not SQLite's).
    QString lockedByAnotherProgram() const;
    // Why this user may not replace the file (see replaceRefusedBySystem in the .cpp).
    QString replaceRefusedBySystem() const;
    // The refusals for a file another copy of the program has open as its database, and for one
    // another copy is still saving onto after the wait.
    QString openInAnotherCopy() const;
    QString stillSaving() const;
    // Why a file whose descriptor the save holds may not be replaced, told by that descriptor: it is
    // no regular file, or it has another name too. Empty when it may be.
    QString notReplaceable(int fd) const;
    // The `.lock` folder SQLite's dot-file locking makes beside a file it has locked: empty when
    // there is none, else the refusal.
    QString lockedByDotFile() const;
    // Makes the empty file taken a database of one page (see the header): empty when it is (or the
    // file is not empty), else the refusal, the file left empty.
    QString makeOnePage();
    // Another process's SQLite lock on the file, waited for briefly: empty when there is none.
    QString lockedByAnotherProcess();
    // Why SQLite's lock on the file could not be had, told by the file's locks.
    QString whyLocked(const QString& sqliteWords);
    // The refusal for a file another process holds locked, saying what is there.
    QString inUseByAnotherProcess(const QString& sqliteWords) const;
    // Takes the program's exclusive hold on the file through a descriptor of its own, waiting
    // for another copy's save to let go (a working database of another copy briefly): empty when
    // it is held, or when the file went meanwhile (nothing held then).
    QString holdAgainstOtherCopies();
    void dropHold();

    // The steps of take():
    // what lies beside the file now;
    struct Beside {
        bool log = false;         // a write-ahead log or its shared memory
        bool hotJournal = false;  // a journal SQLite would play back
        bool any() const { return log || hotJournal; }
    };
    Beside besideNow() const;
    // the file found absent: nothing to take, unless something is left beside it;
    Taken noFile();
    // a file that does not read as a database: whose is it, and what lies beside it;
    Taken notADatabase(const Beside& beside);
    // whether the file is a new database whose filling program ended mid-transaction: its header
    // still zeros, its journal beside it;
    bool killedFiller(const Beside& beside) const;
    // opening the file with SQLite, settling what lies beside it (or a header in write-ahead-log
    // mode) and taking SQLite's exclusive lock, beside the window's thread;
    struct Settled {
        std::unique_ptr<SQLiteDatabase> connection;  // locked; none when it could not be had
        QString reason;
        int code = 0;
    };
    Settled settle(bool settleFirst);
    // why a file that could not be settled is not replaced.
    QString notSettled(const QString& reason, int code);
    QString leftFromNoDatabase(const QString& noDatabase) const;

    const SaveFolder& folder_;
    QString name_;         // the file's name in the folder
    QString reach_;        // the name that reaches it in that folder (SaveFolder::reach)
    QString destination_;  // as words name it
    FileIdentity chosen_;
    const SQLiteDatabase& working_;
    UiYield& yield_;
    std::unique_ptr<SQLiteDatabase> old_;
    int hold_ = -1;  // the descriptor that carries the program's hold on the old file
    bool onePageMade_ = false;  // makeOnePage() wrote the first page of the empty file held
};
