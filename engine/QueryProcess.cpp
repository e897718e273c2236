#include "engine/QueryProcess.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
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

namespace {
// How often the owner's thread looks whether the worker has ended: often enough that the outcome
// shows without a noticeable wait, rarely enough to cost nothing.
constexpr int kPollMs = 10;
}  // namespace

ThreadQueryProcess::ThreadQueryProcess(QObject* parent) : QObject(parent), poll_(new QTimer(this)) {
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &ThreadQueryProcess::pollEnd);
}

ThreadQueryProcess::~ThreadQueryProcess() { interruptAndWait(); }

void ThreadQueryProcess::startRun(std::shared_ptr<SQLiteDatabase> database, const QString& query) {
    wait();  // a worker that has set its flag may still be returning from its run
    auto mailbox = std::make_shared<ModuleQueryProcess::QueryMailbox>();
    // The worker gets a text of its own, so no buffer is shared between the two threads.
    mailbox->QueryProcessQuery = QString(query.constData(), query.size());
    mailbox->database = std::move(database);
    mailbox_ = mailbox;
    // The worker holds its own reference to the mailbox and touches nothing else.
    worker_ = std::thread([box = std::move(mailbox)] {
        box->QueryProcessReturnRecords = ModuleQueryProcess::RunSelect(box->database.get(), box->QueryProcessQuery);
        box->QueryProcessCompleted.store(true, std::memory_order_release);
    });
    poll_->start();
}

bool ThreadQueryProcess::completed() const {
    return mailbox_ && mailbox_->QueryProcessCompleted.load(std::memory_order_acquire);
}

const SelectOutcome& ThreadQueryProcess::outcome() const { return mailbox_->QueryProcessReturnRecords; }

std::shared_ptr<SQLiteDatabase> ThreadQueryProcess::database() const {
    return mailbox_ ? mailbox_->database : nullptr;
}

bool ThreadQueryProcess::wait(QDeadlineTimer deadline) {
    if (!worker_.joinable()) return true;
    // The flag is the worker's last act: once it is set the thread only returns, so the join
    // that follows is short.
    while (!completed()) {
        if (deadline.hasExpired()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker_.join();
    return true;
}

void ThreadQueryProcess::interruptAndWait() {
    if (worker_.joinable()) {
        const std::shared_ptr<SQLiteDatabase> db = database();
        // An interrupt reaches only a statement that is already running, so it is repeated until
        // the worker has ended.
        do {
            if (db) db->interrupt();
        } while (!wait(QDeadlineTimer(50)));
    }
    poll_->stop();
}

void ThreadQueryProcess::pollEnd() {
    if (worker_.joinable() && !completed()) return;
    wait();
    poll_->stop();
    emit finished();
}
