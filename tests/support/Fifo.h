#pragma once
// A FIFO (named pipe) for tests of the roads that must refuse one. Opening a FIFO for reading
// waits until a writer opens it, so a program that does not refuse it before it waits would wait
// for good. That wait is the fault these tests look for, and it must not pass for a refusal that
// merely came late: a Fifo lets nobody write to it until kWriterComesAfter has gone by, far longer
// than any refusal takes. Only then does a watcher open it for writing now and then (closing it at
// once, which ends a waiting open with an empty read), so the test goes on instead of hanging;
// and whenever its open succeeds, a reader was in the FIFO all that while: it is recorded
// (aReaderWaited()), and the Fifo fails the running test when it goes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class Fifo {
public:
    // How long after the FIFO is made the watcher first lets a waiting reader go on.
    static constexpr std::chrono::seconds kWriterComesAfter{20};

    explicit Fifo(const QString& path) : path_(QFile::encodeName(path)) {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (made_) watcher_ = std::thread([this] { watch(); });
    }
    ~Fifo() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        EXPECT_FALSE(readerWaited_) << "an open of the FIFO " << path_.constData()
                                    << " waited for a writer instead of refusing it";
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool made() const { return made_; }
    // Whether a reader had the FIFO open when the watcher came, kWriterComesAfter or later: an
    // open that waited for a writer.
    bool aReaderWaited() const { return readerWaited_; }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopped_.wait_for(lock, kWriterComesAfter, [this] { return stop_.load(); })) return;
        do {
            // Succeeds only while a reader has the FIFO open (no reader: ENXIO).
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                readerWaited_ = true;
                ::close(fd);
            }
        } while (!stopped_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_.load(); }));
    }

    QByteArray path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable stopped_;
    // Atomic beside the mutex: a wait with a time limit goes through pthread_cond_clockwait, whose
    // taking of the mutex again ThreadSanitizer does not see.
    std::atomic<bool> stop_{false};
    std::atomic<bool> readerWaited_{false};
    std::thread watcher_;
};
