// Writes a disk refuses, for tests/preloaded (preloaded with LD_PRELOAD):
// - pwrite() into a file in the folder named by the environment variable
//   OSTREL_FAIL_UNNAMED_WRITE_UNDER fails with EIO once the file has been renamed over or removed
//   (no link left), as the file a save has just replaced. A file that still has a name gets the
//   real call, so SQLite's writes into the save's copy go through.
// - pwrite() into the file whose path (as /proc/self/fd shows it) is named by the environment
//   variable OSTREL_FAIL_WRITE_INTO fails with ENOSPC, as on a full disk where that file needs a
//   new block, after writing half of what it was given when that is more than one byte (a full
//   disk may take part of a write).
// - ftruncate() of the file whose path is named by the environment variable
//   OSTREL_FAIL_TRUNCATE_OF fails with EIO, as a failing disk may report.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "InFolder.h"

typedef ssize_t (*PwriteFn)(int, const void*, size_t, off_t);

static int isFileNamedBy(const char* variable, int fd) {
    const char* named = getenv(variable);
    char path[PATH_MAX];
    return named && *named && openFilePath(fd, path, sizeof path) && strcmp(path, named) == 0;
}

static ssize_t failingPwrite(const char* name, int fd, const void* buffer, size_t count, off_t offset) {
    PwriteFn real = (PwriteFn)dlsym(RTLD_NEXT, name);
    struct stat st;
    if (fdInFolderOf("OSTREL_FAIL_UNNAMED_WRITE_UNDER", fd) && fstat(fd, &st) == 0 && st.st_nlink == 0)
        return errno = EIO, -1;
    if (isFileNamedBy("OSTREL_FAIL_WRITE_INTO", fd)) {
        if (count > 1 && real(fd, buffer, count / 2, offset) > 0) return (ssize_t)(count / 2);
        return errno = ENOSPC, -1;
    }
    return real(fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return failingPwrite("pwrite", fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    return failingPwrite("pwrite64", fd, buffer, count, offset);
}

typedef int (*TruncateFn)(int, off_t);

static int failingTruncate(const char* name, int fd, off_t length) {
    if (isFileNamedBy("OSTREL_FAIL_TRUNCATE_OF", fd)) return errno = EIO, -1;
    return ((TruncateFn)dlsym(RTLD_NEXT, name))(fd, length);
}

int ftruncate(int fd, off_t length) { return failingTruncate("ftruncate", fd, length); }

int ftruncate64(int fd, off_t length) { return failingTruncate("ftruncate64", fd, length); }
