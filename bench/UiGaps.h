#pragma once
// The longest time the user-interface thread went without running its event loop, and waits that
// keep that loop running: for the benchmarks that drive the real main window.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace Bench {

// The longest time between two ticks of a 10 ms timer on the user-interface thread.
class GapMonitor : public QObject {
public:
    GapMonitor() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            phaseLongest_ = std::max(phaseLongest_, now - last_);
            last_ = now;
        });
    }
    void begin(const char* phase) {
        phase_ = phase;
        phaseLongest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void end() {
        timer_.stop();
        // The time since the last tick counts as well.
        phaseLongest_ = std::max(phaseLongest_, clock_.nsecsElapsed() - last_);
        longest_ = std::max(longest_, phaseLongest_);
        std::fprintf(stderr, "  longest gap in %s: %.1f ms\n", phase_, phaseLongest_ / 1e6);
    }
    double longestMs() const { return longest_ / 1e6; }
    // The longest gap of the last phase that ended.
    double phaseLongestMs() const { return phaseLongest_ / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 phaseLongest_ = 0;
    qint64 longest_ = 0;
    const char* phase_ = "";
};

// Runs the event loop until the condition holds (checked every 2 ms) or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3600 * 1000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs) loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// Runs the event loop for `ms` milliseconds.
inline void pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; });
}

}  // namespace Bench
