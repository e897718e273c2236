// A file system that keeps no file locks, as a network mount without a lock service (preloaded
// with LD_PRELOAD, beside FailSync.c): flock() fails with ENOLCK for every file in the folder named
// by the environment variable OSTREL_FAIL_FLOCK_UNDER; every other file gets the real call. The
// variable is read at each call, so a test sets it for just the calls it means to fail.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static int lockFails(int fd) {
    const char* folder = getenv("OSTREL_FAIL_FLOCK_UNDER");
    if (!folder || !*folder) return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return 0;
    path[n] = '\0';
    const size_t len = strlen(folder);
    return strncmp(path, folder, len) == 0 && (path[len] == '/' || path[len] == '\0');
}

int flock(int fd, int operation) {
    if (lockFails(fd)) return errno = ENOLCK, -1;
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}
