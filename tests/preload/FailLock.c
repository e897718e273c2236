// A file system that keeps no file locks, as a network mount without a lock service (preloaded
// with LD_PRELOAD, beside FailSync.c): flock() fails with ENOLCK for every file in the folder named
// by the environment variable OSTREL_FAIL_FLOCK_UNDER; every other file gets the real call.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/file.h>

#include "InFolder.h"

static int lockFails(int fd) { return fdInFolderOf("OSTREL_FAIL_FLOCK_UNDER", fd); }

int flock(int fd, int operation) {
    if (lockFails(fd)) return errno = ENOLCK, -1;
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}
