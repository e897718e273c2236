#pragma once
// A Unix-domain socket bound to a name in the file system, for tests of the roads that must refuse
// it: opening such a name fails (ENXIO) instead of reading anything, and the refusal should say
// what the name is. The socket is closed and its name removed when the object goes.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class UnixSocket {
public:
    explicit UnixSocket(const QString& path) : path_(QFile::encodeName(path)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        if (bindTo(path_)) {
            made_ = true;
            return;
        }
        // A socket's name holds at most 107 bytes: a longer one (a deep temporary folder) is
        // reached through its folder, opened, as /proc/self/fd/<n>/<name>.
        const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                  O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return;
        made_ = bindTo("/proc/self/fd/" + QByteArray::number(folder) + "/" +
                       QFile::encodeName(QFileInfo(path).fileName()));
        ::close(folder);
    }
    ~UnixSocket() {
        if (fd_ >= 0) ::close(fd_);
        if (made_) ::unlink(path_.constData());
    }
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    bool made() const { return made_; }

private:
    bool bindTo(const QByteArray& name) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        return ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    QByteArray path_;
    int fd_ = -1;
    bool made_ = false;
};
