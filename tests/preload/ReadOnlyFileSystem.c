// A file system mounted read-only, for tests/preloaded (preloaded with LD_PRELOAD): under the
// folder named by the environment variable OSTREL_READ_ONLY_FS_UNDER (the folder itself included)
// the calls behave as on a read-only mount, whoever the user is and whatever the files' modes say:
// - open() and its kin fail with EROFS when they would write (write access, O_CREAT, O_TRUNC),
//   and so does creat();
// - access() and its kin fail with EROFS when asked for W_OK;
// - rename(), link(), unlink(), mkdir() and rmdir() (and their *at forms) fail with EROFS when a
//   path they name lies there;
// - statvfs() reports ST_RDONLY among the flags.
// Reading goes through. Paths are taken as given (made absolute against the working folder or the
// folder of a directory descriptor, not resolved further), so the variable names the folder in
// the form the program is given its paths. The variable is read at each call, so a test sets it
// for just the writes it means to fail; every other file gets the real call. The rename calls wait
// first where a rename is held (RenameFaults.h), and call a test's
// function first where it gave one (BeforeRename.h); renameat2() refuses its flags where a file
// system cannot do them, a rename may be refused or fail as an exchange back, another file may be
// renamed in just before an exchange, and a rename or link may kill the process once done
// (RenameFaults.h).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "BeforeRename.h"
#include "InFolder.h"
#include "RenameFaults.h"

// Whether `path` (relative to the folder of `dirfd`, or absolute) lies under the read-only folder.
static int readOnlyAt(int dirfd, const char* path) {
    const char* variable = "OSTREL_READ_ONLY_FS_UNDER";
    if (!getenv(variable) || !path) return 0;
    if (path[0] == '/') return pathInFolderOf(variable, path);
    char base[PATH_MAX], full[PATH_MAX * 2];
    if (dirfd == AT_FDCWD ? !getcwd(base, sizeof base) : !openFilePath(dirfd, base, sizeof base)) return 0;
    snprintf(full, sizeof full, "%s/%s", base, path);
    return pathInFolderOf(variable, full);
}

static int readOnly(const char* path) { return readOnlyAt(AT_FDCWD, path); }

static int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static int refused(void) {
    errno = EROFS;
    return -1;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

// The mode argument of an open that creates a file.
#define MODE_OF(flags, mode)                                   \
    do {                                                       \
        if ((flags) & (O_CREAT | __O_TMPFILE)) {               \
            va_list args;                                      \
            va_start(args, flags);                             \
            mode = (mode_t)va_arg(args, int);                  \
            va_end(args);                                      \
        }                                                      \
    } while (0)

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenAtFn)(int, const char*, int, ...);
typedef int (*Open2Fn)(const char*, int);
typedef int (*OpenAt2Fn)(int, const char*, int);

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    if (writes(flags) && readOnly(path)) return refused();
    return REAL("open", OpenFn)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    if (writes(flags) && readOnly(path)) return refused();
    return REAL("open64", OpenFn)(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    if (writes(flags) && readOnlyAt(dirfd, path)) return refused();
    return REAL("openat", OpenAtFn)(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_OF(flags, mode);
    if (writes(flags) && readOnlyAt(dirfd, path)) return refused();
    return REAL("openat64", OpenAtFn)(dirfd, path, flags, mode);
}

// The checked forms a program built with _FORTIFY_SOURCE calls.
int __open_2(const char* path, int flags) {
    if (writes(flags) && readOnly(path)) return refused();
    return REAL("__open_2", Open2Fn)(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (writes(flags) && readOnly(path)) return refused();
    return REAL("__open64_2", Open2Fn)(path, flags);
}

int __openat_2(int dirfd, const char* path, int flags) {
    if (writes(flags) && readOnlyAt(dirfd, path)) return refused();
    return REAL("__openat_2", OpenAt2Fn)(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char* path, int flags) {
    if (writes(flags) && readOnlyAt(dirfd, path)) return refused();
    return REAL("__openat64_2", OpenAt2Fn)(dirfd, path, flags);
}

int creat(const char* path, mode_t mode) {
    if (readOnly(path)) return refused();
    return REAL("creat", int (*)(const char*, mode_t))(path, mode);
}

int creat64(const char* path, mode_t mode) {
    if (readOnly(path)) return refused();
    return REAL("creat64", int (*)(const char*, mode_t))(path, mode);
}

int access(const char* path, int mode) {
    if ((mode & W_OK) && readOnly(path)) return refused();
    return REAL("access", int (*)(const char*, int))(path, mode);
}

int euidaccess(const char* path, int mode) {
    if ((mode & W_OK) && readOnly(path)) return refused();
    return REAL("euidaccess", int (*)(const char*, int))(path, mode);
}

int eaccess(const char* path, int mode) {
    if ((mode & W_OK) && readOnly(path)) return refused();
    return REAL("eaccess", int (*)(const char*, int))(path, mode);
}

int faccessat(int dirfd, const char* path, int mode, int flags) {
    if ((mode & W_OK) && readOnlyAt(dirfd, path)) return refused();
    return REAL("faccessat", int (*)(int, const char*, int, int))(dirfd, path, mode, flags);
}

int rename(const char* from, const char* to) {
    if (readOnly(from) || readOnly(to)) return refused();
    if (renameRefused(AT_FDCWD, to)) return errno = EPERM, -1;
    waitWhileRenameIsHeld(to);
    callBeforeRename(AT_FDCWD, to);
    return killIfPutInPlace(REAL("rename", int (*)(const char*, const char*))(from, to), AT_FDCWD, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
    if (readOnlyAt(fromfd, from) || readOnlyAt(tofd, to)) return refused();
    if (renameRefused(tofd, to)) return errno = EPERM, -1;
    waitWhileRenameIsHeld(to);
    callBeforeRename(tofd, to);
    return killIfPutInPlace(REAL("renameat", int (*)(int, const char*, int, const char*))(fromfd, from, tofd, to),
                            tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags) {
    if (readOnlyAt(fromfd, from) || readOnlyAt(tofd, to)) return refused();
    if (renameRefused(tofd, to)) return errno = EPERM, -1;
    waitWhileRenameIsHeld(to);
    callBeforeRename(tofd, to);
    if (renameFlagsRefused(tofd, to, flags)) {
        errno = EINVAL;
        return -1;
    }
    if (flags & RENAME_EXCHANGE) {
        renameOntoBeforeExchange(tofd, to, REAL("rename", int (*)(const char*, const char*)));
        if (exchangeBackFails(fromfd, from, tofd, to)) return errno = EIO, -1;
    }
    return killIfPutInPlace(
        REAL("renameat2", int (*)(int, const char*, int, const char*, unsigned int))(fromfd, from, tofd, to, flags),
        tofd, to);
}

int link(const char* from, const char* to) {
    if (readOnly(to)) return refused();
    if (renameRefused(AT_FDCWD, to)) return errno = EPERM, -1;
    waitWhileRenameIsHeld(to);
    return killIfPutInPlace(REAL("link", int (*)(const char*, const char*))(from, to), AT_FDCWD, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
    if (readOnlyAt(tofd, to)) return refused();
    if (renameRefused(tofd, to)) return errno = EPERM, -1;
    waitWhileRenameIsHeld(to);
    return killIfPutInPlace(REAL("linkat", int (*)(int, const char*, int, const char*, int))(fromfd, from, tofd, to, flags),
                            tofd, to);
}

int unlink(const char* path) {
    if (readOnly(path)) return refused();
    return REAL("unlink", int (*)(const char*))(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    if (readOnlyAt(dirfd, path)) return refused();
    return REAL("unlinkat", int (*)(int, const char*, int))(dirfd, path, flags);
}

int mkdir(const char* path, mode_t mode) {
    if (readOnly(path)) return refused();
    return REAL("mkdir", int (*)(const char*, mode_t))(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    if (readOnlyAt(dirfd, path)) return refused();
    return REAL("mkdirat", int (*)(int, const char*, mode_t))(dirfd, path, mode);
}

int rmdir(const char* path) {
    if (readOnly(path)) return refused();
    return REAL("rmdir", int (*)(const char*))(path);
}

int statvfs(const char* path, struct statvfs* buf) {
    const int result = REAL("statvfs", int (*)(const char*, struct statvfs*))(path, buf);
    if (result == 0 && readOnly(path)) buf->f_flag |= ST_RDONLY;
    return result;
}

int statvfs64(const char* path, struct statvfs64* buf) {
    const int result = REAL("statvfs64", int (*)(const char*, struct statvfs64*))(path, buf);
    if (result == 0 && readOnly(path)) buf->f_flag |= ST_RDONLY;
    return result;
}
