#include "engine/SaveFolder.h"

#include "engine/ChosenFile.h"
#include "engine/FileIdentity.h"
#include "engine/SQLiteOpens.h"
#include "engine/ShownName.h"
#include "engine/SystemWords.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int openFolder(const QByteArray& path, int flags) {
    int fd;
    do fd = ::open(path.constData(), flags | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

SaveFolder::~SaveFolder() {
    if (fd_ < 0) return;
    SQLiteOpens::forgetFolder(reach_);
    ::close(fd_);
}

QString SaveFolder::open(const ChosenFile& chosen) {
    path_ = QFileInfo(chosen.destination).absolutePath();
    const QByteArray name = QFile::encodeName(path_);
    fd_ = openFolder(name, O_RDONLY);
    readable_ = fd_ >= 0;
#ifdef O_PATH
    // A folder the user may write into and pass through but not list is reached all the same.
    if (fd_ < 0 && errno == EACCES) fd_ = openFolder(name, O_PATH);
#endif
    if (fd_ < 0)
        return QStringLiteral("no file could be made in the folder ") + ShownPath(path_) + QStringLiteral(" (") +
               systemWords(errno) + QLatin1Char(')');
    reach_ = path_;
#ifdef Q_OS_LINUX
    // The system's own name for what the descriptor holds, where it leads there.
    const QString throughDescriptor = QStringLiteral("/proc/self/fd/%1").arg(fd_);
    if (FileIdentity::of(throughDescriptor) == FileIdentity::ofOpenFile(fd_)) reach_ = throughDescriptor;
#endif
    if (reach_ != path_) SQLiteOpens::reachThrough(reach_, path_);
    // A folder that was not there when the file was chosen, or another one in its place, was never
    // offered to the user.
    if (chosen.folder.isEmpty() || FileIdentity::ofOpenFile(fd_) != chosen.folder) return moved(chosen.destination);
    return QString();
}

QString SaveFolder::reach(const QString& name) const {
    return name.isEmpty() ? reach_ : reach_ + QLatin1Char('/') + name;
}

QString SaveFolder::stillInPlace(const QString& file) const {
    if (fd_ >= 0 && FileIdentity::of(path_) == FileIdentity::ofOpenFile(fd_)) return QString();
    return moved(file);
}

QString SaveFolder::moved(const QString& file) {
    return QStringLiteral("the folder of ") + ShownPath(file) +
           QStringLiteral(" was moved or replaced after the file was chosen: nothing was saved there, and every file "
                          "was left as it is. Save again to save into the folder there now, or save under another "
                          "name.");
}

QString SaveFolder::sync() const {
    // A folder that can only be passed through cannot be synced by any program of the user's: the
    // file is in place as well as it can be put there.
    if (fd_ < 0 || !readable_) return QString();
    int result;
    do result = ::fsync(fd_);
    while (result != 0 && errno == EINTR);
    // Some file systems (some network and FUSE ones) do not sync a folder and say so with EINVAL:
    // there the rename is as lasting as that file system makes it.
    if (result == 0 || errno == EINVAL) return QString();
    return systemWords(errno);
}
