#pragma once
// What lies beside a database file: SQLite opens its journal ("-journal"), write-ahead log ("-wal")
// and the log's shared memory ("-shm") by name beside the file it opens, the file a link names
// when the name is a link. Load Database and Save Database look there, beside that file, before
// SQLite does.

#include <QString>

namespace DatabaseBeside {

extern const QString journalSuffix;
extern const QString walSuffix;
extern const QString sharedMemorySuffix;

// The file SQLite opens (and a save writes) for the name `path`: the name itself, or, when it is a
// symbolic link, the file the link (and any link it names in turn) points to, existing or not.
// Empty when links point round in a loop.
QString fileSQLiteOpens(const QString& path);

// Why SQLite cannot be let open the database `database` (a name fileSQLiteOpens gave) by what lies
// beside it: a journal, log or shared memory that is not a regular file (a FIFO there would keep
// SQLite's open waiting for ever), that is a symbolic link (SQLite does not follow one, and makes a
// file of its own beside it), or a log or shared memory with another name too (SQLite would write
// into that other file). Empty when nothing beside is in the way. The words name the files after
// `shownAs` (the database's name as the user knows it), where that is given.
QString problemBeside(const QString& database, const QString& shownAs = QString());

// Why SQLite cannot be let open the file at `path` (a database, or a journal, log or shared memory
// beside one) as it is now: it is a symbolic link (SQLite does not follow one) or not a regular
// file. Looked at without opening it. Empty when it is a regular file or nothing is there. The
// words name it `shownAs`, where that is given.
QString problemOfFile(const QString& path, const QString& shownAs = QString());

// Whether the file begins as every SQLite database file does.
bool isDatabaseFile(const QString& path);
// Whether the database file's header says it is in write-ahead-log mode.
bool headerSaysWal(const QString& path);
// Whether SQLite would play the journal at `path` back into its database when it next opens it: a
// journal that is there, not empty, and whose header is not zeros (what journal_mode=PERSIST
// leaves after a transaction ended).
bool isHotJournal(const QString& path);
// Whether the write-ahead log beside the database `database` holds changes not yet written into
// it: frames past the last one a checkpoint copied into the database, as the log's shared memory
// tells (read, not locked), or, where that cannot be read, any frame at all. An empty log, or one
// whose every frame is in the database, holds none.
bool walHoldsUnwrittenChanges(const QString& database);

}  // namespace DatabaseBeside
