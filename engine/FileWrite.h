#pragma once
// Writing a file whole or not at all. Every file the program writes (settings files, saved
// queries, layout templates, the preferences file, exports) goes through here.
//
// The new content goes into a new file beside the old one, which it replaces only once every
// byte is on the disk: the write buffer is flushed, the device's error checked and the new file
// synced before the rename. (QSaveFile::commit() alone can report success after a buffered write
// failed, for example on a full disk, and put an empty file in the old one's place; it also
// renames the new file into place when its sync failed, which is where a network file system or
// a disk quota may first report a full disk.) On failure the old file, or no file, stays as it
// was. After the rename the folder is synced too: until the folder is on the disk, a power loss
// can bring the old file back even though the new one's bytes were synced.

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace FileWrite {

struct Outcome {
    bool written = false;
    // Why the file was not written, in the system's words ("No space left on device"); for a new
    // file put in place whose folder could not be synced, a sentence saying so around them. Empty
    // when it was written.
    QString reason;

    explicit operator bool() const { return written; }
};

// Sets the process up for writing files; the program calls it first thing. A write past the
// process's file-size limit (ulimit -f) then fails with "File too large" like any failed write,
// and the program goes on, instead of being ended by the system's signal (SIGXFSZ).
void prepareProcess();

// Whether the file system the file `path` is on (for a file not there yet, its folder's) is
// mounted read-only, so that no file there can be written whatever its own permissions say. False
// when that cannot be told (the folder is missing, say): the write itself then says why it fails.
bool onReadOnlyFileSystem(const QString& path);

// Puts on the disk the folder that holds `file`, so that a file just renamed into place there
// survives a power loss (until then the folder may still name the old file after one). For a
// symbolic link that is the folder of the file the link leads to, which is the one a write
// through QSaveFile replaces. Empty when the folder was synced, or when there is nothing to sync
// (see the .cpp); else why not, in the system's words ("Input/output error").
QString syncFolderOf(const QString& file);

// Makes `bytes` the file's whole content. When the new file is in place but its folder could not
// be synced (see syncFolderOf), the outcome is not written, and its reason says so.
Outcome writeWhole(const QString& path, const QByteArray& bytes);

// Makes what `produce` writes into the device the file's whole content. `produce` returns false
// to give up (after a failed write, say); the old file then stays.
Outcome writeWhole(const QString& path, const std::function<bool(QIODevice&)>& produce);

}  // namespace FileWrite
