// A rename that takes its time, for tests/preloaded: a rename onto a name in the folder named by
// the environment variable OSTREL_SLOW_RENAME_UNDER (that folder itself included) waits a second
// before the real call, as on a busy disk or a network file system, so that what a program holds
// while it renames, and for how long, can be seen from another process. The rename calls of
// ReadOnlyFileSystem.c (the library's one definition of them) call this first.
#pragma once
#include <fcntl.h>
#include <stdio.h>
#include <time.h>

#include "InFolder.h"

// Waits a second when `to` (relative to the folder of `dirfd`, or absolute) lies in the folder.
static inline void waitIfRenameIsSlow(int dirfd, const char* to) {
    const char* variable = "OSTREL_SLOW_RENAME_UNDER";
    if (!getenv(variable) || !to) return;
    char full[PATH_MAX * 2];
    if (!absolutePathAt(dirfd, to, full, sizeof full)) return;
    if (!pathInFolderOf(variable, full)) return;
    const struct timespec second = {1, 0};
    nanosleep(&second, NULL);
}
