#pragma once
// Which file a name stands for, as the file system tells it (links followed): the device and the
// inode on POSIX systems, elsewhere the name with every link and "." or ".." resolved. Two names, or
// one name at two moments, have equal identities exactly when they stand for the same file: a file
// another program saved by writing a new file and renaming it onto the name is another file.
// Empty when the name stands for nothing.

#include <QString>

struct FileIdentity {
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    QString canonicalPath;  // where there are no inodes

    static FileIdentity of(const QString& path);
    // The identity of the file open as the descriptor `fd` (POSIX); empty where it cannot be told.
    static FileIdentity ofOpenFile(int fd);
    // The identity of what has the name `name` in the folder open as `folder` (POSIX), a link
    // itself (not the file it points to); empty when nothing has that name there.
    static FileIdentity inFolder(int folder, const QString& name);
    bool isEmpty() const { return !known; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    // Whether `path` still names the file open as `fd`: it was not removed, nor a new file put in
    // its place.
    static bool stillNames(const QString& path, int fd);
};
