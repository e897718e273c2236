// Drives the real main window offscreen on generated files and measures what a user would feel:
// the load through a drop and the delimited import window's Accept, a "SELECT *" through the Run
// Query button, the one-row query that replaces that large result, the memory a load and the whole
// run take, and the longest time the user-interface thread went without running its event loop (a
// 10 ms timer on that thread records the longest gap between two of its ticks, over every phase
// the run has).
//
//   ui_bench [--rows N] [--skipped-lines N] [--columns N] [--menu-during-query] [--replace]
//            [--fixed-width-fields N]
//
//   --rows N               rows of the generated file (default 10,000,000)
//   --skipped-lines N      the file also holds N lines of the wrong field count; it is loaded twice
//   --columns N            the file has N columns (default 8)
//   --menu-during-query    while a long query runs, opens the editor's snippet menu, then drops a
//                          small file, which loads once the query has ended
//   --replace              after the load, the same file is dropped again and replaces its own
//                          table (the import window answered the same way); prints its seconds,
//                          peak, longest gap and what the process keeps after it
//   --fixed-width-fields N at the end, a fixed-width file holding the usual file's cells, N to a
//                          line (N a multiple of 8), each padded to its column's width, is loaded
//                          through its ".conf" (no window), and a CSV of the same cells the usual way
//
// Prints one figure a line: rows, load seconds, the sqlite3 shell's .import seconds and the ratio,
// peak memory and memory after the load relative to the file size (growth of the process over
// its size before the load), select seconds beside the sqlite3 shell's print of the same select
// to /dev/null and the ratio, the result's bytes per row (growth of the process while it holds
// the result), the longest gap, then the whole run's peak (the process's high-water mark over
// the load, replace, select and release phases) relative to the file size and the longest gap
// while the large result is replaced by a one-row query; then the figures of the options asked
// for. Progress and the gaps of each phase go to stderr.

#include "BenchSupport.h"
#include "WindowBench.h"

#include "import/WindowImportDelimited.h"
#include "engine/Projects.h"
#include "engine/SettingsFile.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListModel.h"
#include "workbench/ResultListView.h"
#include "workbench/Window1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

namespace {

using Bench::dropOn;
using Bench::GapMonitor;
using Bench::pause;
using Bench::waitUntil;

// A CSV of `rows` rows and `columns` columns with a header line, then `skipped` lines of three
// fields (after the rows, so the analysis of the first lines sees a well-formed file). With 8
// columns it is the benchmarks' usual file.
QString generateFile(const QString& folder, long rows, int columns, long skipped) {
    QString path;
    if (columns == 8) {
        path = Bench::generateCsv(folder, rows);
    } else {
        path = folder + QStringLiteral("/bench_wide.csv");
        std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
        if (!f) return {};
        std::string line;
        for (int c = 0; c < columns; ++c) line += (c ? ",col" : "col") + std::to_string(c);
        std::fprintf(f, "%s\n", line.c_str());
        for (long r = 1; r <= rows; ++r) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                if (c) line += ',';
                line += std::to_string((r * 31 + c * 7) % 100000);
            }
            std::fprintf(f, "%s\n", line.c_str());
        }
        std::fclose(f);
    }
    if (skipped > 0) {
        std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "ab");
        for (long i = 0; i < skipped; ++i) std::fprintf(f, "short line %ld,x,y\n", i);
        std::fclose(f);
    }
    return path;
}

int dataReadRows(Window1& window) {
    int n = 0;
    QTreeWidget* list = window.ListboxFileUse();
    for (int r = 0; r < list->topLevelItemCount(); ++r) n += list->topLevelItem(r)->text(1) == QLatin1String("Data Read");
    return n;
}

// True once the SQL log area shows every line of the session's log.
bool logShown(Window1& window) {
    const qsizetype lines = window.session().sqlLog.size();
    return lines == 0 || window.TextAreaSqlLog()->document()->blockCount() >= lines;
}

// Drops the file on the window and waits until it has been loaded and the window is idle again.
double dropAndLoad(Window1& window, const QString& file) {
    const int before = dataReadRows(window);
    QElapsedTimer t;
    t.start();
    dropOn(&window, {file});
    waitUntil([&] { return dataReadRows(window) > before && !window.session().batch.FileDropInProgress; });
    const double seconds = t.nsecsElapsed() / 1e9;
    waitUntil([&] { return logShown(window); });
    return seconds;
}

QString sqlite3Path() { return QStandardPaths::findExecutable(QStringLiteral("sqlite3")); }

// Wall time of the sqlite3 shell importing the file into an in-memory database, and the rows its
// table then holds. Its warnings (one a line of the wrong field count) go to /dev/null, as the
// program's own log of such lines goes to no terminal either.
struct ShellImport {
    double seconds = -1;
    qint64 rows = -1;
};
ShellImport sqlite3Import(const QString& file) {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(sqlite3Path(), {QStringLiteral(":memory:")});
    if (!p.waitForStarted()) return {};
    p.write(".mode csv\n.import '" + file.toUtf8() + "' t\nSELECT count(*) FROM t;\n.quit\n");
    p.closeWriteChannel();
    p.waitForFinished(-1);
    ShellImport out;
    out.seconds = t.nsecsElapsed() / 1e9;
    bool ok = false;
    const qint64 rows = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong(&ok);
    if (ok) out.rows = rows;
    return out;
}

// The sqlite3 shell's own timing of "SELECT * FROM t" printed to /dev/null, on the imported file.
double sqlite3Select(const QString& file) {
    QProcess p;
    p.start(sqlite3Path(), {QStringLiteral(":memory:")});
    if (!p.waitForStarted()) return -1;
    // Only the select is timed (by the shell itself), so the import's warnings cost it nothing.
    p.write(".mode csv\n.import '" + file.toUtf8() +
            "' t\n.output /dev/null\n.mode list\n.timer on\nSELECT * FROM t;\n.quit\n");
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The result list's record set.
std::shared_ptr<const RecordSet> shownRecords(Window1& window) {
    return window.ListboxQueryResults()->resultModel()->records();
}

// Bytes of the pages a table takes in the working database.
double tableBytes(Session& session, const QString& table) {
    const auto rs = session.MyDataBase->select(QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name = '") + table +
                                               QStringLiteral("'"));
    return rs && rs->recordCount() ? rs->value(0, 0).toDouble() : 0.0;
}

// The usual file's cells, `fields` to a line (a multiple of 8, so every field holds cells of one
// kind), as lines of a fixed-width file (each cell padded with blanks to its kind's width) and of a
// CSV with a header line of the field names. Returns the number of lines.
long generateSameCells(const QString& fixedPath, const QString& csvPath, long rows, int fields) {
    std::FILE* fixed = std::fopen(fixedPath.toLocal8Bit().constData(), "wb");
    std::FILE* csv = std::fopen(csvPath.toLocal8Bit().constData(), "wb");
    if (!fixed || !csv) return -1;
    const auto widths = Bench::usualCellWidths(rows);
    std::string header;
    for (int f = 0; f < fields; ++f) header += (f ? ",f" : "f") + std::to_string(f);
    header += '\n';
    std::fwrite(header.data(), 1, header.size(), csv);
    std::mt19937 rng(Bench::kUsualSeed);
    const long lines = rows * 8 / fields;
    const int rowsPerLine = fields / 8;
    std::string a, b;
    long row = 0;
    for (long l = 0; l < lines; ++l) {
        a.clear();
        b.clear();
        for (int r = 0; r < rowsPerLine; ++r) {
            const auto cells = Bench::usualCells(rng, ++row);
            for (size_t c = 0; c < cells.size(); ++c) {
                a += cells[c];
                const auto width = static_cast<size_t>(widths[c]);
                a.append(width - std::min(cells[c].size(), width), ' ');
                if (r || c) b += ',';
                b += cells[c];
            }
        }
        a += '\n';
        b += '\n';
        std::fwrite(a.data(), 1, a.size(), fixed);
        std::fwrite(b.data(), 1, b.size(), csv);
    }
    std::fclose(fixed);
    std::fclose(csv);
    return lines;
}

// The settings the fixed-width import window would remember for that file: its fields, named
// f0, f1, ..., all included, into table `table`, written as the program writes them into the
// project's "Data Sources".
void rememberFixedWidth(Session& session, const QString& path, long rows, int fields, const QString& table) {
    ClassDataFile r;
    r.IsFixedWidth = true;
    r.HasHeadersAtLineZero = false;
    const auto widths = Bench::usualCellWidths(rows);
    qint64 start = 1;
    for (int f = 0; f < fields; ++f) {
        const QString name = QStringLiteral("f%1").arg(f);
        r.IsFixedDefineFieldsStarts << start;
        r.IsFixedDefineFieldsLengths << widths[static_cast<size_t>(f % 8)];
        r.IsFixedDefineFieldsNames << name;
        r.HeadersCured << name;
        r.HeadersGuessed << name;
        r.HeadersInclude << true;
        start += widths[static_cast<size_t>(f % 8)];
    }
    r.IsFixedWidthSize = start - 1;
    r.DelimiterGuessed = QStringLiteral("\t");
    r.DelimiterGuessedFieldUbound = fields - 1;
    r.TableNameChosen = table;
    QDir().mkpath(ModuleFileProcess::ProjectSubfolder(session.project, QStringLiteral("Data Sources")));
    ModuleFileProcess::SavedSettingsWriteDataConfFile(session.project, path, r);
}

}  // namespace

int main(int argc, char** argv) {
    Bench::WindowApp app(argc, argv);
    long rows = 10000000;
    long skipped = 0;
    int columns = 8;
    int fixedFields = 0;
    bool menuDuringQuery = false;
    bool replace = false;
    if (!Bench::Options("ui_bench [--rows N] [--skipped-lines N] [--columns N] [--menu-during-query] [--replace] "
                        "[--fixed-width-fields N]")
             .number("--rows", rows)
             .number("--skipped-lines", skipped)
             .number("--columns", columns, 1)
             .number("--fixed-width-fields", fixedFields)
             .flag("--menu-during-query", menuDuringQuery)
             .flag("--replace", replace)
             .parse(app.arguments().mid(1)))
        return 2;
    if (fixedFields < 0 || fixedFields % 8 != 0) {
        std::fprintf(stderr, "--fixed-width-fields takes a multiple of 8\n");
        return 2;
    }

    QTemporaryDir tmp;
    std::fprintf(stderr, "generating %ld rows x %d columns, %ld lines of the wrong field count...\n", rows, columns,
                 skipped);
    const QString file = generateFile(tmp.path(), rows, columns, skipped);
    const double fileBytes = static_cast<double>(QFileInfo(file).size());

    Bench::BenchWindow bench(tmp.path());
    Window1& window = bench.window();
    Session& session = bench.session();
    window.AcceptDataDrops();
    QCoreApplication::processEvents();

    GapMonitor gaps;
    // The delimited import window of a load gets the table name and its Accept pressed; any other
    // window but a message box is unexpected.
    QString tableName = QStringLiteral("bench");
    Bench::ModalAnswers answers;
    answers.otherwise = [&](QWidget* w) {
        if (auto* import = qobject_cast<WindowImportDelimited*>(w)) {
            import->TextFieldTableName->setText(tableName);
            import->PushButtonAccept->click();
            return;
        }
        if (!qobject_cast<QMessageBox*>(w))
            answers.messages << QStringLiteral("unexpected window: ") + w->windowTitle();
        Bench::ModalAnswers::dismiss(w);
    };
    // The process's high-water mark over the run; each reset of the mark takes its reading first.
    long wholePeakKb = Bench::peakRssKb();
    auto resetPeak = [&] {
        wholePeakKb = std::max(wholePeakKb, Bench::peakRssKb());
        Bench::resetPeakRss();
    };

    // ---- Load (twice for a file with skipped lines) ----
    const long rssBefore = Bench::procStatusKb("VmRSS");
    resetPeak();
    gaps.begin("load");
    const double loadSeconds = dropAndLoad(window, file);
    gaps.end();
    const long peakKb = Bench::peakRssKb();
    const long rssAfter = Bench::procStatusKb("VmRSS");
    std::fprintf(stderr, "  loaded in %.2f s; sql log %lld lines\n", loadSeconds,
                 static_cast<long long>(session.sqlLog.size()));
    double secondLoadSeconds = -1, secondLoadGap = -1;
    if (skipped > 0) {
        gaps.begin("second load");
        secondLoadSeconds = dropAndLoad(window, file);
        gaps.end();
        secondLoadGap = gaps.phaseLongestMs();
        std::fprintf(stderr, "  loaded again in %.2f s; sql log %lld lines\n", secondLoadSeconds,
                     static_cast<long long>(session.sqlLog.size()));
    }

    // ---- The same file dropped again, replacing its own table ----
    double replaceSeconds = -1, replacePeakRatio = -1, replaceGap = -1, replaceAfterRatio = -1;
    if (replace) {
        const double oldTable = tableBytes(session, QStringLiteral("bench"));
        resetPeak();
        gaps.begin("replace");
        replaceSeconds = dropAndLoad(window, file);
        gaps.end();
        replaceGap = gaps.phaseLongestMs();
        const long replacePeakKb = Bench::peakRssKb();
        const double newTable = tableBytes(session, QStringLiteral("bench"));
        // What the process held at its peak beyond its memory before the first load, over the
        // two tables a replace may hold at once.
        if (oldTable + newTable > 0) replacePeakRatio = (replacePeakKb - rssBefore) * 1024.0 / (oldTable + newTable);
        Bench::returnFreedMemory();
        const long afterKb = Bench::procStatusKb("VmRSS");
        // What the process keeps once the replace is over, over the one table it now holds.
        if (newTable > 0) replaceAfterRatio = (afterKb - rssBefore) * 1024.0 / newTable;
        std::fprintf(stderr,
                     "  replaced in %.2f s; old table %.0f MB, new table %.0f MB; over the start: peak %.0f MB, "
                     "after it %.0f MB\n",
                     replaceSeconds, oldTable / 1e6, newTable / 1e6, (replacePeakKb - rssBefore) / 1024.0,
                     (afterKb - rssBefore) / 1024.0);
    }
    for (const QString& m : answers.messages) std::fprintf(stderr, "  message: %s\n", qPrintable(m.left(200)));
    answers.messages.clear();
    if (!session.sqlLog.isEmpty())
        std::fprintf(stderr, "  last line of the sql log: %s\n", qPrintable(session.sqlLog.lines().constLast().left(200)));
    qint64 tableRows = -1;
    if (auto rs = session.MyDataBase->select(QStringLiteral("SELECT count(*) FROM bench")); rs && rs->recordCount())
        tableRows = rs->value(0, 0).toLongLong();

    // ---- SELECT * through Run Query ----
    window.TabPanelMain()->setCurrentIndex(0);
    window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT * FROM bench"));
    QCoreApplication::processEvents();
    Bench::returnFreedMemory();
    const long rssBeforeSelect = Bench::procStatusKb("VmRSS");
    gaps.begin("select");
    QElapsedTimer t;
    t.start();
    window.PushButtonRunQueryNew()->click();
    waitUntil([&] { return !window.queryRunner()->isRunning(); });
    window.ListboxQueryResults()->viewport()->repaint();
    const double selectSeconds = t.nsecsElapsed() / 1e9;
    pause(100);
    gaps.end();
    Bench::returnFreedMemory();
    const long rssWithResult = Bench::procStatusKb("VmRSS");
    qint64 resultRows = 0;
    {
        const auto records = shownRecords(window);
        resultRows = records ? records->recordCount() : 0;
        std::fprintf(stderr, "  %s; %lld rows in the result; the record set counts %.1f bytes per row of its own\n",
                     qPrintable(window.LabelRecordCount()->text()), static_cast<long long>(resultRows),
                     resultRows ? static_cast<double>(records->byteSize()) / resultRows : 0.0);
    }
    const double bytesPerRow = resultRows ? (rssWithResult - rssBeforeSelect) * 1024.0 / resultRows : 0;

    // ---- The large result replaced by a one-row query ----
    window.TabPanelMain()->setCurrentIndex(0);
    window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT count(*) FROM bench"));
    QCoreApplication::processEvents();
    gaps.begin("result release");
    t.start();
    window.PushButtonRunQueryNew()->click();
    double countShownSeconds = -1;
    waitUntil([&] {
        if (countShownSeconds < 0 && shownRecords(window) && shownRecords(window)->recordCount() == 1)
            countShownSeconds = t.nsecsElapsed() / 1e9;
        return !window.queryRunner()->isRunning();
    });
    window.ListboxQueryResults()->viewport()->repaint();
    const double releaseSeconds = t.nsecsElapsed() / 1e9;
    pause(100);
    gaps.end();
    const double releaseGap = gaps.phaseLongestMs();
    Bench::returnFreedMemory();
    std::fprintf(stderr,
                 "  count shown after %.3f s, run ended after %.3f s; %s; memory %.0f MB above its level before the "
                 "select\n",
                 countShownSeconds, releaseSeconds, qPrintable(window.LabelRecordCount()->text()),
                 (Bench::procStatusKb("VmRSS") - rssBeforeSelect) / 1024.0);
    wholePeakKb = std::max(wholePeakKb, Bench::peakRssKb());

    // ---- The snippet menu and a drop while a long query runs ----
    if (menuDuringQuery) {
        const QString small = tmp.filePath(QStringLiteral("small.csv"));
        {
            std::FILE* f = std::fopen(small.toLocal8Bit().constData(), "wb");
            std::fputs("id,name\n1,Ann\n2,Bob\n", f);
            std::fclose(f);
        }
        tableName = QStringLiteral("small");
        window.TabPanelMain()->setCurrentIndex(0);
        window.TextAreaQuery()->setPlainText(QStringLiteral(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 30000000) SELECT count(*) FROM c"));
        gaps.begin("menu and drop during a query");
        QElapsedTimer q;
        q.start();
        window.PushButtonRunQueryNew()->click();
        pause(200);
        // The menu closes itself after a moment, as a user's Escape would.
        QTimer::singleShot(300, [] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        QElapsedTimer m;
        m.start();
        window.TextAreaQuery()->TextAreaQuery_MouseDown(window.TextAreaQuery()->mapToGlobal(QPoint(20, 20)), false);
        std::fprintf(stderr, "  snippet menu open and closed after %.0f ms (query running: %s)\n",
                     m.nsecsElapsed() / 1e6, window.queryRunner()->isRunning() ? "yes" : "no");
        const int before = dataReadRows(window);
        dropOn(&window, {small});
        pause(200);
        std::fprintf(stderr, "  during the query the dropped file was %s\n",
                     dataReadRows(window) > before ? "loaded at once" : "waiting");
        waitUntil([&] { return !window.queryRunner()->isRunning(); });
        std::fprintf(stderr, "  query ended after %.2f s\n", q.nsecsElapsed() / 1e9);
        waitUntil([&] { return dataReadRows(window) > before && !session.batch.FileDropInProgress; }, 60000);
        pause(100);
        gaps.end();
        std::fprintf(stderr, "  the dropped file was %s\n", dataReadRows(window) > before ? "loaded" : "NOT loaded");
    }

    // ---- A fixed-width file through its ".conf", and a CSV of the same cells ----
    double fixedSeconds = -1, sameCellsSeconds = -1;
    if (fixedFields > 0) {
        const QString fixedFile = tmp.filePath(QStringLiteral("same_cells.txt"));
        const QString csvFile = tmp.filePath(QStringLiteral("same_cells.csv"));
        const long lines = generateSameCells(fixedFile, csvFile, rows, fixedFields);
        rememberFixedWidth(session, fixedFile, rows, fixedFields, QStringLiteral("fixed"));
        std::fprintf(stderr, "fixed width: %ld lines of %d fields, %.0f MB (the CSV of the same cells %.0f MB)\n",
                     lines, fixedFields, QFileInfo(fixedFile).size() / 1e6, QFileInfo(csvFile).size() / 1e6);
        gaps.begin("fixed-width load");
        fixedSeconds = dropAndLoad(window, fixedFile);
        gaps.end();
        tableName = QStringLiteral("same_cells");
        gaps.begin("same cells as CSV");
        sameCellsSeconds = dropAndLoad(window, csvFile);
        gaps.end();
        for (const char* table : {"fixed", "same_cells"}) {
            const auto rs = session.MyDataBase->select(QStringLiteral("SELECT count(*) FROM %1").arg(table));
            std::fprintf(stderr, "  table %s: %s rows\n", table,
                         rs && rs->recordCount() ? qPrintable(rs->value(0, 0)) : "no");
        }
        for (const QString& m : answers.messages) std::fprintf(stderr, "  message: %s\n", qPrintable(m.left(200)));
    }

    // ---- The sqlite3 shell on the same file ----
    ShellImport theirImport;
    double theirSelect = -1;
    if (!sqlite3Path().isEmpty()) {
        std::fprintf(stderr, "timing the sqlite3 shell...\n");
        theirImport = sqlite3Import(file);
        theirSelect = sqlite3Select(file);
    }

    std::printf("rows: %lld\n", static_cast<long long>(tableRows));
    std::printf("load seconds: %.3f\n", loadSeconds);
    std::printf("sqlite3 .import seconds: %.3f\n", theirImport.seconds);
    std::printf("ratio ours/sqlite3: %.2f\n", theirImport.seconds > 0 ? loadSeconds / theirImport.seconds : 0.0);
    std::printf("peak memory / file size: %.2f\n", (peakKb - rssBefore) * 1024.0 / fileBytes);
    std::printf("memory after load / file size: %.2f\n", (rssAfter - rssBefore) * 1024.0 / fileBytes);
    std::printf("select seconds: %.3f\n", selectSeconds);
    std::printf("sqlite3 select seconds: %.3f\n", theirSelect);
    std::printf("ratio select/sqlite3: %.2f\n", theirSelect > 0 ? selectSeconds / theirSelect : 0.0);
    std::printf("result bytes per row: %.1f\n", bytesPerRow);
    std::printf("longest user-interface gap ms: %.1f\n", gaps.longestMs());
    std::printf("whole run peak memory / file size: %.2f\n", wholePeakKb * 1024.0 / fileBytes);
    std::printf("result release longest user-interface gap ms: %.1f\n", releaseGap);
    if (skipped > 0) {
        std::printf("second load seconds: %.3f\n", secondLoadSeconds);
        std::printf("second load longest user-interface gap ms: %.1f\n", secondLoadGap);
        std::printf("sqlite3 .import rows: %lld (the shell inserts the %ld lines of the wrong field count too, "
                    "padded with NULLs; the program leaves them out and logs them)\n",
                    static_cast<long long>(theirImport.rows), skipped);
    }
    if (replace) {
        std::printf("replace seconds: %.3f\n", replaceSeconds);
        std::printf("replace peak memory / tables size: %.2f\n", replacePeakRatio);
        std::printf("replace longest user-interface gap ms: %.1f\n", replaceGap);
        std::printf("memory after replace / table size: %.2f\n", replaceAfterRatio);
    }
    if (fixedFields > 0) {
        std::printf("fixed-width seconds: %.3f\n", fixedSeconds);
        std::printf("same cells as CSV seconds: %.3f\n", sameCellsSeconds);
    }
    std::fflush(stdout);
    return 0;
}
