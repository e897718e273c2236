#pragma once
// A FIFO (named pipe) for tests of the roads that must refuse one. Opening a FIFO for reading
// waits until a writer opens it, so a program that does not refuse it would wait for good; while
// a Fifo lives, a watcher opens it for writing now and then and closes it at once, which ends such
// a wait with an empty read. A test of a missing refusal then fails on what it reads instead of
// hanging.

#include <QString>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class Fifo {
public:
    explicit Fifo(const QString& path) : path_(QFile::encodeName(path)) {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (made_) watcher_ = std::thread([this] { watch(); });
    }
    ~Fifo() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool made() const { return made_; }

private:
    void watch() {
        while (!stop_) {
            // Succeeds only while a reader waits in its open (no reader: ENXIO).
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};
