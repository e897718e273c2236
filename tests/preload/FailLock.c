// A file system that keeps no file locks, as a network mount without a lock service (preloaded
// with LD_PRELOAD, beside FailSync.c): every lock of a file in the folder named by the environment
// variable OSTREL_FAIL_LOCKS_UNDER fails with ENOLCK, whether taken with flock() or fcntl() (the
// program's holds and SQLite's own locks alike); every other file, and every other fcntl() call,
// gets the real call.
//
// Beside it, another save's clean-up at the moment a save takes the hold of its new scratch copy
// (a file whose name holds ".saving-"): once for each folder named by OSTREL_SCRATCH_HOLD_HELD_UNDER,
// the exclusive hold of such a file there fails with EAGAIN, as when that clean-up holds the copy;
// once for each folder named by OSTREL_SCRATCH_HOLD_REMOVED_UNDER, the file is removed just before
// its hold is taken, as that clean-up removes it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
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

// Whether the fault of `variable` acts on this hold: an exclusive hold of a scratch copy in its
// folder, the first there since the folder was named.
static int scratchHoldFault(const char* variable, char* firedFor, size_t size, int fd, int cmd, void* arg) {
    if (cmd != F_OFD_SETLK || ((struct flock*)arg)->l_type != F_WRLCK) return 0;
    const char* folder = getenv(variable);
    if (!folder || strcmp(folder, firedFor) == 0 || !fdInFolderOf(variable, fd)) return 0;
    char path[PATH_MAX];
    if (!openFilePath(fd, path, sizeof path) || !strstr(path, ".saving-")) return 0;
    snprintf(firedFor, size, "%s", folder);
    return 1;
}

// fcntl() takes at most one argument after the command, an int or a pointer: it is passed on as
// a pointer-sized value, as the C library's own wrappers do.
static int forwardFcntl(const char* name, int fd, int cmd, void* arg) {
    if (isLockCommand(cmd) && lockFails(fd)) return errno = ENOLCK, -1;
    static char heldFiredFor[PATH_MAX];
    static char removedFiredFor[PATH_MAX];
    if (scratchHoldFault("OSTREL_SCRATCH_HOLD_HELD_UNDER", heldFiredFor, sizeof heldFiredFor, fd, cmd, arg))
        return errno = EAGAIN, -1;
    if (scratchHoldFault("OSTREL_SCRATCH_HOLD_REMOVED_UNDER", removedFiredFor, sizeof removedFiredFor, fd, cmd, arg)) {
        char path[PATH_MAX];
        if (openFilePath(fd, path, sizeof path)) unlink(path);
    }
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
