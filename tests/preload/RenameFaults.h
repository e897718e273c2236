// More of what may happen around a rename, for tests/preloaded. The rename and link calls of
// ReadOnlyFileSystem.c (the library's one definition of them) call these.
// - OSTREL_RENAME_CANNOT_REFUSE_UNDER names a folder on a file system that cannot refuse to replace
//   in a rename, as network and many user-space file systems: renameat2() with any flag onto a
//   name there fails with EINVAL (after a test's function, where it gave one, has run).
// - OSTREL_KILL_AFTER_RENAME_UNDER names a folder: a process that has renamed or linked a file onto
//   a name there is killed at once (SIGKILL), as a program killed right after it put a file in
//   place. A test sets it only for a process it starts.
// - OSTREL_RENAME_WAITS_WHILE names a file: a rename or link waits as long as that file exists
//   (two minutes at most), as a program stuck in its rename; the test removes the file to let it go.
#pragma once
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "InFolder.h"

// Whether a renameat2() with `flags` onto `to` (relative to the folder of `dirfd`, or absolute)
// cannot be done on the folder's file system.
static inline int renameFlagsRefused(int dirfd, const char* to, unsigned int flags) {
    const char* variable = "OSTREL_RENAME_CANNOT_REFUSE_UNDER";
    char full[PATH_MAX * 2];
    return flags != 0 && getenv(variable) && to && absolutePathAt(dirfd, to, full, sizeof full) &&
           pathInFolderOf(variable, full);
}

// Kills the process when `result` says a rename or link onto `to` went and the folder says so.
static inline int killIfPutInPlace(int result, int dirfd, const char* to) {
    const char* variable = "OSTREL_KILL_AFTER_RENAME_UNDER";
    char full[PATH_MAX * 2];
    if (result == 0 && getenv(variable) && to && absolutePathAt(dirfd, to, full, sizeof full) &&
        pathInFolderOf(variable, full))
        kill(getpid(), SIGKILL);
    return result;
}

static inline void waitWhileRenameIsHeld(void) {
    const char* flag = getenv("OSTREL_RENAME_WAITS_WHILE");
    if (!flag || !*flag) return;
    struct stat st;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 12000 && stat(flag, &st) == 0; ++i) nanosleep(&pause, NULL);
}
