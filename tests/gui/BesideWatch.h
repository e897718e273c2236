#pragma once
// Watches the statements of SQLite connections: counts those whose text holds a given part by the
// thread they ran on (the window's, or one beside it), and, while armed, holds every statement
// that runs beside the window's thread at SQLite's progress callback until the test lets it go, so
// that the window's thread turns in the wait of the command that ran it. A statement on the
// window's thread is never held (the test lets go from the window's own event loop).
//
// Connections are watched from attach() on, or, from watchNewConnections() to
// stopWatchingNewConnections(), every connection the process opens (the scratch connections of a
// load's checks too). The state the callbacks use lives for the whole run: a
// connection that outlives the watch (the window's working database) calls into an idle state.

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <string>

class BesideWatch {
public:
    // Counts the statements whose text holds `part` (by default, the read of a table's columns:
    // the names lists and the overview read every table's columns so).
    explicit BesideWatch(std::string part = "pragma_table_info") {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.part = std::move(part);
        s.active = true;
        s.armed = false;
        s.released = false;
        s.holding = false;
        s.onWindowThread = 0;
        s.beside = 0;
    }
    ~BesideWatch() {
        release();
        stopWatchingNewConnections();
        std::lock_guard lock(state().mutex);
        state().active = false;
    }
    BesideWatch(const BesideWatch&) = delete;
    BesideWatch& operator=(const BesideWatch&) = delete;

    static void attach(sqlite3* db) {
        sqlite3_progress_handler(db, 1, &BesideWatch::progress, nullptr);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &BesideWatch::traced, nullptr);
    }
    void watchNewConnections() {
        autoExtension_ = true;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&BesideWatch::opened));
    }
    void stopWatchingNewConnections() {
        if (autoExtension_) sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&BesideWatch::opened));
        autoExtension_ = false;
    }

    // From now on, statements beside the window's thread wait until release().
    void arm() {
        std::lock_guard lock(state().mutex);
        state().armed = true;
    }
    // A statement waits now.
    bool holding() const { return state().holding.load(); }
    void release() {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.released = true;
        s.letGo.notify_all();
    }

    // The statements holding the part that ran on the window's thread, and beside it.
    int onWindowThread() const { return state().onWindowThread.load(); }
    int beside() const { return state().beside.load(); }
    void resetCounts() {
        state().onWindowThread = 0;
        state().beside = 0;
    }
    // From now on counts the statements whose text holds `part` instead, from zero.
    void count(std::string part) {
        {
            std::lock_guard lock(state().mutex);
            state().part = std::move(part);
        }
        resetCounts();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable letGo;
        std::string part;
        bool active = false;
        bool armed = false;
        bool released = false;
        std::atomic<bool> holding{false};
        std::atomic<int> onWindowThread{0};
        std::atomic<int> beside{0};
    };
    static State& state() {
        static State* s = new State;  // never freed: connections may call in at any time
        return *s;
    }
    static bool onTheWindowThread() {
        return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    static int opened(sqlite3* db, const char**, const void*) {
        attach(db);
        return SQLITE_OK;
    }
    static int traced(unsigned, void*, void* statement, void*) {
        State& s = state();
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        bool counted = false;
        {
            std::lock_guard lock(s.mutex);
            counted = s.active && sql && std::strstr(sql, s.part.c_str()) != nullptr;
        }
        if (counted) ++(onTheWindowThread() ? s.onWindowThread : s.beside);
        return 0;
    }
    static int progress(void*) {
        if (onTheWindowThread()) return 0;
        State& s = state();
        std::unique_lock lock(s.mutex);
        if (s.active && s.armed && !s.released) {
            s.holding = true;
            // Let go in the end even when the window's thread never comes back to do it.
            s.letGo.wait_for(lock, std::chrono::seconds(30), [&s] { return s.released; });
            s.holding = false;
        }
        return 0;
    }

    bool autoExtension_ = false;
};
