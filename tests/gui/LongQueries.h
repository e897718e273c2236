#pragma once
// Queries of megabytes as other programs write them (a script of many short lines, an INSERT of
// many rows on one line), and a watchdog that turns a window that never comes back into a failure.

#include <QLocale>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace longqueries {

// About `units` UTF-16 units of SQL in lines of 80 characters ("\n" ends each, the last too):
// keywords, qualified names "t.a" and "t.b" and a literal on every line.
inline QString queryInLines(qsizetype units) {
    QString text;
    text.reserve(units + 80);
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("SELECT t.a, t.b FROM t WHERE x = 'v%1' AND y IN (1, 2)").arg(i).leftJustified(79) +
                QLatin1Char('\n');
    return text;
}

// A generated INSERT of about `units` UTF-16 units on one line, with no line end.
inline QString queryOnOneLine(qsizetype units) {
    QString text = QStringLiteral("INSERT INTO t (a, b) VALUES ");
    text.reserve(units + 40);
    for (int i = 0; text.size() < units; ++i) text += QStringLiteral("(%1, 'v'),").arg(i);
    text.chop(1);
    return text;
}

// A count as the program's messages show it: "5,242,880".
inline QString grouped(qsizetype n) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return numbers.toString(static_cast<qint64>(n));
}

// Ends the test program when its scope has not been left after `seconds`, far beyond any normal
// time: a window's thread that never comes back cannot fail the test from inside.
class HangWatchdog {
public:
    explicit HangWatchdog(const char* what, int seconds = 180)
        : thread_([this, what, seconds] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return left_; })) {
                  std::fprintf(stderr, "%s: the window's thread did not come back within %d s\n", what, seconds);
                  std::_Exit(3);
              }
          }) {}
    ~HangWatchdog() {
        {
            std::lock_guard lock(mutex_);
            left_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool left_ = false;
    std::thread thread_;
};

}  // namespace longqueries
