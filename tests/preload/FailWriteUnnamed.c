// A disk that refuses to write into a file no name leads to any more, for tests/preloaded
// (preloaded with LD_PRELOAD): pwrite() into a file in the folder named by the environment
// variable OSTREL_FAIL_UNNAMED_WRITE_UNDER fails with EIO once the file has been renamed over or
// removed (no link left), as the file a save has just replaced. A file that still has a name gets
// the real call, so SQLite's writes into the save's copy go through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "InFolder.h"

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    struct stat st;
    if (fdInFolderOf("OSTREL_FAIL_UNNAMED_WRITE_UNDER", fd) && fstat(fd, &st) == 0 && st.st_nlink == 0)
        return errno = EIO, -1;
    ssize_t (*real)(int, const void*, size_t, off_t) =
        (ssize_t (*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    return real(fd, buffer, count, offset);
}
