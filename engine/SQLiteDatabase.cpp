#include "engine/SQLiteDatabase.h"

#include "engine/FileHold.h"
#include "engine/SQLiteOpens.h"

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <utility>


namespace {

// A copy of a text with a buffer of its own. The error state is written by whichever thread ran
// the last statement (the query worker or the user-interface thread); keeping its texts unshared
// means no thread ever releases a buffer another thread still counts on.
QString ownCopy(const QString& text) { return QString(text.constData(), text.size()); }

// Holds the connection's own mutex so that a statement's result code and message are read
// together, with no other thread's call in between.
class DbLock {
public:
    // A refusal of a file's open that SQLite reports within the lock is this statement's.
    explicit DbLock(sqlite3* db) : m_(db ? sqlite3_db_mutex(db) : nullptr) {
        if (m_) sqlite3_mutex_enter(m_);
        SQLiteOpens::forgetRefusal();
    }
    ~DbLock() { if (m_) sqlite3_mutex_leave(m_); }
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;

private:
    sqlite3_mutex* m_;
};

// SQLite keeps statistics of its memory use, under a mutex of its own at every allocation. Nothing
// here reads them, and inserting a file's rows allocates at every row: they are turned off, once,
// before SQLite starts (it refuses the setting once it runs).
void turnOffMemoryStatistics() {
    static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)done;
}

// SQLite's reason for the last failure on the connection, in words a user can act on where its
// own words do not say what happened.
QString reasonOf(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    // A file SQLite could not be let open (a FIFO where its journal goes, say) says what is there,
    // where SQLite only says that it could not open a file.
    if ((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_IOERR)
        if (const QString refused = SQLiteOpens::refusal(); !refused.isEmpty()) return refused;
    const QString words = QString::fromUtf8(sqlite3_errmsg(db));
    switch (code) {
        case SQLITE_READONLY_DBMOVED:
            return QStringLiteral("the working database's file was moved, replaced or deleted by another program, "
                                  "so nothing more can be written into it (") +
                   words +
                   QStringLiteral("): Save Database keeps what it holds, and Load Database of the saved file goes on "
                                  "from there");
        case SQLITE_READONLY_ROLLBACK:
            return QStringLiteral("a journal beside it holds changes that must be rolled back before it can be read, "
                                  "and the file cannot be written (") +
                   words + QLatin1Char(')');
        default: return words;
    }
}

const QString kOneStatement = QStringLiteral("only one SQL statement may be run at a time");
const QString kNotConnected = QStringLiteral("database is not connected");

}  // namespace

SQLiteDatabase::~SQLiteDatabase() {
    if (db_) sqlite3_close_v2(db_);
}

bool SQLiteDatabase::open(int flags, bool probe) {
    turnOffMemoryStatistics();
    // Every file SQLite opens, from the first connection on, is opened without waiting and only
    // when it is a regular file.
    SQLiteOpens::onlyRegularFiles();
    FileHold::holdFilesSQLiteOpens();
    SQLiteOpens::forgetRefusal();
    // The file's identity is taken before and after SQLite opens it: when they agree, it is the
    // identity of the file SQLite holds (SQLite opens the file within sqlite3_open_v2).
    const FileIdentity before = file_.isEmpty() ? FileIdentity{} : FileIdentity::of(file_);
    const QByteArray name = file_.isEmpty() ? QByteArray(":memory:") : file_.toUtf8();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, db ? reasonOf(db) : QStringLiteral("out of memory"), QString());
        sqlite3_close_v2(db);
        return false;
    }
    if (busyHandler_) sqlite3_busy_handler(db, busyHandler_, busyArgument_);
    // The working database in memory takes pages of 16 KiB: loaded tables keep less per-page
    // overhead than with the default 4 KiB (about 5 % less memory) and fill faster. Set before
    // anything is stored, when the page size can still change; a saved copy keeps it.
    if (file_.isEmpty()) sqlite3_exec(db, "PRAGMA page_size=16384", nullptr, nullptr, nullptr);
    // The pages a dropped or replaced table leaves can be given back (releaseFreePages): the
    // database in memory otherwise keeps them as long as it lives. Set before anything is stored.
    if (file_.isEmpty()) sqlite3_exec(db, "PRAGMA auto_vacuum=INCREMENTAL", nullptr, nullptr, nullptr);
    // A dropped table's pages are only put on the free list, not overwritten with zeros first
    // (this SQLite overwrites them by default): overwriting writes, and so journals, every page of
    // the table, which for a replaced table in memory would hold a second copy of it until the
    // commit. In a database file, freed content is still overwritten where that costs no extra
    // writes.
    sqlite3_exec(db, file_.isEmpty() ? "PRAGMA secure_delete=OFF" : "PRAGMA secure_delete=FAST", nullptr, nullptr,
                 nullptr);
    if (probe) {
        // A file that is not a SQLite database opens fine; the first read finds out.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setError(rc, reasonOf(db), QString());
            sqlite3_close_v2(db);
            return false;
        }
    }
    FileIdentity identity;
    if (!file_.isEmpty()) {
        identity = FileIdentity::of(file_);
        if (identity.isEmpty() || (!before.isEmpty() && identity != before)) {
            // Another file took the name while SQLite opened it: which of the two it holds is not
            // known, and a save must know which file the working database is.
            setError(SQLITE_CANTOPEN, QStringLiteral("the file was replaced while it was opened"), QString());
            sqlite3_close_v2(db);
            return false;
        }
    }
    db_ = db;
    identity_ = identity;
    return true;
}

bool SQLiteDatabase::connect() {
    if (db_) return true;
    // The database in memory is opened by SQLite's name for one (":memory:"), not with the flag
    // that would keep every database attached to it in memory too: a file attached in the query
    // editor is that file, and VACUUM INTO writes the file it names.
    if (file_.isEmpty()) return open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false);
    return open(SQLITE_OPEN_READWRITE, true);
}

bool SQLiteDatabase::createDatabaseFile() {
    if (file_.isEmpty()) return false;
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        identity_ = FileIdentity{};
    }
    // A database file is created anew: an old file of that name is replaced.
    if (QByteArray path = file_.toUtf8(); !path.isEmpty()) std::remove(path.constData());
    return open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false);
}

DbStatus SQLiteDatabase::setError(int code, const QString& message, const QString& sql) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    error_ = true;
    errorCode_ = code;
    errorMessage_ = ownCopy(message);
    errorStatement_ = ownCopy(sql);
    return DbStatus{true, code, message};
}

DbStatus SQLiteDatabase::clearError(const QString& sql) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    error_ = false;
    errorCode_ = 0;
    errorMessage_.clear();
    errorStatement_ = ownCopy(sql);
    return DbStatus{};
}

bool SQLiteDatabase::error() const { std::lock_guard<std::mutex> l(stateMutex_); return error_; }
int SQLiteDatabase::errorCode() const { std::lock_guard<std::mutex> l(stateMutex_); return errorCode_; }
QString SQLiteDatabase::errorMessage() const { std::lock_guard<std::mutex> l(stateMutex_); return ownCopy(errorMessage_); }
QString SQLiteDatabase::errorStatement() const { std::lock_guard<std::mutex> l(stateMutex_); return ownCopy(errorStatement_); }

sqlite3_stmt* SQLiteDatabase::prepareOne(const QString& sql, int* rc, QString* message) {
    const QByteArray text = sql.toUtf8();
    DbLock lock(db_);
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    *rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, &tail);
    if (*rc != SQLITE_OK) {
        *message = reasonOf(db_);
        sqlite3_finalize(st);
        return nullptr;
    }
    if (tail && *tail) {
        // Anything but blanks and comments after the statement is a second statement.
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        int rc2 = sqlite3_prepare_v2(db_, tail, -1, &next, &rest);
        if (rc2 != SQLITE_OK || next) {
            sqlite3_finalize(next);
            sqlite3_finalize(st);
            *rc = SQLITE_ERROR;
            *message = kOneStatement;
            return nullptr;
        }
    }
    *rc = SQLITE_OK;
    return st;
}

DbStatus SQLiteDatabase::execute(const QString& sql) {
    if (!db_) return setError(SQLITE_MISUSE, kNotConnected, sql);
    int rc = SQLITE_OK;
    QString message;
    sqlite3_stmt* st = prepareOne(sql, &rc, &message);
    if (rc != SQLITE_OK) return setError(rc, message, sql);
    if (!st) return clearError(sql);  // blank text or only comments
    DbLock lock(db_);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        const QString msg = reasonOf(db_);
        sqlite3_finalize(st);
        return setError(rc, msg, sql);
    }
    sqlite3_finalize(st);
    return clearError(sql);
}

SelectOutcome SQLiteDatabase::runSelect(const QString& sql, const char*) {
    SelectOutcome out;
    auto fail = [&](int code, const QString& message) {
        setError(code, message, sql);
        out.error = true;
        out.errorCode = code;
        out.errorMessage = message;
        out.records.reset();
        return out;
    };
    if (!db_) return fail(SQLITE_MISUSE, kNotConnected);
    int rc = SQLITE_OK;
    QString message;
    sqlite3_stmt* st = prepareOne(sql, &rc, &message);
    if (rc != SQLITE_OK) return fail(rc, message);
    if (!st) {
        clearError(sql);
        out.records = std::make_shared<const RecordSet>();
        return out;
    }
    const int columns = sqlite3_column_count(st);
    QStringList names;
    for (int c = 0; c < columns; ++c) names.append(QString::fromUtf8(sqlite3_column_name(st, c)));
    RecordSetBuilder records(names);
    // The connection's mutex is taken once for a run of rows rather than for every row and every
    // cell; it is let go between runs so that other users of the connection wait only briefly.
    constexpr int kRowsPerLock = 256;
    bool more = true;
    while (more) {
        DbLock lock(db_);
        for (int n = 0; n < kRowsPerLock; ++n) {
            rc = sqlite3_step(st);
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE) message = reasonOf(db_);
                more = false;
                break;
            }
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(st, c);
                if (text) {
                    records.appendCell(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(st, c)),
                                       false);
                } else {
                    // No text: SQL NULL, or an empty blob.
                    records.appendCell(nullptr, 0, sqlite3_column_type(st, c) == SQLITE_NULL);
                }
            }
            records.finishRow();
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc, message);
    clearError(sql);
    out.records = records.finish();
    return out;
}

SelectOutcome SQLiteDatabase::selectOutcome(const QString& sql) { return runSelect(sql, "select"); }

std::shared_ptr<const RecordSet> SQLiteDatabase::select(const QString& sql) { return runSelect(sql, "select").records; }

std::shared_ptr<const RecordSet> SQLiteDatabase::tableList() {
    // The shadow tables SQLite keeps for a virtual table (a full-text index's data, for example)
    // are left out: they belong to it and go with it.
    auto rs = runSelect(QStringLiteral("SELECT m.name AS tableName FROM sqlite_master AS m "
                                       "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                       "AND NOT EXISTS (SELECT 1 FROM pragma_table_list AS t WHERE t.schema = 'main' "
                                       "AND t.name = m.name AND t.type = 'shadow') "
                                       "ORDER BY m.rowid"),
                        "tables")
                  .records;
    return rs ? rs : std::make_shared<const RecordSet>(QStringList{QStringLiteral("tableName")});
}

std::shared_ptr<const RecordSet> SQLiteDatabase::fieldList(const QString& tableName) {
    auto empty = std::make_shared<const RecordSet>(QStringList{QStringLiteral("ColumnName")});
    if (!db_) return empty;
    int rc = SQLITE_OK;
    QString message;
    sqlite3_stmt* st = prepareOne(QStringLiteral("SELECT name AS ColumnName FROM pragma_table_info(?1, 'main')"), &rc, &message);
    if (!st) return empty;
    const QByteArray name = tableName.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    RecordSetBuilder rs(QStringList{QStringLiteral("ColumnName")});
    for (;;) {
        {
            DbLock lock(db_);
            rc = sqlite3_step(st);
        }
        if (rc != SQLITE_ROW) break;
        const unsigned char* text = sqlite3_column_text(st, 0);
        rs.appendCell(reinterpret_cast<const char*>(text), text ? sqlite3_column_bytes(st, 0) : 0, !text);
        rs.finishRow();
    }
    sqlite3_finalize(st);
    return rs.finish();
}

QStringList SQLiteDatabase::tableNames() {
    QStringList names;
    auto rs = tableList();
    for (qint64 r = 0; r < rs->recordCount(); ++r) names << rs->value(r, 0);
    return names;
}

QStringList SQLiteDatabase::columnNames(const QString& tableName) {
    QStringList names;
    auto rs = fieldList(tableName);
    for (qint64 r = 0; r < rs->recordCount(); ++r) names << rs->value(r, 0);
    return names;
}

QStringList SQLiteDatabase::qualifiedColumnNames() {
    QStringList names;
    for (const QString& table : tableNames())
        for (const QString& column : columnNames(table)) names << table + QLatin1Char('.') + column;
    return names;
}

DbStatus SQLiteDatabase::commit() {
    if (!db_) return DbStatus{};
    DbLock lock(db_);
    if (sqlite3_get_autocommit(db_)) return DbStatus{};
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return DbStatus{};
    return DbStatus{true, rc, reasonOf(db_)};
}

void SQLiteDatabase::rollback() {
    if (!db_ || sqlite3_get_autocommit(db_)) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SQLiteDatabase::releaseFreePages() {
    if (!db_ || inTransaction()) return;
    const auto pragmaNumber = [this](const char* sql) -> qint64 {
        DbLock lock(db_);
        sqlite3_stmt* st = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return value;
    };
    if (pragmaNumber("PRAGMA auto_vacuum") != 2) return;  // only a database that keeps the map of its pages
    // A step at a time, each its own short transaction: the pages moved in one step are all that
    // its journal holds, and other users of the connection wait for one step at most.
    for (qint64 free = pragmaNumber("PRAGMA freelist_count"); free > 0;) {
        {
            DbLock lock(db_);
            if (sqlite3_exec(db_, "PRAGMA incremental_vacuum(1024)", nullptr, nullptr, nullptr) != SQLITE_OK) return;
        }
        const qint64 left = pragmaNumber("PRAGMA freelist_count");
        if (left < 0 || left >= free) return;  // no progress: leave the rest
        free = left;
    }
}

bool SQLiteDatabase::holdsFile(const QString& path) const {
    if (!db_ || identity_.isEmpty()) return false;
    return FileIdentity::of(path) == identity_;
}

QString SQLiteDatabase::attachedAs(const QString& path) const {
    if (!db_) return QString();
    const FileIdentity wanted = FileIdentity::of(path);
    if (wanted.isEmpty()) return QString();
    DbLock lock(db_);
    // The schema names are read with SQLite's own statement for them, not through the error state.
    sqlite3_stmt* st = nullptr;
    QString found;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM pragma_database_list WHERE seq > 1", -1, &st, nullptr) == SQLITE_OK) {
        while (found.isEmpty() && sqlite3_step(st) == SQLITE_ROW) {
            const char* schema = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const char* file = schema ? sqlite3_db_filename(db_, schema) : nullptr;
            if (file && *file && FileIdentity::of(QString::fromUtf8(file)) == wanted) found = QString::fromUtf8(schema);
        }
    }
    sqlite3_finalize(st);
    return found;
}

bool SQLiteDatabase::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

bool SQLiteDatabase::backupInto(SQLiteDatabase& dest) {
    if (!db_ || !dest.db_) return false;
    SQLiteOpens::forgetRefusal();
    sqlite3_backup* b = sqlite3_backup_init(dest.db_, "main", db_, "main");
    if (!b) {
        setError(sqlite3_errcode(dest.db_), reasonOf(dest.db_), QString());
        return false;
    }
    int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        const QString refused = SQLiteOpens::refusal();
        setError(rc, refused.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : refused, QString());
        return false;
    }
    return true;
}

void SQLiteDatabase::interrupt() {
    if (db_) sqlite3_interrupt(db_);
}

std::unique_ptr<SQLiteDatabase::Statement> SQLiteDatabase::prepare(const QString& sql) {
    if (!db_) {
        setError(SQLITE_MISUSE, kNotConnected, sql);
        return nullptr;
    }
    int rc = SQLITE_OK;
    QString message;
    sqlite3_stmt* st = prepareOne(sql, &rc, &message);
    if (rc != SQLITE_OK || !st) {
        setError(rc == SQLITE_OK ? SQLITE_MISUSE : rc, st ? message : (message.isEmpty() ? QStringLiteral("empty statement") : message), sql);
        return nullptr;
    }
    clearError(sql);
    return std::unique_ptr<Statement>(new Statement(this, st, sql));
}

SQLiteDatabase::Statement::~Statement() { sqlite3_finalize(st_); }

void SQLiteDatabase::Statement::bound(int rc) {
    if (rc != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = rc;
}

void SQLiteDatabase::Statement::bindText(int index1, std::string_view utf8) {
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return bound(SQLITE_TOOBIG);
    bound(sqlite3_bind_text(st_, index1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

void SQLiteDatabase::Statement::bindTextNoCopy(int index1, std::string_view utf8) {
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return bound(SQLITE_TOOBIG);
    bound(sqlite3_bind_text(st_, index1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC));
}

DbStatus SQLiteDatabase::Statement::stepAndReset() {
    if (const int failure = std::exchange(bindFailure_, SQLITE_OK); failure != SQLITE_OK) {
        sqlite3_clear_bindings(st_);
        return db_->setError(failure, QString::fromUtf8(sqlite3_errstr(failure)), sql_);
    }
    int rc;
    QString message;
    {
        DbLock lock(db_->db_);
        rc = sqlite3_step(st_);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) message = reasonOf(db_->db_);
        sqlite3_reset(st_);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return db_->setError(rc, message, sql_);
    return DbStatus{};
}

QString SQLiteDatabase::quoteName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString SQLiteDatabase::mainTable(const QString& storedName) { return QStringLiteral("main.") + quoteName(storedName); }

Transaction::Transaction(SQLiteDatabase& db) : db_(db) {
    if (!db_.inTransaction()) began_ = db_.execute(QStringLiteral("BEGIN TRANSACTION")).ok();
}

Transaction::~Transaction() {
    if (began_ && !done_) db_.rollback();
}

DbStatus Transaction::commit() {
    const DbStatus committed = db_.commit();
    done_ = committed.ok();
    return committed;
}
