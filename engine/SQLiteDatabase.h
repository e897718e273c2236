#pragma once
// The working database's connection: a thin layer over the SQLite C API.
//
// - connect() is idempotent: a second call never replaces the open database.
// - execute() and select() prepare exactly one statement; text after it other than blanks and
//   comments is refused as an error, so no text can chain a second statement.
// - The error flag, code and message describe the last statement, and are captured together with
//   that statement under the connection's mutex (the connection is opened in serialized mode, so
//   the query worker and the user-interface thread may both use it).
// - Record sets are read whole before their statement is finalized.
// - Every database file open here carries the program's shared hold (FileHold) for as long as
//   SQLite keeps it open, which the clean-up of interrupted saves respects.
// - Every file SQLite opens for a connection (the database, its journal, log and shared memory)
//   is opened without waiting and only when it is a regular file (SQLiteOpens); a statement or an
//   open refused for that says what is there ("... is not a regular file (a FIFO)").
// - A write refused because another program moved, replaced or deleted the open file says so, and
//   how to go on.
// - Every statement reports its own outcome (DbStatus, SelectOutcome); the error flag, code and
//   message of the connection repeat the last statement's for callers that read them afterwards.

#include "engine/RecordSet.h"
#include "engine/FileIdentity.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

// The outcome of one statement that returns no rows.
struct DbStatus {
    bool error = false;
    int errorCode = 0;
    QString errorMessage;

    bool ok() const { return !error; }
};

// The whole outcome of one select: the record set (none on failure) and the error state.
struct SelectOutcome {
    std::shared_ptr<const RecordSet> records;
    bool error = false;
    int errorCode = 0;
    QString errorMessage;
};

class SQLiteDatabase {
public:
    SQLiteDatabase() = default;
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    QString DatabaseName;

    // Binds the object to a database file; must be set before connect or createDatabaseFile.
    void setDatabaseFile(const QString& path) { file_ = path; }
    // SQLite's busy handler for the connection (sqlite3_busy_handler), in place from the open on,
    // so that the first read waits for a lock as every later statement does. Set before connect.
    void setBusyHandler(int (*handler)(void*, int), void* argument) {
        busyHandler_ = handler;
        busyArgument_ = argument;
    }
    QString databaseFile() const { return file_; }

    // Opens the database: in memory when no file is set, else the existing file, which must be a
    // readable SQLite database. True when open; on an open database True at once.
    bool connect();
    bool isConnected() const { return db_ != nullptr; }
    // Creates the bound database file anew and leaves the object connected to it.
    bool createDatabaseFile();
    // The identity of the file the connection holds open, taken when it connected: it stays that
    // file's even when the name is later given to another file. Empty in memory or unconnected.
    FileIdentity fileIdentity() const { return identity_; }
    // Whether `path` (links followed) names the very file the connection holds open, now.
    bool holdsFile(const QString& path) const;
    // The schema name under which `path` (links followed) is attached to the connection (ATTACH in
    // the query editor); empty when it is not.
    QString attachedAs(const QString& path) const;

    DbStatus execute(const QString& sql);
    std::shared_ptr<const RecordSet> select(const QString& sql);
    SelectOutcome selectOutcome(const QString& sql);
    // One record per table, field "tableName"; read whole. Internal sqlite_ tables are left out.
    std::shared_ptr<const RecordSet> tableList();
    // One record per column of the table, field "ColumnName".
    std::shared_ptr<const RecordSet> fieldList(const QString& tableName);
    // The same lists as plain names, and every column as "table.column" in table-list order.
    QStringList tableNames();
    QStringList columnNames(const QString& tableName);
    QStringList qualifiedColumnNames();
    // Ends the open transaction, if any, and tells whether it was kept (a commit can fail, for
    // example on a full disk). Leaves the error state alone.
    DbStatus commit();
    // Undoes the open transaction, if any. Leaves the error state alone.
    void rollback();
    bool inTransaction() const;
    // Gives back the pages that dropped tables left free (for a database that keeps the map of its
    // pages, as the one in memory does): the tables' pages are moved down and the end cut off, a
    // short transaction at a time. Nothing to do inside an open transaction.
    void releaseFreePages();

    bool error() const;
    int errorCode() const;
    QString errorMessage() const;
    QString errorStatement() const;

    // Copies the whole database into dest (connected or created); true when complete.
    bool backupInto(SQLiteDatabase& dest);
    // Makes a running statement on another thread stop as soon as possible.
    void interrupt();

    // A prepared statement for bulk insertion with bound text values.
    class Statement {
    public:
        ~Statement();
        void bindText(int index1, std::string_view utf8);
        // The same without a copy: the bytes must stay unchanged until stepAndReset returns.
        // Saves an allocation per value in bulk insertion.
        void bindTextNoCopy(int index1, std::string_view utf8);
        // Runs the statement once (the database's error state follows its outcome). A value that
        // could not be bound (longer than SQLite takes) refuses the row instead of leaving its
        // column empty.
        DbStatus stepAndReset();

    private:
        friend class SQLiteDatabase;
        Statement(SQLiteDatabase* db, sqlite3_stmt* st, QString sql) : db_(db), st_(st), sql_(std::move(sql)) {}
        void bound(int rc);
        SQLiteDatabase* db_;
        sqlite3_stmt* st_;
        QString sql_;
        int bindFailure_ = 0;  // the first bind's failure since the last step, SQLite's code
    };
    // Prepares exactly one statement; nullptr on error (error state set).
    std::unique_ptr<Statement> prepare(const QString& sql);

    sqlite3* handle() const { return db_; }

    // Quotes a name read back from a database for use in SQL: "name" with inner quotes doubled.
    static QString quoteName(const QString& name);
    // Names a table of the main database read back from it, for use in SQL: main."name". A TEMP
    // table of the same name is then never the one a statement reads, fills or drops.
    static QString mainTable(const QString& storedName);

private:
    bool open(int flags, bool probe);
    DbStatus setError(int code, const QString& message, const QString& sql);
    DbStatus clearError(const QString& sql);
    // Prepares one statement under the connection's mutex; refuses a non-blank tail.
    sqlite3_stmt* prepareOne(const QString& sql, int* rc, QString* message);
    SelectOutcome runSelect(const QString& sql, const char* label);

    sqlite3* db_ = nullptr;
    QString file_;
    FileIdentity identity_;
    int (*busyHandler_)(void*, int) = nullptr;
    void* busyArgument_ = nullptr;
    mutable std::mutex stateMutex_;
    bool error_ = false;
    int errorCode_ = 0;
    QString errorMessage_;
    QString errorStatement_;
};

// A transaction for as long as it lives: begins one (SQLite keeps one per connection, so inside
// an open transaction it joins that one), commits on commit(), and rolls back in its destructor
// what it began and did not commit, so an error that escapes leaves nothing half done.
class Transaction {
public:
    explicit Transaction(SQLiteDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits the open transaction (also one this object joined) and tells whether it was kept.
    // A commit that fails leaves what this object began to its destructor, which rolls it back.
    DbStatus commit();

private:
    SQLiteDatabase& db_;
    bool began_ = false;
    bool done_ = false;
};
