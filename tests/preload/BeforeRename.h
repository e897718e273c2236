// Another program acting just before a rename, for tests/preloaded: a test gives a function through
// ostrelBeforeRename() (found with dlsym, as this library is preloaded), and each rename calls it
// with the name renamed onto before the real call, until the test takes it back (a null function).
// The rename calls of ReadOnlyFileSystem.c (the library's one definition of them) call this first.
#pragma once
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include "InFolder.h"

typedef void (*BeforeRenameCall)(const char* to, void* context);
static BeforeRenameCall beforeRenameCall;
static void* beforeRenameContext;

__attribute__((visibility("default"))) void ostrelBeforeRename(BeforeRenameCall call, void* context) {
    beforeRenameContext = context;
    beforeRenameCall = call;
}

// Calls the test's function with `to` (relative to the folder of `dirfd`, or absolute) made absolute.
static inline void callBeforeRename(int dirfd, const char* to) {
    if (!beforeRenameCall || !to) return;
    char full[PATH_MAX * 2];
    if (!absolutePathAt(dirfd, to, full, sizeof full)) return;
    beforeRenameCall(full, beforeRenameContext);
}
