#pragma once
// What other programs leave of a SQLite database file for the tests of saving and loading one: a
// plain connection as another program holds one, and the files a writer that never finished
// leaves beside the database.

#include "engine/FileHold.h"
#include "engine/SQLiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

// Reads a table of a database file with the plain SQLite API: every row, values as text.
inline std::vector<QStringList> rowsInFile(const QString& path, const QString& table) {
    std::vector<QStringList> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = ("SELECT * FROM " + SQLiteDatabase::quoteName(table) + " ORDER BY rowid").toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            rows.push_back(row);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The names of the tables of a database file, in the order they were made.
inline QStringList tablesInFile(const QString& path) {
    QStringList names;
    for (const QStringList& row : rowsInFile(path, "sqlite_master"))
        if (row.value(0) == "table") names << row.value(1);
    return names;
}

// A plain SQLite connection to a file, as another program holds one; closed when it goes.
class OtherConnection {
public:
    explicit OtherConnection(const QString& path) {
        // Another program carries none of this program's holds on the files it opens.
        const FileHold::OpensUnheld unheld;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
    }
    ~OtherConnection() { sqlite3_close_v2(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    ::testing::AssertionResult run(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return ::testing::AssertionSuccess();
        ::testing::AssertionResult failed = ::testing::AssertionFailure() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
        return failed;
    }

private:
    sqlite3* db_ = nullptr;
};

// What a writer that never finished left beside a database file.
enum class LeftBeside {
    // A hot journal: a transaction had written changed pages into the file (its cache spilled)
    // when its program ended; the journal holds the pages as they were.
    HotJournal,
    // A write-ahead log holding committed rows not yet copied into the file: its writer ended
    // without a checkpoint.
    WalFrames,
};

// Makes `path` a database of 2,000 rows in table "old" with what a writer left beside it: the
// files as they are on the disk at that moment, copied to `path` while the writer is still in
// the middle.
inline ::testing::AssertionResult leaveAnUnfinishedWriter(const QString& folder, const QString& path, LeftBeside left) {
    const QString source = QDir(folder).filePath("writer.sqlite");
    const QString suffix = left == LeftBeside::HotJournal ? "-journal" : "-wal";
    {
        OtherConnection writer(source);
        const char* setUp[] = {
            left == LeftBeside::HotJournal ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL",
            "PRAGMA wal_autocheckpoint=0",
            "PRAGMA cache_size=5",  // a few pages: a large change spills into the file
            "CREATE TABLE old (v)",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO old SELECT printf('old row %05d and some text to fill pages', i) FROM n",
        };
        for (const char* sql : setUp)
            if (auto done = writer.run(sql); !done) return done;
        if (left == LeftBeside::HotJournal) {
            if (auto done = writer.run("BEGIN"); !done) return done;
            if (auto done = writer.run("UPDATE old SET v = upper(v)"); !done) return done;
        }
        for (const QString& end : {QString(), suffix}) {
            QFile::remove(path + end);
            if (!QFile::copy(source + end, path + end))
                return ::testing::AssertionFailure() << "no " << (source + end).toStdString() << " to copy";
        }
    }  // the writer rolls back and ends: what was copied stays as it was
    for (const QString& end : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(source + end);
    return ::testing::AssertionSuccess();
}

