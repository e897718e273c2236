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

#include "SQLiteSystemCalls.h"

#include <atomic>
#include <functional>
#include <utility>

#include <sys/types.h>

class HeldSQLiteWrite {
public:
    // Holds the first write into a file whose path (as the system names the open file) `which`
    // accepts.
    explicit HeldSQLiteWrite(std::function<bool(const QString& path)> which) {
        which_ = std::move(which);
        letGo_ = false;
        held_ = false;
        inPlace_.putInPlace(calls_);
    }
    ~HeldSQLiteWrite() { letGo(); }
    HeldSQLiteWrite(const HeldSQLiteWrite&) = delete;
    HeldSQLiteWrite& operator=(const HeldSQLiteWrite&) = delete;

    bool set() const { return inPlace_.set(); }
    // Lets the held write go on, or the first one not wait when it comes.
    void letGo() { letGo_ = true; }

private:
    using Write = ssize_t (*)(int, const void*, size_t);
    using WriteAt = ssize_t (*)(int, const void*, size_t, off_t);

    // The first write into the file waits until the test lets go (two minutes at most, a bound that
    // only ends a hung test).
    static void holdOn(int fd) {
        if (letGo_ || held_) return;
        const QByteArray path = PathOfOpenFile(fd);
        if (path.isEmpty() || !which_(QFile::decodeName(path))) return;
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
    static inline SQLiteSystemCall calls_[3] = {
        {"write", reinterpret_cast<sqlite3_syscall_ptr>(&HeldSQLiteWrite::write), nullptr},
        {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&HeldSQLiteWrite::pwrite), nullptr},
        {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&HeldSQLiteWrite::pwrite64), nullptr}};
    SQLiteSystemCallsInPlace inPlace_;  // put back after the destructor's body
};

// Whether the file is a save's scratch copy: the new file beside the target that the save writes
// the database into and then renames onto the target.
inline bool isScratchCopy(const QString& path) {
    return QFileInfo(path).fileName().contains(QLatin1String(".saving-"));
}
