#pragma once
// SQLite's unix file layer lets a test put its own function in place of a system call it makes
// (write, pread, ...). `SQLiteSystemCallsInPlace` puts a table of such calls in place when asked and
// the calls that were there back when it goes; each call's `before` holds the function it replaced, for
// the test's own function to go on to.

#include <QByteArray>
#include <sqlite3.h>

#include <cstdio>
#include <span>

#include <unistd.h>

struct SQLiteSystemCall {
    const char* name;
    sqlite3_syscall_ptr ours;
    sqlite3_syscall_ptr before;
};

class SQLiteSystemCallsInPlace {
public:
    SQLiteSystemCallsInPlace() = default;
    // Puts `calls` in place (once; the table must outlive this object).
    void putInPlace(std::span<SQLiteSystemCall> calls) {
        calls_ = calls;
        vfs_ = sqlite3_vfs_find("unix");
        if (!vfs_ || vfs_->iVersion < 3) return;
        for (SQLiteSystemCall& call : calls_) {
            call.before = vfs_->xGetSystemCall(vfs_, call.name);
            if (call.before) vfs_->xSetSystemCall(vfs_, call.name, call.ours);
        }
        set_ = true;
    }
    ~SQLiteSystemCallsInPlace() {
        if (!set_) return;
        for (const SQLiteSystemCall& call : calls_)
            if (call.before) vfs_->xSetSystemCall(vfs_, call.name, call.before);
    }
    SQLiteSystemCallsInPlace(const SQLiteSystemCallsInPlace&) = delete;
    SQLiteSystemCallsInPlace& operator=(const SQLiteSystemCallsInPlace&) = delete;

    // Whether the calls are in place (SQLite's file layer lets them be).
    bool set() const { return set_; }

private:
    std::span<SQLiteSystemCall> calls_;
    sqlite3_vfs* vfs_ = nullptr;
    bool set_ = false;
};

// The path the system gives the file open as `fd` (empty if it gives none).
inline QByteArray PathOfOpenFile(int fd) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n < 0 ? QByteArray() : QByteArray(path, static_cast<int>(n));
}
