// Loads data files through the engine's real road for one file and prints, per file: table,
// columns, rows inserted, lines skipped for a wrong number of fields, seconds, resident memory
// before, at the peak of and after the load, what the load added at its peak and kept after it
// each as a multiple of the file's size, and every message the load showed.
//
//   load_bench [FILE...] [--rows N] [--vs-sqlite3] [--dump] [--gaps] [--same-database]
//
// With no file it writes a CSV of N rows (default 1,000,000) x 8 columns with a header line to a
// temporary folder. --vs-sqlite3 also times the sqlite3 shell's .import of the same file into
// :memory: and prints the ratio ours / sqlite3. --dump prints each loaded table as Tab-separated
// text, one row a line, with backslash, Tab, line feed and carriage return inside a cell written
// as \\, \t, \n and \r. --gaps lets the engine's yields process events (user input excluded), as
// the main window's do, runs a 10 ms timer during each load and prints the longest time between
// two of its ticks: the longest the user interface would have waited for the load. Each file goes
// into a fresh working database, made (and the last one closed) before its figures are taken;
// with --same-database all go into one, so a file named twice replaces its own table.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

double timeSqlite3Import(const QString& file) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:")});
    if (!p.waitForStarted()) return -1;
    const QByteArray script = ".mode csv\n.import '" + file.toUtf8() + "' t\nSELECT count(*) FROM t;\n.quit\n";
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

// The longest time between two ticks of a 10 ms timer on this thread, from start() to stop().
class GapMeter {
public:
    GapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        timer_.start(10);
    }
    qint64 stop() {
        tick();
        timer_.stop();
        return longest_;
    }

private:
    void tick() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Bench::BenchHost host;
    Session session(&host);
    host.session = &session;
    QStandardPaths::setTestModeEnabled(true);
    QStringList files;
    long rows = 1000000;
    bool vsSqlite = false;
    bool dump = false;
    bool gaps = false;
    bool sameDatabase = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--vs-sqlite3") vsSqlite = true;
        else if (args[i] == "--dump") dump = true;
        else if (args[i] == "--gaps") gaps = true;
        else if (args[i] == "--same-database") sameDatabase = true;
        else if (args[i] == "--rows" && i + 1 < args.size()) rows = args[++i].toLong();
        else files << args[i];
    }
    QTemporaryDir tmp;
    if (files.isEmpty()) {
        std::printf("generating %ld rows...\n", rows);
        files << Bench::generateCsv(tmp.path(), rows);
    }

    GapMeter gapMeter;
    if (gaps) host.onYield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };

    for (qsizetype n = 0; n < files.size(); ++n) {
        const QString& file = files[n];
        if (!sameDatabase || n == 0) {
            Bench::freshDatabase(session, tmp.path());
            Bench::returnFreedMemory();
        }
        const double fileMb = QFileInfo(file).size() / (1024.0 * 1024.0);
        const double beforeMb = Bench::procStatusKb("VmRSS") / 1024.0;
        Bench::resetPeakRss();
        QElapsedTimer t;
        if (gaps) gapMeter.start();
        t.start();
        const Bench::Loaded loaded = Bench::loadThroughEngine(session, host, file, tmp.path(), false);
        const double seconds = t.elapsed() / 1000.0;
        const qint64 longestGap = gaps ? gapMeter.stop() : 0;
        const double peakMb = Bench::peakRssKb() / 1024.0;
        const double afterMb = Bench::procStatusKb("VmRSS") / 1024.0;
        const QString& table = loaded.table;
        const int columns = loaded.columns;
        qint64 inserted = -1;
        if (!table.isEmpty())
            if (auto rs = session.MyDataBase->select("SELECT count(*) FROM " + SQLiteDatabase::quoteName(table));
                rs && rs->recordCount())
                inserted = rs->value(0, 0).toLongLong();
        std::printf("file: %s\ntable: %s\ncolumns: %d\nrows inserted: %lld\nlines skipped: %lld\nseconds: %.3f\n"
                    "file size: %.1f MB\nmemory before load: %.1f MB\npeak memory: %.1f MB\nmemory after load: %.1f MB\n"
                    "peak memory / file size: %.2f\nmemory after load / file size: %.2f\n",
                    qUtf8Printable(QFileInfo(file).fileName()), qUtf8Printable(table), columns, static_cast<long long>(inserted),
                    static_cast<long long>(loaded.linesSkipped), seconds, fileMb, beforeMb, peakMb, afterMb,
                    fileMb > 0 ? (peakMb - beforeMb) / fileMb : 0.0, fileMb > 0 ? (afterMb - beforeMb) / fileMb : 0.0);
        if (gaps) std::printf("longest user-interface gap ms: %lld\n", static_cast<long long>(longestGap));
        for (const QString& m : loaded.messages) std::printf("message: %s\n", qUtf8Printable(Bench::dumpCell(m)));
        if (vsSqlite) {
            const double theirs = timeSqlite3Import(file);
            std::printf("sqlite3 .import seconds: %.3f\nratio ours/sqlite3: %.2f\n", theirs,
                        theirs > 0 ? seconds / theirs : 0.0);
        }
        if (dump && inserted >= 0) {
            auto rs = session.MyDataBase->select("SELECT * FROM " + SQLiteDatabase::quoteName(table));
            QStringList names;
            for (const QString& name : rs->columnNames()) names << Bench::dumpCell(name);
            std::printf("%s\n", qUtf8Printable(names.join('\t')));
            for (qint64 r = 0; r < rs->recordCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rs->fieldCount(); ++c) cells << Bench::dumpCell(rs->value(r, c));
                std::printf("%s\n", qUtf8Printable(cells.join('\t')));
            }
        }
        std::fflush(stdout);
    }
    return 0;
}
