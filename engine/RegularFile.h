#pragma once
// A file the program is asked to read (a data file, a settings file, a layout template, a saved
// query, a database) is read only when it is a regular file or a link to one. A FIFO or a device
// may never end, and opening a FIFO waits until some other program opens it for writing; a
// folder has no content. Such a name is refused before anything is read from it, with the reason.

#include <QString>
#include <optional>

class QFile;

namespace RegularFile {

// Why a file cannot be read.
struct Problem {
    enum class Kind {
        Missing,     // the name names nothing (any more)
        Folder,
        NotRegular,  // a FIFO, a socket, a device
        CannotOpen,  // the system refused to open it (permission denied, say)
    };
    Kind kind = Kind::CannotOpen;
    // What kind of file it is ("a FIFO") for NotRegular, else the system's words ("Permission
    // denied").
    QString detail;

    // The reason as a clause about `subject` ("it", "its settings file x.conf"):
    // "it is not a regular file (a FIFO)", "it is a folder", "it is no longer there (No such file
    // or directory)", "it cannot be read (Permission denied)".
    QString about(const QString& subject) const;
};

// What keeps the file at `path` from being read, told by what the file system says of it (links
// followed); nothing for a regular file. For a file something else opens (SQLite).
std::optional<Problem> problemOf(const QString& path);

// What keeps a file of the kind `mode` (a stat mode, as the system tells it of an open file) from
// being read; nothing for a regular file.
std::optional<Problem> problemOfMode(unsigned int mode);

// Opens `file` (its name set) for reading when it is a regular file or a link to one. The kind is
// told by the opened file itself, so no other file can take the name between the check and the
// read, and the open of a FIFO does not wait for a writer. Nothing when it is open; else why not,
// and the file stays closed.
std::optional<Problem> openForReading(QFile& file);

}  // namespace RegularFile
