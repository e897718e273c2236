#pragma once
// The program's own hold on a database file it has open, apart from SQLite's locks: a save holds
// its scratch copy exclusively while it writes it, and every database file open in the program is
// held shared. The clean-up of copies that interrupted saves left removes a copy only when it can
// hold it exclusively, so it never removes a copy a running save writes, nor a file any copy of
// the program works in.
//
// The hold is a lock of the open file description on one byte past the bytes SQLite locks (SQLite
// locks from 1 GiB on, a few hundred bytes). It does not touch SQLite's locks, also where a
// network file system turns whole-file locks (flock) into byte-range ones that would, and it goes
// with the descriptor it was taken on, never with another descriptor of the same file.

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
}  // namespace FileHold
