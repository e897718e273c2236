// What the file-system faults of tests/preload share: whether a path, or the file open as a
// descriptor, lies in the folder an environment variable names (the folder itself included). The
// variable is read at each call, so a test sets it for just the calls it means to fail.
#pragma once
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// A path that leads through a folder's descriptor ("/proc/self/fd/N/name", as a save reaches the
// files of the folder it holds) made the path of that folder and the name, in `full`; 0 for any
// other path.
static inline int throughDescriptor(const char* path, char* full, size_t size) {
    static const char prefix[] = "/proc/self/fd/";
    if (strncmp(path, prefix, sizeof prefix - 1) != 0) return 0;
    const char* number = path + sizeof prefix - 1;
    const char* rest = strchr(number, '/');
    char link[64];
    const size_t digits = rest ? (size_t)(rest - number) : strlen(number);
    if (digits == 0 || digits > 20) return 0;
    snprintf(link, sizeof link, "%s%.*s", prefix, (int)digits, number);
    char folder[PATH_MAX];
    const ssize_t n = readlink(link, folder, sizeof folder - 1);
    if (n < 0) return 0;
    folder[n] = '\0';
    snprintf(full, size, "%s%s", folder, rest ? rest : "");
    return 1;
}

// Whether the absolute path `path` lies in the folder the variable names.
static inline int pathInFolderOf(const char* variable, const char* path) {
    const char* folder = getenv(variable);
    if (!folder || !*folder || !path) return 0;
    char through[PATH_MAX * 2];
    if (throughDescriptor(path, through, sizeof through)) path = through;
    const size_t len = strlen(folder);
    return strncmp(path, folder, len) == 0 && (path[len] == '/' || path[len] == '\0');
}

// The path of the file open as `fd`, as /proc/self/fd shows it (an unnamed file in a folder reads
// "<folder>/#123 (deleted)"); 0 when it cannot be read.
static inline int openFilePath(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n < 0) return 0;
    path[n] = '\0';
    return 1;
}

// Whether the file open as `fd` lies in the folder the variable names.
static inline int fdInFolderOf(const char* variable, int fd) {
    char path[PATH_MAX];
    return getenv(variable) && openFilePath(fd, path, sizeof path) && pathInFolderOf(variable, path);
}

// `path` (relative to the folder of `dirfd`, or absolute) made absolute in `full`; 0 when the
// folder's path cannot be read.
static inline int absolutePathAt(int dirfd, const char* path, char* full, size_t size) {
    char base[PATH_MAX];
    if (path[0] == '/') {
        if (!throughDescriptor(path, full, size)) snprintf(full, size, "%s", path);
        return 1;
    }
    if (dirfd == AT_FDCWD ? !getcwd(base, sizeof base) : !openFilePath(dirfd, base, sizeof base)) return 0;
    snprintf(full, size, "%s/%s", base, path);
    return 1;
}
