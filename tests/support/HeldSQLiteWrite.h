#pragma once
// Holds SQLite's first write into a file until the test lets it go: SQLite's file layer lets a test
// put its own call in place of the system's write. Work of the window's thread done beside it (a
// save's copy, say) is then sure to be under way, and not yet done, when the window's thread yields
// while it waits for that work, however busy the machine: the test's yield step does what it means
// to do meanwhile and lets the write go on.
//
// One at a time; it must outlive the work whose write it holds.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

class HeldSQLiteWrite {
public:
    // Holds the first write into a file whose path (as the system names the open file) `which`
    // accepts.
    explicit HeldSQLiteWrite(std::function<bool(const QString& path)> which) {
        which_ = std::move(which);
        letGo_ = false;
        held_ = false;
        vfs_ = sqlite3_vfs_find("unix");
        if (!vfs_ || vfs_->iVersion < 3) return;
        for (Call& call : calls_) {
            call.before = vfs_->xGetSystemCall(vfs_, call.name);
            if (call.before) vfs_->xSetSystemCall(vfs_, call.name, call.ours);
        }
        set_ = true;
    }
    ~HeldSQLiteWrite() {
        letGo();
        if (set_)
            for (const Call& call : calls_)
                if (call.before) vfs_->xSetSystemCall(vfs_, call.name, call.before);
    }
    HeldSQLiteWrite(const HeldSQLiteWrite&) = delete;
    HeldSQLiteWrite& operator=(const HeldSQLiteWrite&) = delete;

    bool set() const { return set_; }
    // Lets the held write go on, or the first one not wait when it comes.
    void letGo() { letGo_ = true; }

private:
    struct Call {
        const char* name;
        sqlite3_syscall_ptr ours;
        sqlite3_syscall_ptr before;
    };
    using Write = ssize_t (*)(int, const void*, size_t);
    using WriteAt = ssize_t (*)(int, const void*, size_t, off_t);

    // The first write into the file waits until the test lets go (two minutes at most, a bound that
    // only ends a hung test).
    static void holdOn(int fd) {
        if (letGo_ || held_) return;
        char link[64];
        char path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, path, sizeof path - 1);
        if (n < 0 || !which_(QFile::decodeName(QByteArray(path, static_cast<int>(n))))) return;
        if (held_.exchange(true)) return;
        const QDeadlineTimer limit(120000);
        while (!letGo_ && !limit.hasExpired()) QThread::msleep(1);
    }
    static ssize_t write(int fd, const void* from, size_t size) {
        holdOn(fd);
        return reinterpret_cast<Write>(calls_[0].before)(fd, from, size);
    }
    static ssize_t pwrite(int fd, const void* from, size_t size, off_t at) {
        holdOn(fd);
        return reinterpret_cast<WriteAt>(calls_[1].before)(fd, from, size, at);
    }
    static ssize_t pwrite64(int fd, const void* from, size_t size, off_t at) {
        holdOn(fd);
        return reinterpret_cast<WriteAt>(calls_[2].before)(fd, from, size, at);
    }

    static inline std::function<bool(const QString&)> which_;
    static inline std::atomic<bool> letGo_{true};
    static inline std::atomic<bool> held_{false};
    static inline Call calls_[3] = {
        {"write", reinterpret_cast<sqlite3_syscall_ptr>(&HeldSQLiteWrite::write), nullptr},
        {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&HeldSQLiteWrite::pwrite), nullptr},
        {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&HeldSQLiteWrite::pwrite64), nullptr}};
    sqlite3_vfs* vfs_ = nullptr;
    bool set_ = false;
};

// Whether the file is a save's scratch copy: the new file beside the target that the save writes
// the database into and then renames onto the target.
inline bool isScratchCopy(const QString& path) {
    return QFileInfo(path).fileName().contains(QLatin1String(".saving-"));
}
