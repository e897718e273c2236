#include "engine/FileHold.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace FileHold {

namespace {

// One byte past SQLite's lock bytes (from 0x40000000, 512 of them), which SQLite never locks. Locks
// are advisory: the byte may hold data or lie past the end of the file.
constexpr off_t kHoldByte = 0x40000000 + 0x800;

struct flock holdByte(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kHoldByte;
    lock.l_len = 1;
    return lock;
}

int hold(int fd, short type) {
#ifdef F_OFD_SETLK
    struct flock lock = holdByte(type);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
#else
    return ::flock(fd, (type == F_WRLCK ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 0 : errno;
#endif
}

}  // namespace

int holdShared(int fd) { return hold(fd, F_RDLCK); }
int holdExclusive(int fd) { return hold(fd, F_WRLCK); }
bool held(int error) { return error == EAGAIN || error == EACCES || error == EWOULDBLOCK; }

bool heldElsewhere(int fd) {
#ifdef F_OFD_GETLK
    struct flock lock = holdByte(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
#else
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return true;
    ::flock(fd, LOCK_UN);
    return false;
#endif
}

}  // namespace FileHold
