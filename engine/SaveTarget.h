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
// A file that was absent when it was taken is never replaced unasked: the rename refuses to replace
// one another program made meanwhile, which is then taken like any file.
// From the take to the rename the save holds SQLite's exclusive lock on the file, so no connection
// can begin a transaction on it meanwhile, and the program's own exclusive hold, so that another
// copy of the program saving onto it at the same time waits for this one's settle and rename.
// A program may still have the old file open holding no lock (one that opened a new, empty file
// and has not written yet; one idle in journal mode MEMORY or OFF). Once the rename is done and
// no name leads to the old file any more, its header is cleared while the locks are still held:
// every connection still on it then finds no database at its next statement, before it opens a
// journal or log (which SQLite names after the path, so beside the saved file), and SQLite
// refuses its write. A file that still has another name (a hard link) keeps its content.

#include <QString>
#include <memory>

class SQLiteDatabase;
class UiYield;

class SaveTarget {
public:
    // `destination` is the file to be replaced (links resolved); `working` the working database;
    // waits yield through `yield`.
    SaveTarget(QString destination, const SQLiteDatabase& working, UiYield& yield);
    ~SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // Whether the file is free to be replaced, as far as can be told without opening it with
    // SQLite (and so without changing it): empty when it is, else why not.
    QString check();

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
    // After the rename: clears the header of the replaced file when no name leads to it any more,
    // then lets go of it. Empty when that went (or there was nothing to clear), else the system's
    // reason why the header could not be cleared; the file is let go of either way.
    QString releaseReplaced();

private:
    // Steps 1 and 2 above (another process's SQLite lock only when `askLocks`): empty when no one
    // else uses the file and this user may write it.
    QString whoUses(bool askLocks);
    QString inUseByProgram();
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

    QString destination_;
    const SQLiteDatabase& working_;
    UiYield& yield_;
    std::unique_ptr<SQLiteDatabase> old_;
    int hold_ = -1;  // the descriptor that carries the program's hold on the old file
};
