#pragma once
// Watches the statements of SQLite connections: counts those whose text holds a given part by the
// thread they ran on (the window's, or one beside it), and, while armed, holds every statement
// that runs beside the window's thread at SQLite's progress callback until the test lets it go, so
// that the window's thread turns in the wait of the command that ran it; or, from holdAt(), holds
// only a statement whose text holds another part, at its start. A statement on the window's
// thread is never held (the test lets go from the window's own event loop).
//
// Connections are watched from attach() on, or, from watchNewConnections() to
// stopWatchingNewConnections(), every connection the process opens (the scratch connections of a
// load's checks too). A connection watched from attachAtStarts() on is watched only where each
// statement starts (counts and holdAt(), never arm()), and SQLite runs its statements at full
// speed. The state the callbacks use lives for the whole run: a connection that outlives the
// watch (the window's working database) calls into an idle state.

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
        s.holdPart.clear();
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
    static void attachAtStarts(sqlite3* db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &BesideWatch::traced, nullptr); }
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
    // From now on, a statement beside the window's thread whose text holds `part` waits at its start
    // until release(); the others run on.
    void holdAt(std::string part) {
        std::lock_guard lock(state().mutex);
        state().holdPart = std::move(part);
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
        std::string holdPart;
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
        const bool windowThread = onTheWindowThread();
        std::unique_lock lock(s.mutex);
        if (!s.active || !sql) return 0;
        if (std::strstr(sql, s.part.c_str()) != nullptr) ++(windowThread ? s.onWindowThread : s.beside);
        if (!windowThread && !s.holdPart.empty() && !s.released && std::strstr(sql, s.holdPart.c_str()) != nullptr)
            hold(s, lock);
        return 0;
    }
    static int progress(void*) {
        if (onTheWindowThread()) return 0;
        State& s = state();
        std::unique_lock lock(s.mutex);
        if (s.active && s.armed && !s.released) hold(s, lock);
        return 0;
    }
    static void hold(State& s, std::unique_lock<std::mutex>& lock) {
        s.holding = true;
        // Let go in the end, for good, even when the window's thread never comes back to do it:
        // far beyond any turn of a loaded machine, this only ends a hung test.
        s.letGo.wait_for(lock, std::chrono::seconds(120), [&s] { return s.released; });
        s.released = true;
        s.holding = false;
    }

    bool autoExtension_ = false;
};
