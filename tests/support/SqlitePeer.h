#pragma once
// Another program with a SQLite database open, in a process of its own (tests/peer/SqlitePeer.cpp):
// its locks are another process's, as those of a user's other SQLite tool or of another copy of
// this program are; or a program that is not SQLite and locks the file itself (Locker). Statements
// go to it a line at a time; each answer is awaited.
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

class SqlitePeer {
public:
    enum class Kind { Plain, AnotherCopy, Locker };
    // How long the peer is waited for at most (to start, to answer, to end): only a hung test
    // waits that long.
    static constexpr int kLongestWaitMs = 120000;

    SqlitePeer(Kind kind, const QString& file) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString mode = kind == Kind::Plain         ? QStringLiteral("plain")
                             : kind == Kind::AnotherCopy ? QStringLiteral("ostrel")
                                                         : QStringLiteral("locker");
        process_.start(QStringLiteral(OSTREL_SQLITE_PEER), {mode, file});
        ready_ = process_.waitForStarted(kLongestWaitMs) && readLine() == "ready";
        if (!ready_) ADD_FAILURE() << "the peer did not open " << file.toStdString();
    }
    ~SqlitePeer() { quit(); }
    SqlitePeer(const SqlitePeer&) = delete;
    SqlitePeer& operator=(const SqlitePeer&) = delete;

    // Runs one statement; its answer: "ok" and the rows' first column joined by "|", or "error"
    // and SQLite's words.
    QString run(const QString& sql) {
        send(sql);
        return answer();
    }
    // Sends a line without waiting for its answer, which answer() then reads: the peer goes on by
    // itself meanwhile (with "save" or "write-when-locked", see tests/peer/SqlitePeer.cpp).
    void send(const QString& line) {
        if (!ready_) return;
        process_.write((line + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(kLongestWaitMs);  // on its way now, not when an answer is next awaited
    }
    // The answer to the oldest line sent and not yet answered.
    QString answer() { return ready_ ? readLine() : QStringLiteral("error no peer"); }

    ::testing::AssertionResult ok(const QString& sql) {
        const QString said = run(sql);
        if (said.startsWith(QLatin1String("ok"))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << sql.toStdString() << ": " << said.toStdString();
    }
    // Ends the process, its connection closed as a program's is when it quits.
    void quit() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(kLongestWaitMs)) process_.kill();
        process_.waitForFinished(kLongestWaitMs);
    }

    // Ends the process at once, as a crash or a kill does: whatever it was writing stays as it was.
    void kill() {
        process_.kill();
        process_.waitForFinished(kLongestWaitMs);
    }

private:
    QString readLine() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(kLongestWaitMs)) return QStringLiteral("error no answer");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
    bool ready_ = false;
};
