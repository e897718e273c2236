#include "engine/FileIdentity.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {
#ifdef Q_OS_UNIX
FileIdentity fromStatus(const struct stat& status) {
    FileIdentity identity;
    identity.known = true;
    identity.device = static_cast<quint64>(status.st_dev);
    identity.inode = static_cast<quint64>(status.st_ino);
    return identity;
}
#endif
}  // namespace

FileIdentity FileIdentity::of(const QString& path) {
    if (path.isEmpty()) return {};
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    return fromStatus(status);
#else
    // Without inodes the resolved name stands for the file. That holds for the file a connection
    // has open as long as it is open: there SQLite's open file cannot be renamed over or deleted.
    FileIdentity identity;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return identity;
    identity.known = true;
    identity.canonicalPath = canonical;
    return identity;
#endif
}

FileIdentity FileIdentity::ofOpenFile(int fd) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    return fromStatus(status);
#else
    Q_UNUSED(fd);
    return {};
#endif
}

FileIdentity FileIdentity::inFolder(int folder, const QString& name) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return fromStatus(status);
#else
    Q_UNUSED(folder);
    Q_UNUSED(name);
    return {};
#endif
}

bool FileIdentity::stillNames(const QString& path, int fd) {
    const FileIdentity open = ofOpenFile(fd);
    return !open.isEmpty() && of(path) == open;
}
