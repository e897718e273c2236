#pragma once
// A folder on a file system of its own, which a test fills and then turns read-only, as a disk
// mounted read-only is (a tmpfs mounted on the folder, Linux). Mounting takes the right to mount
// (root in the test run); without it made() is false and the test that needs one skips. The file
// system goes when the object does, with what it holds.

#include <QDir>
#include <QFile>
#include <QString>

#ifdef __linux__
#include <sys/mount.h>
#endif

class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const QString& folder) : folder_(QFile::encodeName(folder)) {
#ifdef __linux__
        made_ = QDir().mkpath(folder) && ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=16m,mode=0755") == 0;
#endif
    }
    ~ReadOnlyMount() {
#ifdef __linux__
        if (made_) ::umount2(folder_.constData(), MNT_DETACH);
#endif
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool made() const { return made_; }
    // Turns the file system read-only: nothing in the folder can be written, made or removed.
    bool makeReadOnly() {
#ifdef __linux__
        return made_ && ::mount("tmpfs", folder_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
        return false;
#endif
    }

private:
    QByteArray folder_;
    bool made_ = false;
};
