// Loads data files through the engine's real road for one file and prints, per file: table,
// columns, rows inserted, lines skipped for a wrong number of fields, seconds and peak resident
// memory, and every message the load showed.
//
//   load_bench [FILE...] [--rows N] [--vs-sqlite3] [--dump]
//
// With no file it writes a CSV of N rows (default 1,000,000) x 8 columns with a header line to a
// temporary folder. --vs-sqlite3 also times the sqlite3 shell's .import of the same file into
// :memory: and prints the ratio ours / sqlite3. --dump prints each loaded table as Tab-separated
// text, one row a line, with backslash, Tab, line feed and carriage return inside a cell written
// as \\, \t, \n and \r.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--vs-sqlite3") vsSqlite = true;
        else if (args[i] == "--dump") dump = true;
        else if (args[i] == "--rows" && i + 1 < args.size()) rows = args[++i].toLong();
        else files << args[i];
    }
    QTemporaryDir tmp;
    if (files.isEmpty()) {
        std::printf("generating %ld rows...\n", rows);
        files << Bench::generateCsv(tmp.path(), rows);
    }

    for (const QString& file : files) {
        Bench::resetPeakRss();
        QElapsedTimer t;
        t.start();
        const Bench::Loaded loaded = Bench::loadThroughEngine(session, host, file, tmp.path());
        const double seconds = t.elapsed() / 1000.0;
        const QString& table = loaded.table;
        const int columns = loaded.columns;
        qint64 inserted = -1;
        if (!table.isEmpty())
            if (auto rs = session.MyDataBase->select("SELECT count(*) FROM " + SQLiteDatabase::quoteName(table));
                rs && rs->recordCount())
                inserted = rs->value(0, 0).toLongLong();
        std::printf("file: %s\ntable: %s\ncolumns: %d\nrows inserted: %lld\nlines skipped: %lld\nseconds: %.3f\n"
                    "peak memory: %.1f MB\n",
                    qUtf8Printable(QFileInfo(file).fileName()), qUtf8Printable(table), columns, static_cast<long long>(inserted),
                    static_cast<long long>(loaded.linesSkipped), seconds, Bench::peakRssKb() / 1024.0);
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
