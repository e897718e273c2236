#pragma once
// Changes a file the moment the program opens it, as another program rewriting it while it is
// read would: a watcher thread waits (inotify) for the file to be opened and appends bytes to it
// at once. The file should be large enough (many megabytes) that its reading is still under way
// when the bytes land; appended() tells whether they did.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

class AppendWhenOpened {
public:
    AppendWhenOpened(const QString& path, QByteArray bytes) : path_(QFile::encodeName(path)), bytes_(std::move(bytes)) {
        notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_ < 0) return;
        if (::inotify_add_watch(notify_, path_.constData(), IN_OPEN) < 0) return;
        watching_ = true;
        watcher_ = std::thread([this] { watch(); });
    }
    ~AppendWhenOpened() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
        if (notify_ >= 0) ::close(notify_);
    }
    AppendWhenOpened(const AppendWhenOpened&) = delete;
    AppendWhenOpened& operator=(const AppendWhenOpened&) = delete;

    bool watching() const { return watching_; }
    bool appended() const { return appended_; }

private:
    void watch() {
        while (!stop_) {
            pollfd waiting{notify_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            alignas(inotify_event) char events[4096];
            if (::read(notify_, events, sizeof events) <= 0) continue;
            // Opened: the bytes go on at the end (an open of its own, which is not looked at).
            const int fd = ::open(path_.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
                appended_ = ::write(fd, bytes_.constData(), static_cast<size_t>(bytes_.size())) == bytes_.size();
                ::close(fd);
            }
            return;
        }
    }

    QByteArray path_;
    QByteArray bytes_;
    int notify_ = -1;
    bool watching_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> appended_{false};
    std::thread watcher_;
};
