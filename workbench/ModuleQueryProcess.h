#pragma once
// The query mailbox and the worker thread that runs one select away from the user interface.
//
// Hand-over: the Run Query handler stores the query text and clears the completion flag before it
// starts the thread; the worker stores the whole outcome of the select (column names, rows as
// text, error flag, code and message) and only then sets the flag with release order; the user
// interface reads the outcome only after it has seen the flag with acquire order.

#include "engine/SQLiteDatabase.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

namespace ModuleQueryProcess {
// The query the worker runs, constants already substituted.
inline QString QueryProcessQuery;
// The whole outcome of the worker's select.
inline SelectOutcome QueryProcessReturnRecords;
// True once the worker has stored QueryProcessReturnRecords.
inline std::atomic<bool> QueryProcessCompleted{false};
}  // namespace ModuleQueryProcess

// The worker thread of the threaded query run. It touches no control.
class ThreadQueryProcess : public QThread {
    Q_OBJECT
public:
    explicit ThreadQueryProcess(QObject* parent = nullptr) : QThread(parent) {}

    // The database the next run selects on, taken by the user-interface thread before start() so
    // that the worker never reads the global while Load Database could replace it.
    void setDatabase(std::shared_ptr<SQLiteDatabase> db) { database_ = std::move(db); }
    const std::shared_ptr<SQLiteDatabase>& database() const { return database_; }

protected:
    void run() override;

private:
    std::shared_ptr<SQLiteDatabase> database_;
};

namespace ModuleQueryProcess {
// The select of one query on a database, as both run paths take it. A missing database answers
// like one that was never connected.
SelectOutcome RunSelect(SQLiteDatabase* db, const QString& query);
}  // namespace ModuleQueryProcess
