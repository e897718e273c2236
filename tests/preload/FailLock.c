// A file system that keeps no file locks, as a network mount without a lock service (preloaded
// with LD_PRELOAD, beside FailSync.c): every lock of a file in the folder named by the environment
// variable OSTREL_FAIL_LOCKS_UNDER fails with ENOLCK, whether taken with flock() or fcntl() (the
// program's holds and SQLite's own locks alike); every other file, and every other fcntl() call,
// gets the real call.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/file.h>

#include "InFolder.h"

static int lockFails(int fd) { return fdInFolderOf("OSTREL_FAIL_LOCKS_UNDER", fd); }

static int isLockCommand(int cmd) {
    return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW ||
           cmd == F_OFD_GETLK;
}

int flock(int fd, int operation) {
    if (lockFails(fd)) return errno = ENOLCK, -1;
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}

// fcntl() takes at most one argument after the command, an int or a pointer: it is passed on as
// a pointer-sized value, as the C library's own wrappers do.
static int forwardFcntl(const char* name, int fd, int cmd, void* arg) {
    if (isLockCommand(cmd) && lockFails(fd)) return errno = ENOLCK, -1;
    int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
    return real(fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    return forwardFcntl("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    return forwardFcntl("fcntl64", fd, cmd, arg);
}
