// A disk that cannot put the bytes down, for tests/preloaded (preloaded with LD_PRELOAD):
// - fsync() and fdatasync() fail with EIO for every file in the folder named by the environment
//   variable OSTREL_FAIL_SYNC_UNDER (the folder itself included), as a failing disk, a network
//   file system or a disk quota may report only at the sync;
// - fsync() and fdatasync() of a folder in the folder named by OSTREL_FAIL_FOLDER_SYNC_UNDER (that
//   folder itself included) fail with EIO, while the files in it sync for real: the new file's
//   bytes reach the disk, the folder entry that names it may not;
// - fsync() and fdatasync() of a folder in the folder named by OSTREL_FOLDER_SYNC_UNSUPPORTED_UNDER
//   fail with EINVAL, as on some network and FUSE file systems, which cannot sync a folder at all.
// Every other file gets the real call.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>

#include "InFolder.h"

static int isFolder(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// The error the sync of `fd` fails with, 0 where it gets the real call.
static int syncFails(int fd) {
    if (fdInFolderOf("OSTREL_FAIL_SYNC_UNDER", fd) || (fdInFolderOf("OSTREL_FAIL_FOLDER_SYNC_UNDER", fd) && isFolder(fd)))
        return EIO;
    if (fdInFolderOf("OSTREL_FOLDER_SYNC_UNSUPPORTED_UNDER", fd) && isFolder(fd)) return EINVAL;
    return 0;
}

int fsync(int fd) {
    if (syncFails(fd)) return errno = syncFails(fd), -1;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

int fdatasync(int fd) {
    if (syncFails(fd)) return errno = syncFails(fd), -1;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return real(fd);
}
