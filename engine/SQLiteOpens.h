#pragma once
// Every file SQLite opens for the program (a database, its journal, its write-ahead log and the
// log's shared memory, at any step of any statement: Load Database, a save's settle, an ATTACH in
// a query, the working file) is opened without waiting, and only when it is a regular file. A
// FIFO that another program puts beside a database, even after the program looked there, would
// otherwise keep SQLite's open waiting for a writer that never comes, with the window taking no
// input; a link, a socket, a folder or a device there is no journal or log either.
//
// The program's own layer of SQLite's files, put in place as SQLite's default, wraps the system's:
// - when SQLite opens a database, what lies beside it (journal, log, shared memory) is looked at
//   first, without opening it; when SQLite opens a log, its shared memory is. Anything there that
//   is not a regular file (a symbolic link included, which SQLite does not follow) refuses the
//   open before SQLite makes anything beside the file;
// - every open SQLite makes is made without waiting (O_NONBLOCK); the file it opens is told by the
//   opened descriptor, so nothing put in its place meanwhile slips through: a FIFO or a socket is
//   refused wherever it is found, and the file a database open, a journal open or a log open
//   names must be a regular one.
// - a name that leads into a folder a save holds open (SaveFolder: "/proc/self/fd/N/" and the file's
//   name) is taken as it is, so that SQLite opens the file, its journal and its log in that very
//   folder (SQLite would otherwise turn the folder's part into the path it reads from the link,
//   which may lead elsewhere by then); words about a file there name it by the folder's path.
// Everything else is SQLite's own. A refused open fails in SQLite as a file that cannot be opened;
// refusal() then says why, in the words the program's other looks at such files use.

#include <QString>

namespace SQLiteOpens {

// Puts the layer in place as SQLite's default. Called before the first connection opens (a
// connection keeps the layer it was opened with); later calls do nothing.
void onlyRegularFiles();

// Why an open SQLite made on this thread was refused since forgetRefusal() was last called on it
// ("/p/T.sqlite-journal is not a regular file (a FIFO)"); empty when none was.
QString refusal();
void forgetRefusal();

// A folder a save reaches through `reach` (a name leading through its descriptor), whose path is
// `folder`: SQLite takes names in it as they are, and words name them by `folder`. Until
// forgetFolder(reach).
void reachThrough(const QString& reach, const QString& folder);
void forgetFolder(const QString& reach);
// `path` as words name it: a name in a folder reached through its descriptor by the folder's path.
QString shownPath(const QString& path);

}  // namespace SQLiteOpens
