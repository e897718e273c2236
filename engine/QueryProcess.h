#pragma once
// The worker that runs one select away from the user interface, and its mailbox.
//
// Hand-over: each run gets a mailbox of its own, filled with the query text and the database
// before the worker starts. The worker stores the whole outcome of the select (column names, rows
// as text, error flag, code and message) in the mailbox and only then sets the completion flag
// with release order; the user interface reads the outcome only after it has seen the flag with
// acquire order. The worker touches nothing else.

#include "engine/SQLiteDatabase.h"

#include <QString>
#include <QDeadlineTimer>
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

class QTimer;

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

// The worker of the threaded run. The select runs on a thread of its own; the object itself
// lives on the thread that made it (the user interface's): it notices the worker's end by a short
// poll of the completion flag, joins the worker, and then says so with finished(). Nothing of Qt
// crosses between the two threads: the hand-over is the mailbox, the atomic flag and the join.
class ThreadQueryProcess : public QObject {
    Q_OBJECT
public:
    explicit ThreadQueryProcess(QObject* parent = nullptr);
    ~ThreadQueryProcess() override;

    // Starts a run of the query on the database. A run in flight must have ended; a worker that
    // has ended but was not yet joined is joined first.
    void startRun(std::shared_ptr<SQLiteDatabase> database, const QString& query);
    // True once the current run's outcome is complete.
    bool completed() const;
    // The current run's outcome; only after completed() said true, or once the worker has ended.
    const SelectOutcome& outcome() const;
    // The query of the current run, as the worker got it.
    QString QueryProcessQuery() const { return mailbox_ ? mailbox_->QueryProcessQuery : QString(); }
    // The database of the current run (for interrupting it).
    std::shared_ptr<SQLiteDatabase> database() const;
    // Interrupts the run in flight, again and again until the worker has ended, then joins it.
    void interruptAndWait();

    // From startRun() until the worker has ended and was joined.
    bool isRunning() const { return worker_.joinable(); }
    // A run was started and its worker has ended and was joined.
    bool isFinished() const { return mailbox_ && !worker_.joinable(); }
    // Waits until the worker has ended (at most until the deadline) and joins it; true when no
    // worker is left running.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

signals:
    // The worker of the current run has ended; sent on the thread that owns this object.
    void finished();

private:
    void pollEnd();

    std::thread worker_;
    QTimer* poll_;
    std::shared_ptr<ModuleQueryProcess::QueryMailbox> mailbox_;
};
