#include "engine/RegularFile.h"

#include "engine/SystemWords.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RegularFile {

namespace {

Problem notRegular(const char* kind) { return {Problem::Kind::NotRegular, QString::fromLatin1(kind)}; }

#ifdef Q_OS_UNIX
Problem problemOfError(int error) {
    if (error == ENOENT || error == ENOTDIR) return {Problem::Kind::Missing, systemWords(error)};
    return {Problem::Kind::CannotOpen, systemWords(error)};
}

// Why the open of `path` failed with `error`. A file that is not a regular one may refuse to be
// opened at all (a socket gives ENXIO, a device without its driver ENXIO or ENODEV, a FIFO that
// may not be read EACCES): what the file is says more than the system's words for the open, so
// the name is looked at (links followed) and a kind other than a regular file is told as such.
Problem problemOfFailedOpen(const QString& path, int error) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        if (std::optional<Problem> kind = problemOfMode(status.st_mode)) return *kind;
    return problemOfError(error);
}
#else
std::optional<Problem> problemOfInfo(const QFileInfo& info) {
    if (!info.exists()) return Problem{Problem::Kind::Missing, QStringLiteral("No such file or directory")};
    if (info.isDir()) return Problem{Problem::Kind::Folder, {}};
    if (!info.isFile()) return notRegular("not a file on a disk");
    return std::nullopt;
}
#endif

}  // namespace

#ifdef Q_OS_UNIX
std::optional<Problem> problemOfMode(unsigned int mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return Problem{Problem::Kind::Folder, {}};
    if (S_ISFIFO(mode)) return notRegular("a FIFO");
    if (S_ISSOCK(mode)) return notRegular("a socket");
    if (S_ISCHR(mode)) return notRegular("a character device");
    if (S_ISBLK(mode)) return notRegular("a block device");
    return notRegular("of an unknown kind");
}
#endif

QString Problem::about(const QString& subject) const {
    switch (kind) {
        case Kind::Missing: return subject + QStringLiteral(" is no longer there (") + detail + QLatin1Char(')');
        case Kind::Folder: return subject + QStringLiteral(" is a folder");
        case Kind::NotRegular: return subject + QStringLiteral(" is not a regular file (") + detail + QLatin1Char(')');
        case Kind::CannotOpen: break;
    }
    return subject + QStringLiteral(" cannot be read (") + detail + QLatin1Char(')');
}

std::optional<Problem> problemOf(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return problemOfError(errno);
    return problemOfMode(status.st_mode);
#else
    return problemOfInfo(QFileInfo(path));
#endif
}

std::optional<Problem> openForReading(QFile& file) {
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK the open of a FIFO waits for a writer, which may never come.
    int fd;
    do {
        fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        return problemOfFailedOpen(file.fileName(), error);
    }
    struct stat status {};
    std::optional<Problem> problem;
    if (::fstat(fd, &status) != 0) problem = problemOfError(errno);
    else problem = problemOfMode(status.st_mode);
    // A regular file reads the same with or without O_NONBLOCK; it is cleared all the same.
    if (!problem) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) problem = problemOfError(errno);
    }
    if (!problem && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        problem = Problem{Problem::Kind::CannotOpen, file.errorString()};
    if (problem) ::close(fd);
    return problem;
#else
    if (auto problem = problemOfInfo(QFileInfo(file.fileName()))) return problem;
    if (!file.open(QIODevice::ReadOnly)) return Problem{Problem::Kind::CannotOpen, file.errorString()};
    return std::nullopt;
#endif
}

}  // namespace RegularFile
