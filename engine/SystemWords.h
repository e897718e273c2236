#pragma once
// The system's own words for an error number ("No space left on device"), as the messages quote
// them, and what the system refuses this user on an existing file, said in words.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

inline QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why the existing file at `path` may not be replaced by this user, as the system has it, in words
// that name the file; empty when nothing stands in the way. A file in a folder that lets only the
// owners remove or rename what is in it (the sticky bit, as /tmp has it) is replaced only by the
// file's owner, the folder's or an administrator, however writable the file is: the rename
// would be refused. A file this user may not write is not replaced behind its protection (the
// rename would go around it); whose it is tells what the user can do about it. An administrator
// may do both.
inline QString replaceRefusedBySystem(const QString& path) {
    const QString at = QDir::toNativeSeparators(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat file {};
    if (::stat(name.constData(), &file) != 0) return QString();  // gone: nothing to replace
    const uid_t me = ::geteuid();
    struct stat folder {};
    if (me != 0 && file.st_uid != me &&
        ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
        (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != me)
        return at + QStringLiteral(" is another user's, in a folder where only its owner may replace it: save "
                                   "under another name.");
    if (::access(name.constData(), W_OK) != 0 && errno == EACCES)
        return file.st_uid != me
                   ? at + QStringLiteral(" belongs to another user, and you may not write it: save under another name.")
                   : at + QStringLiteral(" is read-only: make it writable, or save under another name.");
    return QString();
}
