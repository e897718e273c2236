// A disk that cannot put the bytes down, for tests/preloaded (preloaded with LD_PRELOAD):
// fsync() and fdatasync() fail with EIO for every file in the folder named by the environment
// variable OSTREL_FAIL_SYNC_UNDER (the folder itself included), as a failing disk, a network
// file system or a disk quota may report only at the sync; every other file gets the real call.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>

#include "InFolder.h"

static int syncFails(int fd) { return fdInFolderOf("OSTREL_FAIL_SYNC_UNDER", fd); }

int fsync(int fd) {
    if (syncFails(fd)) return errno = EIO, -1;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

int fdatasync(int fd) {
    if (syncFails(fd)) return errno = EIO, -1;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return real(fd);
}
