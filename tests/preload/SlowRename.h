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
    char base[PATH_MAX], full[PATH_MAX * 2];
    if (to[0] == '/') {
        snprintf(full, sizeof full, "%s", to);
    } else {
        if (dirfd == AT_FDCWD ? !getcwd(base, sizeof base) : !openFilePath(dirfd, base, sizeof base)) return;
        snprintf(full, sizeof full, "%s/%s", base, to);
    }
    if (!pathInFolderOf(variable, full)) return;
    const struct timespec second = {1, 0};
    nanosleep(&second, NULL);
}
