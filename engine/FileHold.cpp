#include "engine/FileHold.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace FileHold {

namespace {

// SQLite's lock bytes: from 1 GiB on, the pending byte, the reserved byte and 510 shared bytes.
constexpr off_t kSQLiteLocks = 0x40000000;
constexpr off_t kSQLiteLockBytes = 512;
// One byte past SQLite's lock bytes, which SQLite never locks. Locks are advisory: the byte may
// hold data or lie past the end of the file.
constexpr off_t kHoldByte = kSQLiteLocks + 0x800;

struct flock lockOf(short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

int hold(int fd, short type) {
#ifdef F_OFD_SETLK
    struct flock lock = lockOf(type, kHoldByte, 1);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
#else
    return ::flock(fd, (type == F_WRLCK ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 0 : errno;
#endif
}

// Whether a lock of another open file description (any process's) is in the way of a write lock
// on the bytes: 0 and `found` set to it (its type F_RDLCK, F_WRLCK, or F_UNLCK for none, and the
// bytes it covers), or the system's error.
int anotherLockOn(int fd, off_t start, off_t length, struct flock& found) {
    found = lockOf(F_WRLCK, start, length);
#ifdef F_OFD_GETLK
    if (::fcntl(fd, F_OFD_GETLK, &found) != 0) return errno;
#else
    if (::fcntl(fd, F_GETLK, &found) != 0) return errno;
#endif
    return 0;
}

int anotherLockOn(int fd, off_t start, off_t length, short& found) {
    struct flock lock {};
    if (const int error = anotherLockOn(fd, start, length, lock); error != 0) return error;
    found = lock.l_type;
    return 0;
}

// Whether the lock covers nothing but the bytes from `start`, `length` of them (a length of 0 runs
// to the end of any file).
bool within(const struct flock& lock, off_t start, off_t length) {
    return lock.l_start >= start && lock.l_len > 0 && lock.l_start + lock.l_len <= start + length;
}

thread_local bool opensUnheld = false;

#ifdef __unix__
using OpenCall = int (*)(const char*, int, int);
std::atomic<OpenCall> systemOpen{nullptr};

// SQLite's open of a file, with the program's shared hold on the descriptor it gets. The hold
// lives as long as SQLite keeps the descriptor. It is taken on SQLite's own descriptor because
// closing any other descriptor of the file would drop every POSIX lock the process holds on it,
// SQLite's own included. A file that cannot be held (a save holds its scratch copy; a file system
// without locks) is opened all the same.
int openHoldingLock(const char* path, int flags, int mode) {
    const int fd = systemOpen.load(std::memory_order_acquire)(path, flags, mode);
    if (fd >= 0 && !opensUnheld) holdShared(fd);
    return fd;
}
#endif

}  // namespace

int holdShared(int fd) { return hold(fd, F_RDLCK); }
int holdExclusive(int fd) { return hold(fd, F_WRLCK); }
bool held(int error) { return error == EAGAIN || error == EACCES || error == EWOULDBLOCK; }

bool heldElsewhere(int fd) {
    short found = F_UNLCK;
    return anotherLockOn(fd, kHoldByte, 1, found) != 0 || found != F_UNLCK;
}

bool heldExclusivelyElsewhere(int fd) {
    short found = F_UNLCK;
    return anotherLockOn(fd, kHoldByte, 1, found) == 0 && found == F_WRLCK;
}

void holdFilesSQLiteOpens() {
#ifdef __unix__
    // SQLite's file layer lets a program put its own call in place of the system's open.
    static const bool done = [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall) return false;
        const auto real = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (!real) return false;
        systemOpen.store(real, std::memory_order_release);
        return vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openHoldingLock)) == SQLITE_OK;
    }();
    (void)done;
#endif
}

OpensUnheld::OpensUnheld() : before_(opensUnheld) { opensUnheld = true; }
OpensUnheld::~OpensUnheld() { opensUnheld = before_; }

Users usersOf(const char* path, bool followLink) {
    Users users;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        users.cannotTell = errno;
        return users;
    }
    const auto look = [&](off_t start, off_t length) {
        struct flock found = lockOf(F_UNLCK, start, length);
        if (users.locksNotKept != 0 || users.cannotTell != 0) return found;
        if (const int error = anotherLockOn(fd, start, length, found); error != 0) {
            if (error == ENOLCK) users.locksNotKept = error;
            else users.cannotTell = error;
            found.l_type = F_UNLCK;
        }
        return found;
    };
    // The program's hold is a lock of the hold byte alone; a lock that covers it and more is
    // another program's.
    const struct flock hold = look(kHoldByte, 1);
    if (hold.l_type != F_UNLCK && !within(hold, kHoldByte, 1)) users.anotherLock = true;
    else {
        users.anotherHold = hold.l_type != F_UNLCK;
        users.anotherSave = hold.l_type == F_WRLCK;
    }
    const struct flock sqlite = look(kSQLiteLocks, kSQLiteLockBytes);
    users.anotherSQLiteLock = sqlite.l_type != F_UNLCK;
    if (users.anotherSQLiteLock && !within(sqlite, kSQLiteLocks, kSQLiteLockBytes)) users.anotherLock = true;
    // Every other byte of the file, and past its end: neither SQLite nor the program locks there.
    for (const auto& [start, length] : {std::pair<off_t, off_t>{0, kSQLiteLocks},
                                        {kSQLiteLocks + kSQLiteLockBytes, kHoldByte - kSQLiteLocks - kSQLiteLockBytes},
                                        {kHoldByte + 1, 0}})
        if (look(start, length).l_type != F_UNLCK) users.anotherLock = true;
    ::close(fd);
    return users;
}

}  // namespace FileHold
