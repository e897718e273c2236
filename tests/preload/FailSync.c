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
//
// Beside that, which thread puts a file on the disk: an fsync() or fdatasync() of a regular file in
// the folder named by OSTREL_WATCH_SYNC_UNDER is counted, and so is such a sync on the process's
// main thread (the window's thread of a program), which a sync holds for as long as the disk takes.
// A test reads the counts with ostrelFileSyncs() (found with dlsym, as this library is preloaded).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <sys/stat.h>
#include <unistd.h>

#include "InFolder.h"

static atomic_int fileSyncs;
static atomic_int fileSyncsOnMainThread;

// The syncs counted since the last call (which starts the count again); `onMainThread` gets those
// made on the main thread.
__attribute__((visibility("default"))) int ostrelFileSyncs(int* onMainThread) {
    if (onMainThread) *onMainThread = atomic_exchange(&fileSyncsOnMainThread, 0);
    return atomic_exchange(&fileSyncs, 0);
}

static void watchSync(int fd) {
    struct stat st;
    if (!fdInFolderOf("OSTREL_WATCH_SYNC_UNDER", fd) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    atomic_fetch_add(&fileSyncs, 1);
    if (gettid() == getpid()) atomic_fetch_add(&fileSyncsOnMainThread, 1);
}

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
    watchSync(fd);
    if (syncFails(fd)) return errno = syncFails(fd), -1;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

int fdatasync(int fd) {
    watchSync(fd);
    if (syncFails(fd)) return errno = syncFails(fd), -1;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return real(fd);
}
