// More of what may happen around a rename, for tests/preloaded. The rename and link calls of
// ReadOnlyFileSystem.c (the library's one definition of them) call these. A rename or link onto a
// save's scratch copy's name (one holding ".saving-": the copy made, then given the name it is put
// in place under) puts nothing in place, and none of these act on it.
// - OSTREL_RENAME_CANNOT_REFUSE_UNDER names a folder on a file system that cannot refuse to replace
//   in a rename, as network and many user-space file systems: renameat2() with any flag onto a
//   name there fails with EINVAL (after a test's function, where it gave one, has run).
// - OSTREL_KILL_AFTER_RENAME_UNDER names a folder: a process that has renamed or linked a file onto
//   a name there is killed at once (SIGKILL), as a program killed right after it put a file in
//   place. A test sets it only for a process it starts.
// - OSTREL_RENAME_WAITS_WHILE names a file: a rename or link waits as long as that file exists
//   (two minutes at most), as a program stuck in its rename; the test removes the file to let it go.
// - OSTREL_RENAME_REFUSED_UNDER names a folder whose names cannot be changed, as one made
//   immutable: a rename or link onto a name there fails with EPERM.
// - OSTREL_EXCHANGE_BACK_FAILS_UNDER names a folder: a renameat2() with RENAME_EXCHANGE that changes
//   back the two files the process's last exchange there changed fails with EIO, as a failing disk
//   may.
// - OSTREL_RENAME_ONTO_BEFORE_EXCHANGE names a file: just before the process's first renameat2()
//   with RENAME_EXCHANGE, that file is renamed onto the name the exchange is onto, as another
//   program saving by renaming its own file onto that name at that instant. A test sets it only
//   for a process it starts.
#pragma once
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "InFolder.h"

// Whether `to` (relative to the folder of `dirfd`, or absolute) is a name a scratch copy is given,
// or none is given.
static inline int ontoScratchName(const char* to) { return !to || strstr(to, ".saving-") != NULL; }

// Whether a renameat2() with `flags` onto `to` (relative to the folder of `dirfd`, or absolute)
// cannot be done on the folder's file system.
static inline int renameFlagsRefused(int dirfd, const char* to, unsigned int flags) {
    const char* variable = "OSTREL_RENAME_CANNOT_REFUSE_UNDER";
    char full[PATH_MAX * 2];
    return flags != 0 && getenv(variable) && to && absolutePathAt(dirfd, to, full, sizeof full) &&
           pathInFolderOf(variable, full);
}

// Whether a rename or link onto `to` is refused as in a folder made immutable.
static inline int renameRefused(int dirfd, const char* to) {
    const char* variable = "OSTREL_RENAME_REFUSED_UNDER";
    char full[PATH_MAX * 2];
    return !ontoScratchName(to) && getenv(variable) && absolutePathAt(dirfd, to, full, sizeof full) &&
           pathInFolderOf(variable, full);
}

// Kills the process when `result` says a rename or link onto `to` went and the folder says so.
static inline int killIfPutInPlace(int result, int dirfd, const char* to) {
    const char* variable = "OSTREL_KILL_AFTER_RENAME_UNDER";
    char full[PATH_MAX * 2];
    if (result == 0 && !ontoScratchName(to) && getenv(variable) && absolutePathAt(dirfd, to, full, sizeof full) &&
        pathInFolderOf(variable, full))
        kill(getpid(), SIGKILL);
    return result;
}

static inline void waitWhileRenameIsHeld(const char* to) {
    const char* flag = getenv("OSTREL_RENAME_WAITS_WHILE");
    if (!flag || !*flag || ontoScratchName(to)) return;
    struct stat st;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 12000 && stat(flag, &st) == 0; ++i) nanosleep(&pause, NULL);
}

// The two names (made absolute) the process's last exchange in the failing folder changed.
static char lastExchangedFrom[PATH_MAX * 2];
static char lastExchangedTo[PATH_MAX * 2];

// Whether an exchange of `from` and `to` changes back what the last one changed.
static inline int exchangeBackFails(int fromfd, const char* from, int tofd, const char* to) {
    const char* variable = "OSTREL_EXCHANGE_BACK_FAILS_UNDER";
    char fullFrom[PATH_MAX * 2];
    char fullTo[PATH_MAX * 2];
    if (!getenv(variable) || !from || !to || !absolutePathAt(fromfd, from, fullFrom, sizeof fullFrom) ||
        !absolutePathAt(tofd, to, fullTo, sizeof fullTo) || !pathInFolderOf(variable, fullTo))
        return 0;
    if (strcmp(fullFrom, lastExchangedFrom) == 0 && strcmp(fullTo, lastExchangedTo) == 0) {
        lastExchangedFrom[0] = '\0';
        return 1;
    }
    snprintf(lastExchangedFrom, sizeof lastExchangedFrom, "%s", fullFrom);
    snprintf(lastExchangedTo, sizeof lastExchangedTo, "%s", fullTo);
    return 0;
}

// Renames the file OSTREL_RENAME_ONTO_BEFORE_EXCHANGE names onto `to`, once.
static inline void renameOntoBeforeExchange(int tofd, const char* to, int (*realRename)(const char*, const char*)) {
    static int done;
    const char* file = getenv("OSTREL_RENAME_ONTO_BEFORE_EXCHANGE");
    char full[PATH_MAX * 2];
    if (done || !file || !*file || !to || !absolutePathAt(tofd, to, full, sizeof full)) return;
    done = 1;
    realRename(file, full);
}
