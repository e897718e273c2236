// A disk that cannot put the bytes down, for tests/preloaded (preloaded with LD_PRELOAD):
// fsync() and fdatasync() fail with EIO for every file in the folder named by the environment
// variable OSTREL_FAIL_SYNC_UNDER (the folder itself included), as a failing disk, a network
// file system or a disk quota may report only at the sync; every other file gets the real call.
// The variable is read at each call, so a test sets it for just the writes it means to fail.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int syncFails(int fd) {
    const char* folder = getenv("OSTREL_FAIL_SYNC_UNDER");
    if (!folder || !*folder) return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return 0;
    path[n] = '\0';  // an unnamed file in the folder reads "<folder>/#123 (deleted)"
    const size_t len = strlen(folder);
    return strncmp(path, folder, len) == 0 && (path[len] == '/' || path[len] == '\0');
}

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
