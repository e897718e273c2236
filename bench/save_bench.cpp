// Drives the real main window offscreen and saves its working database of many rows to a file,
// as Save Database does once its file is chosen: first to a new file, then onto that file again
// (the road that looks at the old file and takes it before the copy replaces it), then onto a file
// beside which a writer left a large write-ahead log (settled before the file is replaced).
// Measures each save's time and the longest time the user-interface thread went without running
// its event loop.
//
//   save_bench [--rows N] [--log-mb M]
//
//   --rows N    rows of the table saved (default 10,000,000): three text columns, about 30 bytes a row
//   --log-mb M  megabytes of the left log (default 130)
//
// Prints one figure a line; progress goes to stderr.

#include "BenchSupport.h"
#include "WindowBench.h"

#include "engine/DatabaseFiles.h"
#include "engine/Projects.h"
#include "engine/SqlNames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Makes `path` a database whose writer ended without a checkpoint: a write-ahead log of about
// `megabytes` lies beside it. The files are copied while the writer still has them open.
bool leaveALargeLog(const QString& folder, const QString& path, qint64 megabytes) {
    const QString source = QDir(folder).filePath(QStringLiteral("writer.sqlite"));
    sqlite3* db = nullptr;
    bool made = sqlite3_open(source.toUtf8().constData(), &db) == SQLITE_OK;
    const QByteArray fill = QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE left "
                                           "AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                           "i < %1) SELECT i, randomblob(1000) AS b FROM n")
                                .arg(megabytes * 1000)
                                .toUtf8();
    made = made && sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& end : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(path + end);
        made = made && QFile::copy(source + end, path + end);
    }
    sqlite3_close(db);
    for (const QString& end : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(source + end);
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    Bench::WindowApp app(argc, argv);
    qint64 rows = 10'000'000;
    qint64 logMegabytes = 130;
    if (!Bench::Options("save_bench [--rows N] [--log-mb M]")
             .number("--rows", rows, qint64{1})
             .number("--log-mb", logMegabytes, qint64{1})
             .parse(app.arguments().mid(1)))
        return 2;

    Bench::BenchWindow bench;
    Session& session = bench.session();
    session.MyDataBase->connect();

    std::fprintf(stderr, "  filling %lld rows\n", static_cast<long long>(rows));
    const DbStatus filled = session.MyDataBase->execute(
        QStringLiteral("CREATE TABLE sales AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "%1) SELECT CAST(i AS TEXT) AS id, 'customer ' || (i % 1000) AS name, "
                       "CAST(i % 977 AS TEXT) || '.50' AS amount FROM n")
            .arg(rows));
    if (!filled.ok()) {
        std::fprintf(stderr, "could not fill the table: %s\n", qPrintable(filled.errorMessage));
        return 1;
    }

    // The message box a save ends with is answered as soon as it shows; the save's time ends there.
    QElapsedTimer clock;
    qint64 answeredAt = -1;
    Bench::ModalAnswers answers;
    answers.otherwise = [&](QWidget* w) {
        if (answeredAt < 0) answeredAt = clock.elapsed();
        if (auto* box = qobject_cast<QMessageBox*>(w))
            std::fprintf(stderr, "  the save says: %s\n", qPrintable(box->text()));
        Bench::ModalAnswers::dismiss(w);
    };

    Bench::GapMonitor gaps;
    const QString path = QDir(bench.folder()).filePath(QStringLiteral("MyDatabase.sqlite"));
    const QString leftLog = QDir(bench.folder()).filePath(QStringLiteral("LeftLog.sqlite"));
    const char* phases[] = {"save to a new file", "save onto that file", "save onto a file with a large left log"};
    double seconds[3] = {0, 0, 0};
    double logGapMs = 0;
    for (int phase = 0; phase < 3; ++phase) {
        if (phase == 2) {
            std::fprintf(stderr, "  leaving a log of %lld MB\n", static_cast<long long>(logMegabytes));
            if (!leaveALargeLog(bench.folder(), leftLog, logMegabytes)) {
                std::fprintf(stderr, "could not leave a log\n");
                return 1;
            }
        }
        gaps.begin(phases[phase]);
        answeredAt = -1;
        clock.start();
        const CommandOutcome outcome = DatabaseFiles::SaveDatabaseTo(session, phase == 2 ? leftLog : path);
        gaps.end();
        if (outcome != CommandOutcome::Done) {
            std::fprintf(stderr, "the save failed\n");
            return 1;
        }
        seconds[phase] = (answeredAt >= 0 ? answeredAt : clock.elapsed()) / 1000.0;
        if (phase == 2) logGapMs = gaps.phaseLongestMs();
    }
    std::printf("rows: %lld\n", static_cast<long long>(rows));
    std::printf("file MB: %.1f\n", QFileInfo(path).size() / 1e6);
    std::printf("save to a new file s: %.2f\n", seconds[0]);
    std::printf("save onto the existing file s: %.2f\n", seconds[1]);
    std::printf("save onto a file with a %lld MB left log s: %.2f\n", static_cast<long long>(logMegabytes), seconds[2]);
    std::printf("longest user-interface gap with the left log ms: %.1f\n", logGapMs);
    std::printf("longest user-interface gap ms: %.1f\n", gaps.longestMs());
    std::fflush(stdout);
    return 0;
}
