#include "engine/FileWrite.h"

#include "engine/SystemWords.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace FileWrite {

namespace {

Outcome failed(QSaveFile& file, QString reason = QString()) {
    if (reason.isEmpty() && file.error() != QFileDevice::NoError) reason = file.errorString();
    if (reason.isEmpty()) reason = QStringLiteral("the file could not be written");
    // Nothing is committed: the new file beside the old one is removed and the old one stays.
    file.cancelWriting();
    return {false, reason};
}

// When the device takes only a part of a write (the bytes that still fit on a full disk), Qt
// reports the short write without the system's reason. One more write from where the device
// stopped fails at once, with it ("No space left on device"). The new file is thrown away
// whatever this writes.
void learnTheDevicesReason(QSaveFile& file) {
    file.write("\n", 1);
    file.flush();
}

// Asks the system to put the new file's bytes on the disk and says why it could not; empty when
// they are there. A network file system or a disk quota may report a full disk or an I/O error
// only here, after every write seemed to succeed; commit() syncs too, but renames the new file
// into place whatever the sync said.
QString syncToDisk(QSaveFile& file) {
    const int handle = file.handle();
    if (handle < 0) return QString();  // no handle to sync through: commit()'s own sync is all there is
#ifdef Q_OS_WIN
    if (_commit(handle) == 0) return QString();
#else
    int result;
    do {
        result = ::fsync(handle);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return QString();
    // A special file (a pipe, a FIFO, a socket) cannot be synced: there is no disk to put it on.
    if (errno == EINVAL || errno == EROFS) return QString();
#endif
    return systemWords(errno);
}

// The file a write through QSaveFile puts in place of `file`: QSaveFile follows a symbolic link,
// through at most 127 links, to the file at its end (whether that exists or not) and renames the
// new file onto that one; in a longer chain, or a loop, it replaces the link itself.
QString replacedFile(const QString& file) {
    QFileInfo info(file);
    if (info.isSymLink()) {
        int maxDepth = 128;
        while (--maxDepth && info.isSymLink()) info.setFile(info.symLinkTarget());
        if (maxDepth == 0) info.setFile(file);
    }
    return info.absoluteFilePath();
}

}  // namespace

QString syncFolderOf(const QString& file) {
#ifdef Q_OS_WIN
    // A program cannot sync a folder there; the rename is as lasting as the system makes it.
    Q_UNUSED(file);
    return QString();
#else
    const QByteArray folder = QFile::encodeName(QFileInfo(replacedFile(file)).absolutePath());
    int handle;
    do {
        handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    // A folder that cannot be opened (one the user may write into but not read, say) cannot be
    // synced by any program of the user's: the file is in place as well as it can be put there,
    // and calling that a failure would fail every write into such a folder.
    if (handle < 0) return QString();
    int result;
    do {
        result = ::fsync(handle);
    } while (result != 0 && errno == EINTR);
    const int error = result == 0 ? 0 : errno;
    ::close(handle);
    // Some file systems (some network and FUSE ones) do not sync a folder and say so with EINVAL:
    // there the rename is as lasting as that file system makes it, and nothing is left to sync.
    if (error == 0 || error == EINVAL) return QString();
    return systemWords(error);
#endif
}

void prepareProcess() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool onReadOnlyFileSystem(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    const QFileInfo info(path);
    const QString onIt = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    struct statvfs fileSystem {};
    if (::statvfs(QFile::encodeName(onIt).constData(), &fileSystem) != 0) return false;
    return (fileSystem.f_flag & ST_RDONLY) != 0;
#endif
}

Outcome writeWhole(const QString& path, const QByteArray& bytes) {
    return writeWhole(path, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

Outcome writeWhole(const QString& path, const std::function<bool(QIODevice&)>& produce) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failed(file);
    const bool produced = produce(file);
    if (!produced && file.error() != QFileDevice::NoError) return failed(file);
    // What is still buffered goes to the device now, so that a failure there is seen before the
    // commit: commit() would rename the new file into place even when this last write failed.
    if (!produced || !file.flush() || file.error() != QFileDevice::NoError) {
        learnTheDevicesReason(file);
        return failed(file);
    }
    if (const QString reason = syncToDisk(file); !reason.isEmpty()) return failed(file, reason);
    if (!file.commit()) return failed(file);
    // The new file is in place; until its folder is on the disk, a power loss may still bring the
    // old file back. The reason is read inside the callers' messages ("Couldn't write (...)").
    if (const QString reason = syncFolderOf(path); !reason.isEmpty())
        return {false, QStringLiteral("the file was put in place, but its folder could not be synced to disk (") +
                           reason + QStringLiteral("), so it may not survive a power loss")};
    return {true, {}};
}

}  // namespace FileWrite
