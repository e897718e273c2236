#pragma once
// The worker thread that runs one select away from the user interface, and its mailbox.
//
// Hand-over: each run gets a mailbox of its own, filled with the query text and the database
// before the thread starts. The worker stores the whole outcome of the select (column names, rows
// as text, error flag, code and message) in the mailbox and only then sets the completion flag
// with release order; the user interface reads the outcome only after it has seen the flag with
// acquire order. The worker touches nothing else.

#include "engine/SQLiteDatabase.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

namespace ModuleQueryProcess {

// One threaded run: what the worker gets and what it hands back.
struct QueryMailbox {
    // The query the worker runs, constants already substituted.
    QString QueryProcessQuery;
    // The database it runs on, taken when the run starts, so that Load Database cannot pull it
    // away from under the worker.
    std::shared_ptr<SQLiteDatabase> database;
    // The whole outcome of the worker's select.
    SelectOutcome QueryProcessReturnRecords;
    // True once the worker has stored QueryProcessReturnRecords.
    std::atomic<bool> QueryProcessCompleted{false};
};

// The select of one query on a database, as both run paths take it. A missing database answers
// like one that was never connected.
SelectOutcome RunSelect(SQLiteDatabase* db, const QString& query);

}  // namespace ModuleQueryProcess

class ThreadQueryProcess : public QThread {
    Q_OBJECT
public:
    explicit ThreadQueryProcess(QObject* parent = nullptr) : QThread(parent) {}
    ~ThreadQueryProcess() override;

    // Starts a run of the query on the database. Waits first for a worker that has finished its
    // run but not yet returned from it; a run in flight must have ended.
    void startRun(std::shared_ptr<SQLiteDatabase> database, const QString& query);
    // True once the current run's outcome is complete.
    bool completed() const;
    // The current run's outcome; only after completed() said true, or once the worker has ended.
    const SelectOutcome& outcome() const;
    // The query of the current run, as the worker got it.
    QString QueryProcessQuery() const { return mailbox_ ? mailbox_->QueryProcessQuery : QString(); }
    // The database of the current run (for interrupting it).
    std::shared_ptr<SQLiteDatabase> database() const;
    // Interrupts the run in flight, again and again until the worker has ended, then waits.
    void interruptAndWait();

protected:
    void run() override;

private:
    // Orders the ended worker's writes to the mailbox before this thread's next use of it.
    void takeBackMailbox() const;

    std::shared_ptr<ModuleQueryProcess::QueryMailbox> mailbox_;
};
