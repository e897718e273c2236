#include "engine/SQLiteOpens.h"

#include "engine/DatabaseBeside.h"
#include "engine/RegularFile.h"
#include "engine/ShownName.h"

#include <QFile>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SQLiteOpens {

namespace {

thread_local QString refused;

void refuse(const QString& words) { refused = words; }

// The folders saves reach through their descriptors: what leads there, and the folder's path.
std::mutex reachedMutex;
std::vector<std::pair<QString, QString>> reached;

// Whether the name (as SQLite gives it) leads into a folder a save reaches through its descriptor.
bool inReachedFolder(const char* name) {
    const QString path = QFile::decodeName(name);
    const std::lock_guard<std::mutex> lock(reachedMutex);
    for (const auto& [reach, folder] : reached)
        if (path.startsWith(reach + QLatin1Char('/'))) return true;
    return false;
}

// Refuses the file at `path` when it is there and not a regular file; true when it was refused.
bool refusedAt(const QString& path) {
    const QString problem = DatabaseBeside::problemOfFile(path, shownPath(path));
    if (problem.isEmpty()) return false;
    refuse(problem);
    return true;
}

// The system's layer, which does all the work.
sqlite3_vfs* systemLayer = nullptr;
sqlite3_vfs layer{};

#ifdef Q_OS_UNIX
// The file SQLite's open through this layer names, while the system's layer opens it on this thread.
thread_local const char* opening = nullptr;

using OpenCall = int (*)(const char*, int, int);
std::atomic<OpenCall> nextOpen{nullptr};

// Each open SQLite makes (its files, its folders, its source of randomness). Made without waiting:
// a FIFO opened for reading waits for a writer otherwise. What was opened is told by the descriptor
// itself: a FIFO or a socket is no file of a database wherever it is found, and the file a database,
// journal or log open names must be a regular file. A refused open fails as one the system refused.
int openWithoutWaiting(const char* path, int flags, int mode) {
    const bool named = opening && path && std::strcmp(path, opening) == 0;
    const int fd = nextOpen.load(std::memory_order_acquire)(path, flags | O_NONBLOCK, mode);
    if (fd < 0) {
        // SQLite does not follow a link (its open fails), nor can a socket be opened: what is
        // there says why, where it is not a regular file.
        const int error = errno;
        if (named) refusedAt(QFile::decodeName(path));
        errno = error;
        return fd;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        const bool waits = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
        if (waits || (named && !S_ISREG(status.st_mode))) {
            if (const std::optional<RegularFile::Problem> problem = RegularFile::problemOfMode(status.st_mode))
                refuse(problem->about(ShownPath(shownPath(QFile::decodeName(path)))));
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
    }
    // Everything else is read and written as SQLite asked for it.
    if (!(flags & O_NONBLOCK)) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    return fd;
}
#endif

int throughOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    if (name) {
        const QString path = QFile::decodeName(name);
        bool refusedBeside = false;
        // What SQLite would open beside a database, before SQLite makes anything beside it (a log
        // of its own beside a shared memory it then cannot open, say).
        if (flags & SQLITE_OPEN_MAIN_DB)
            for (const QString& suffix :
                 {DatabaseBeside::journalSuffix, DatabaseBeside::walSuffix, DatabaseBeside::sharedMemorySuffix})
                if (!refusedBeside) refusedBeside = refusedAt(path + suffix);
        if ((flags & SQLITE_OPEN_WAL) && path.endsWith(DatabaseBeside::walSuffix))
            refusedBeside = refusedAt(path.chopped(DatabaseBeside::walSuffix.size()) + DatabaseBeside::sharedMemorySuffix);
        if (refusedBeside) {
            file->pMethods = nullptr;  // nothing for SQLite to close
            return SQLITE_CANTOPEN;
        }
    }
#ifdef Q_OS_UNIX
    const char* const before = opening;
    opening = name;
    const int rc = systemLayer->xOpen(systemLayer, name, file, flags, outFlags);
    opening = before;
    return rc;
#else
    return systemLayer->xOpen(systemLayer, name, file, flags, outFlags);
#endif
}

// The rest is the system layer's own.
int throughRemove(sqlite3_vfs*, const char* name, int syncFolder) { return systemLayer->xDelete(systemLayer, name, syncFolder); }
int throughAccess(sqlite3_vfs*, const char* name, int what, int* out) { return systemLayer->xAccess(systemLayer, name, what, out); }
int throughFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (name && inReachedFolder(name)) {
        const size_t length = std::strlen(name);
        if (length + 1 > static_cast<size_t>(size)) return SQLITE_CANTOPEN;
        std::memcpy(out, name, length + 1);
        return SQLITE_OK;
    }
    return systemLayer->xFullPathname(systemLayer, name, size, out);
}
void* throughDlOpen(sqlite3_vfs*, const char* name) { return systemLayer->xDlOpen(systemLayer, name); }
void throughDlError(sqlite3_vfs*, int size, char* out) { systemLayer->xDlError(systemLayer, size, out); }
void (*throughDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) { return systemLayer->xDlSym(systemLayer, library, symbol); }
void throughDlClose(sqlite3_vfs*, void* library) { systemLayer->xDlClose(systemLayer, library); }
int throughRandomness(sqlite3_vfs*, int size, char* out) { return systemLayer->xRandomness(systemLayer, size, out); }
int throughSleep(sqlite3_vfs*, int microseconds) { return systemLayer->xSleep(systemLayer, microseconds); }
int throughCurrentTime(sqlite3_vfs*, double* now) { return systemLayer->xCurrentTime(systemLayer, now); }
int throughLastError(sqlite3_vfs*, int size, char* out) { return systemLayer->xGetLastError(systemLayer, size, out); }
int throughCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return systemLayer->xCurrentTimeInt64(systemLayer, now); }
int throughSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return systemLayer->xSetSystemCall(systemLayer, name, call);
}
sqlite3_syscall_ptr throughGetSystemCall(sqlite3_vfs*, const char* name) { return systemLayer->xGetSystemCall(systemLayer, name); }
const char* throughNextSystemCall(sqlite3_vfs*, const char* name) { return systemLayer->xNextSystemCall(systemLayer, name); }

}  // namespace

void onlyRegularFiles() {
    static const bool done = [] {
        systemLayer = sqlite3_vfs_find(nullptr);
        if (!systemLayer) return false;
        layer.iVersion = systemLayer->iVersion < 3 ? systemLayer->iVersion : 3;
        layer.szOsFile = systemLayer->szOsFile;  // the file is the system layer's own
        layer.mxPathname = systemLayer->mxPathname;
        layer.zName = "unix-regular-files";
        layer.xOpen = &throughOpen;
        layer.xDelete = &throughRemove;
        layer.xAccess = &throughAccess;
        layer.xFullPathname = &throughFullPathname;
        layer.xDlOpen = systemLayer->xDlOpen ? &throughDlOpen : nullptr;
        layer.xDlError = systemLayer->xDlError ? &throughDlError : nullptr;
        layer.xDlSym = systemLayer->xDlSym ? &throughDlSym : nullptr;
        layer.xDlClose = systemLayer->xDlClose ? &throughDlClose : nullptr;
        layer.xRandomness = &throughRandomness;
        layer.xSleep = &throughSleep;
        layer.xCurrentTime = &throughCurrentTime;
        layer.xGetLastError = &throughLastError;
        if (layer.iVersion >= 2) layer.xCurrentTimeInt64 = systemLayer->xCurrentTimeInt64 ? &throughCurrentTimeInt64 : nullptr;
        if (layer.iVersion >= 3) {
            layer.xSetSystemCall = systemLayer->xSetSystemCall ? &throughSetSystemCall : nullptr;
            layer.xGetSystemCall = systemLayer->xGetSystemCall ? &throughGetSystemCall : nullptr;
            layer.xNextSystemCall = systemLayer->xNextSystemCall ? &throughNextSystemCall : nullptr;
        }
#ifdef Q_OS_UNIX
        // SQLite's file layer lets a program put its own call in place of the system's open; the
        // call in place now (the program's hold, say) is called in turn.
        if (systemLayer->iVersion >= 3 && systemLayer->xGetSystemCall && systemLayer->xSetSystemCall) {
            if (const auto next = reinterpret_cast<OpenCall>(systemLayer->xGetSystemCall(systemLayer, "open"))) {
                nextOpen.store(next, std::memory_order_release);
                systemLayer->xSetSystemCall(systemLayer, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting));
            }
        }
#endif
        return sqlite3_vfs_register(&layer, 1) == SQLITE_OK;
    }();
    (void)done;
}

QString refusal() { return refused; }

void forgetRefusal() {
    if (!refused.isNull()) refused = QString();
}

void reachThrough(const QString& reach, const QString& folder) {
    const std::lock_guard<std::mutex> lock(reachedMutex);
    reached.emplace_back(reach, folder);
}

void forgetFolder(const QString& reach) {
    const std::lock_guard<std::mutex> lock(reachedMutex);
    for (auto it = reached.begin(); it != reached.end(); ++it)
        if (it->first == reach) {
            reached.erase(it);
            return;
        }
}

QString shownPath(const QString& path) {
    const std::lock_guard<std::mutex> lock(reachedMutex);
    for (const auto& [reach, folder] : reached)
        if (path.startsWith(reach + QLatin1Char('/'))) return folder + path.mid(reach.size());
    return path;
}

}  // namespace SQLiteOpens
