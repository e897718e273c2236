#pragma once
// The program's own hold on a database file it has open, apart from SQLite's locks: a save holds
// its scratch copy exclusively while it writes it, and every database file open in the program is
// held shared. The clean-up of copies that interrupted saves left removes a copy only when it can
// hold it exclusively, so it never removes a copy a running save writes, nor a file any copy of
// the program works in; a save refuses to replace a file another copy of the program holds.
//
// The hold is a lock of the open file description on one byte past the bytes SQLite locks (SQLite
// locks from 1 GiB on, a few hundred bytes). It does not touch SQLite's locks, also where a
// network file system turns whole-file locks (flock) into byte-range ones that would, and it goes
// with the descriptor it was taken on, never with another descriptor of the same file.
//
// A caution for every look at a file's locks here: closing any descriptor of a file drops every
// POSIX lock this process holds on it, SQLite's own included. A look that opens a descriptor of its
// own is made only at a file no SQLite connection of this process has open.

namespace FileHold {
// Takes the hold on the file open as `fd` without waiting: 0 when it is taken; the system's error
// otherwise, where held(error) tells that another holds the file.
int holdShared(int fd);
int holdExclusive(int fd);
// Whether a hold's failure `error` means that another hold is in the way (not a file system that
// keeps no locks).
bool held(int error);
// Whether any other descriptor holds the file open as `fd` (which may be open for reading only,
// where an exclusive hold cannot be taken); also true when that cannot be told.
bool heldElsewhere(int fd);
// Whether another descriptor holds it exclusively: a save of another copy of the program, which
// lets go once its copy is in place (a working database is held shared).
bool heldExclusivelyElsewhere(int fd);

// Makes every file SQLite opens from now on (databases, journals, logs) carry the shared hold for
// as long as SQLite keeps it open. Called before the first connection opens; later calls do nothing.
void holdFilesSQLiteOpens();

// While it lives, files SQLite opens on this thread carry no hold: a save's own short look at the
// file it is about to replace is no use of that file, and must not keep another copy of the
// program from saving onto it too.
class OpensUnheld {
public:
    OpensUnheld();
    ~OpensUnheld();
    OpensUnheld(const OpensUnheld&) = delete;
    OpensUnheld& operator=(const OpensUnheld&) = delete;

private:
    bool before_;
};

// Who, besides this process, has the file at `path` in use, told by the locks on it.
struct Users {
    bool anotherHold = false;          // another copy of the program holds it (a working database)
    bool anotherSave = false;          // that hold is exclusive: another copy is saving onto it
    bool anotherSQLiteLock = false;    // another process holds a lock on SQLite's lock bytes
    // Another process holds a lock of its own beyond SQLite's lock bytes and the program's hold
    // (a lock over the whole file, say): a program that locks the file itself, neither SQLite nor
    // a copy of this program.
    bool anotherLock = false;
    int locksNotKept = 0;              // the file system keeps no locks: its error (ENOLCK), else 0
    int cannotTell = 0;                // the file could not be opened to look: the system's error
};
// Looks at the file's locks through a descriptor of its own (see the caution above). `path` is a
// name in the system's encoding; with `followLink` false, a symbolic link of that name is not
// followed (nothing is looked at: cannotTell).
Users usersOf(const char* path, bool followLink = true);
}  // namespace FileHold
