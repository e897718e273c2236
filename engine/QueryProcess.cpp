#include "engine/QueryProcess.h"

#include <QDeadlineTimer>
#include <sqlite3.h>

namespace ModuleQueryProcess {

SelectOutcome RunSelect(SQLiteDatabase* db, const QString& query) {
    if (db) return db->selectOutcome(query);
    SelectOutcome out;
    out.error = true;
    out.errorCode = SQLITE_MISUSE;
    out.errorMessage = QStringLiteral("database is not connected");
    return out;
}

}  // namespace ModuleQueryProcess

ThreadQueryProcess::~ThreadQueryProcess() { interruptAndWait(); }

void ThreadQueryProcess::takeBackMailbox() const {
    // The worker's last touch of its mailbox is the release of the completion flag, and once the
    // thread has ended the flag is set: reading it with acquire order puts everything the worker
    // wrote before what this thread does next with the mailbox (read, replace or destroy it),
    // in the program's own terms rather than through how QThread::wait() orders memory.
    if (mailbox_) (void)mailbox_->QueryProcessCompleted.load(std::memory_order_acquire);
}

void ThreadQueryProcess::startRun(std::shared_ptr<SQLiteDatabase> database, const QString& query) {
    wait();  // a worker that has set its flag may still be returning from its run
    takeBackMailbox();
    auto mailbox = std::make_shared<ModuleQueryProcess::QueryMailbox>();
    // The worker gets a text of its own, so no buffer is shared between the two threads.
    mailbox->QueryProcessQuery = QString(query.constData(), query.size());
    mailbox->database = std::move(database);
    mailbox_ = std::move(mailbox);
    start();
}

bool ThreadQueryProcess::completed() const {
    return mailbox_ && mailbox_->QueryProcessCompleted.load(std::memory_order_acquire);
}

const SelectOutcome& ThreadQueryProcess::outcome() const {
    takeBackMailbox();
    return mailbox_->QueryProcessReturnRecords;
}

std::shared_ptr<SQLiteDatabase> ThreadQueryProcess::database() const {
    return mailbox_ ? mailbox_->database : nullptr;
}

void ThreadQueryProcess::interruptAndWait() {
    if (isRunning()) {
        const std::shared_ptr<SQLiteDatabase> db = database();
        // An interrupt reaches only a statement that is already running, so it is repeated until
        // the worker has ended.
        do {
            if (db) db->interrupt();
        } while (!wait(QDeadlineTimer(50)));
    }
    takeBackMailbox();
}

void ThreadQueryProcess::run() {
    // The mailbox was set before start() and is not replaced while the thread runs.
    ModuleQueryProcess::QueryMailbox& box = *mailbox_;
    box.QueryProcessReturnRecords = ModuleQueryProcess::RunSelect(box.database.get(), box.QueryProcessQuery);
    box.QueryProcessCompleted.store(true, std::memory_order_release);
}
