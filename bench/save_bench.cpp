// Drives the real main window offscreen and saves its working database of many rows to a file,
// as Save Database does once its file is chosen: first to a new file, then onto that file again
// (the road that looks at the old file and takes it before the copy replaces it). Measures each
// save's time and the longest time the user-interface thread went without running its event loop.
//
//   save_bench [--rows N]
//
//   --rows N  rows of the table saved (default 10,000,000): three text columns, about 30 bytes a row
//
// Prints one figure a line; progress goes to stderr.

#include "BenchSupport.h"
#include "WindowBench.h"

#include "engine/DatabaseFiles.h"
#include "engine/Projects.h"
#include "engine/SqlNames.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv) {
    Bench::WindowApp app(argc, argv);
    qint64 rows = 10'000'000;
    if (!Bench::Options("save_bench [--rows N]").number("--rows", rows, qint64{1}).parse(app.arguments().mid(1)))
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
    const char* phases[] = {"save to a new file", "save onto that file"};
    double seconds[2] = {0, 0};
    for (int phase = 0; phase < 2; ++phase) {
        gaps.begin(phases[phase]);
        answeredAt = -1;
        clock.start();
        const CommandOutcome outcome = DatabaseFiles::SaveDatabaseTo(session, path);
        gaps.end();
        if (outcome != CommandOutcome::Done) {
            std::fprintf(stderr, "the save failed\n");
            return 1;
        }
        seconds[phase] = (answeredAt >= 0 ? answeredAt : clock.elapsed()) / 1000.0;
    }
    std::printf("rows: %lld\n", static_cast<long long>(rows));
    std::printf("file MB: %.1f\n", QFileInfo(path).size() / 1e6);
    std::printf("save to a new file s: %.2f\n", seconds[0]);
    std::printf("save onto the existing file s: %.2f\n", seconds[1]);
    std::printf("longest user-interface gap ms: %.1f\n", gaps.longestMs());
    std::fflush(stdout);
    return 0;
}
