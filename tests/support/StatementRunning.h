#pragma once
// Tells a test when a statement of a connection is under way on another thread: SQLite calls its
// progress handler from inside a running statement, and the handler raises a flag the test waits
// for. An interrupt, for one, reaches only a statement that is already running.
//
// Set it before the statement starts; it must outlive the statement (its removal waits for the
// connection, which a running statement holds).

#include <QDeadlineTimer>
#include <QThread>
#include <sqlite3.h>

#include <atomic>

class StatementRunning {
public:
    explicit StatementRunning(sqlite3* db) : db_(db) { sqlite3_progress_handler(db_, 100, &seen, this); }
    ~StatementRunning() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    StatementRunning(const StatementRunning&) = delete;
    StatementRunning& operator=(const StatementRunning&) = delete;

    // Waits until a statement has been seen running: false only when none was within two minutes,
    // a bound that only ends a hung test.
    bool waitUntilSeen() const {
        const QDeadlineTimer limit(120000);
        while (!running_.load() && !limit.hasExpired()) QThread::msleep(1);
        return running_.load();
    }

private:
    static int seen(void* self) {
        static_cast<StatementRunning*>(self)->running_.store(true);
        return 0;  // the statement goes on
    }

    sqlite3* db_;
    std::atomic<bool> running_{false};
};
