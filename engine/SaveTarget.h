#pragma once
// The existing file a save replaces. It must not be in use: a program that writes into it after
// it was replaced writes into a file no name leads to any more, and its rows are lost. So a save
// looks before it copies anything (check) and takes the file just before the rename (take):
// - another copy of this program that has it open (its hold, FileHold) keeps it;
// - the working database that has it attached keeps it;
// - another connection holding one of SQLite's locks on it (a transaction open, reading or
//   writing) keeps it, after a short wait for a running one to end;
// - a journal SQLite would play back, or a write-ahead log (of any size, or its shared memory), is
//   settled first, and a file whose header says write-ahead-log mode is taken out of that mode
//   even when nothing lies beside it: a program that opened it but has not read it yet then finds
//   it in rollback mode, and SQLite refuses that program's later writes into the replaced file
//   instead of letting it write a log beside the new one;
// - from the take to the rename, the save holds SQLite's exclusive lock on it, so no connection can
//   begin a transaction on it meanwhile.
// What cannot be seen is a program that has the file open and idle, holding no lock, in journal
// mode MEMORY or OFF.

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
    // Settles what is left beside the file and takes SQLite's exclusive lock on it, held until
    // release(); empty when it is taken (or there is no database to take), else why not.
    QString take();
    // Lets go of the file (after the rename, or when the save ends).
    void release();

private:
    QString inUseByProgram();
    QString whyLocked(const QString& sqliteWords);

    QString destination_;
    const SQLiteDatabase& working_;
    UiYield& yield_;
    std::unique_ptr<SQLiteDatabase> old_;
};
