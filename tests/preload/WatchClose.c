// Which thread lets go of a file no name leads to any more, for tests/preloaded (preloaded with
// LD_PRELOAD): a close() of a regular file in the folder named by the environment variable
// OSTREL_WATCH_UNNAMED_CLOSE_UNDER that has no link left (a file renamed over, or removed, as the
// file a save replaces and a save's discarded copy) is counted, and so is such a close on the
// process's main thread (the window's thread of a program), where the last close of a large file
// frees its blocks and holds the window meanwhile. A test reads the counts with
// ostrelUnnamedCloses() (found with dlsym, as this library is preloaded).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <sys/stat.h>
#include <unistd.h>

#include "InFolder.h"

static atomic_int unnamedCloses;
static atomic_int unnamedClosesOnMainThread;

// The closes counted since the last call (which starts the count again); `onMainThread` gets those
// made on the main thread.
__attribute__((visibility("default"))) int ostrelUnnamedCloses(int* onMainThread) {
    if (onMainThread) *onMainThread = atomic_exchange(&unnamedClosesOnMainThread, 0);
    return atomic_exchange(&unnamedCloses, 0);
}

int close(int fd) {
    struct stat st;
    if (fdInFolderOf("OSTREL_WATCH_UNNAMED_CLOSE_UNDER", fd) && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_nlink == 0) {
        atomic_fetch_add(&unnamedCloses, 1);
        if (gettid() == getpid()) atomic_fetch_add(&unnamedClosesOnMainThread, 1);
    }
    return ((int (*)(int))dlsym(RTLD_NEXT, "close"))(fd);
}
