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
#include "engine/UiYield.h"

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

// Runs `act` once, at the window's first yield while a save writes its scratch copy: the copy's first
// write is held until that yield, so that `act` is sure to run while the copy is under way, however
// busy the machine. The window's clock is started, and the yield's interval left to pass, so that
// the copy's first yield is due at once. Made before the save; `end()` after it.
class OnceTheCopyIsUnderWay {
public:
    OnceTheCopyIsUnderWay(UiYield& yield, std::function<void()> act)
        : yield_(yield), copy_(isScratchCopy), act_(std::move(act)) {
        yield_.ifDue();
        yield_.setStep([this] {
            copy_.letGo();
            if (acted_) return;
            acted_ = true;
            act_();
        });
        QThread::msleep(60);
    }
    ~OnceTheCopyIsUnderWay() { yield_.setStep({}); }
    OnceTheCopyIsUnderWay(const OnceTheCopyIsUnderWay&) = delete;
    OnceTheCopyIsUnderWay& operator=(const OnceTheCopyIsUnderWay&) = delete;

    // Whether the copy's write can be held at all.
    bool set() const { return copy_.set(); }
    // Takes the step away from the window's yield; whether `act` ran.
    bool end() {
        yield_.setStep({});
        return acted_;
    }

private:
    UiYield& yield_;
    HeldSQLiteWrite copy_;
    std::function<void()> act_;
    bool acted_ = false;
};
