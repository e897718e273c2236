// Loads data files through the engine's real road for one file and prints, per file: table,
// columns, rows inserted, seconds and peak resident memory.
//
//   load_bench [FILE...] [--rows N] [--vs-sqlite3] [--dump]
//
// With no file it writes a CSV of N rows (default 1,000,000) x 8 columns with a header line to a
// temporary folder. --vs-sqlite3 also times the sqlite3 shell's .import of the same file into
// :memory: and prints the ratio ours / sqlite3. --dump prints each loaded table as TSV.

#include "engine/LoadQueue.h"
#include "engine/ModuleState.h"
#include "engine/SqlNames.h"
#include "support/ScriptHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

long peakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void resetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

QString generateCsv(const QString& folder, long rows) {
    const QString path = folder + "/bench_1m.csv";
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f) return {};
    static const char* names[] = {"Anna", "Bjorn", "Chen", "Dmitri", "Elif", "Farah", "Goran", "Hana"};
    static const char* cities[] = {"Oslo", "Lima", "Porto", "Quito", "Hanoi", "Dakar", "Perth", "Turin"};
    static const char* notes[] = {"ok", "late delivery", "paid in cash", "returned", "gift", "n/a"};
    std::mt19937 rng(42);
    std::fputs("id,name,city,amount,qty,code,flag,note\n", f);
    for (long i = 1; i <= rows; ++i) {
        const unsigned r = rng();
        std::fprintf(f, "%ld,%s %c.,%s,%u.%02u,%u,C%05u,%s,%s\n", i, names[r % 8], 'A' + static_cast<char>(r % 26),
                     cities[(r >> 3) % 8], (r >> 5) % 10000, (r >> 7) % 100, (r >> 11) % 50, (r >> 13) % 100000,
                     (r >> 17) & 1 ? "Y" : "N", notes[(r >> 19) % 6]);
    }
    std::fclose(f);
    return path;
}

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
        files << generateCsv(tmp.path(), rows);
    }

    ScriptHost host;
    Engine::setHost(&host);
    for (const QString& file : files) {
        Engine::ResetModuleState();
        ModuleFileProcess::ReadSQLReservedWords();
        ModuleLoadData::CreateDbObject();
        ModuleFileProcess::ProjectFolderParent = ModuleFileProcess::ProjectFolderSelected = tmp.path();
        host.messages.clear();
        QString table;
        int columns = 0;
        host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
            ScriptHost::acceptAsProposed(kind, r);
            table = r.TableNameChosen;
            columns = static_cast<int>(r.HeadersInclude.count(true));
            return false;
        };
        resetPeakRss();
        QElapsedTimer t;
        t.start();
        ModuleFileProcess::DataFilesFromDrop({file});
        const double seconds = t.elapsed() / 1000.0;
        qint64 inserted = -1;
        if (auto rs = ModuleLoadData::MyDataBase->select("SELECT count(*) FROM \"" + table + "\""); rs && rs->recordCount())
            inserted = rs->value(0, 0).toLongLong();
        std::printf("file: %s\ntable: %s\ncolumns: %d\nrows inserted: %lld\nseconds: %.3f\npeak memory: %.1f MB\n",
                    qPrintable(QFileInfo(file).fileName()), qPrintable(table), columns,
                    static_cast<long long>(inserted), seconds, peakRssKb() / 1024.0);
        for (const QString& m : host.messages) std::printf("message: %s\n", qPrintable(m));
        if (vsSqlite) {
            const double theirs = timeSqlite3Import(file);
            std::printf("sqlite3 .import seconds: %.3f\nratio ours/sqlite3: %.2f\n", theirs,
                        theirs > 0 ? seconds / theirs : 0.0);
        }
        if (dump && inserted >= 0) {
            auto rs = ModuleLoadData::MyDataBase->select("SELECT * FROM \"" + table + "\"");
            std::printf("%s\n", qPrintable(rs->columnNames().join('\t')));
            for (qint64 r = 0; r < rs->recordCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rs->fieldCount(); ++c) cells << rs->value(r, c);
                std::printf("%s\n", qPrintable(cells.join('\t')));
            }
        }
        std::fflush(stdout);
    }
    Engine::setHost(nullptr);
    return 0;
}
