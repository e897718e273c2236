// Drives the real main window offscreen on generated files and measures what a user would feel:
// the load through a drop and the delimited import window's Accept, a "SELECT *" through the Run
// Query button, the memory a load takes, and the longest time the user-interface thread went
// without running its event loop (a 10 ms timer on that thread records the longest gap between
// two of its ticks, over every phase the run has).
//
//   ui_bench [--rows N] [--skipped-lines N] [--columns N] [--menu-during-query]
//
//   --rows N               rows of the generated file (default 10,000,000)
//   --skipped-lines N      the file also holds N lines of the wrong field count; it is loaded twice
//   --columns N            the file has N columns (default 8)
//   --menu-during-query    while a long query runs, opens the editor's snippet menu, then drops a
//                          small file, which loads once the query has ended
//
// Prints one figure a line: rows, load seconds, the sqlite3 shell's .import seconds and the ratio,
// peak memory and memory after the load relative to the file size (growth of the process over
// its size before the load), select seconds beside the sqlite3 shell's print of the same select
// to /dev/null and the ratio, the result's bytes per row, and last the longest gap. Progress and
// the gaps of each phase go to stderr.

#include "BenchSupport.h"

#include "import/WindowImportDelimited.h"
#include "workbench/FileTypes1.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListModel.h"
#include "workbench/ResultListView.h"
#include "workbench/Window1.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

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

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 phaseLongest_ = 0;
    qint64 longest_ = 0;
    const char* phase_ = "";
};

// Answers the modal windows of a load as a user would, the way the tests' modal driver does: the
// delimited import window gets the table name and its Accept pressed, a message box its OK.
class ModalAnswers : public QObject {
public:
    ModalAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }
    QString tableName;
    QStringList messages;
    int importWindows = 0;

private:
    void tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_) return;
        last_ = w;
        QPointer<QWidget> target = w;
        QTimer::singleShot(0, this, [this, target] {
            if (!target) return;
            if (auto* import = qobject_cast<WindowImportDelimited*>(target.data())) {
                ++importWindows;
                if (!tableName.isEmpty()) import->TextFieldTableName->setText(tableName);
                import->PushButtonAccept->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(target.data())) {
                messages << box->text();
                if (QAbstractButton* b = box->escapeButton()) b->click();
                else box->close();
            } else {
                messages << QStringLiteral("unexpected window: ") + target->windowTitle();
                target->close();
            }
        });
    }
    QTimer timer_;
    QPointer<QWidget> last_;
};

// Runs the event loop until the condition holds (checked every 2 ms) or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3600 * 1000) {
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

void pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; });
}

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

void dropOn(QWidget* window, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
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

// Wall time of the sqlite3 shell importing the file into an in-memory database.
double sqlite3Import(const QString& file) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(sqlite3Path(), {QStringLiteral(":memory:")});
    if (!p.waitForStarted()) return -1;
    p.write(".mode csv\n.import '" + file.toUtf8() + "' t\nSELECT count(*) FROM t;\n.quit\n");
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
}

// The sqlite3 shell's own timing of "SELECT * FROM t" printed to /dev/null, on the imported file.
double sqlite3Select(const QString& file) {
    QProcess p;
    p.start(sqlite3Path(), {QStringLiteral(":memory:")});
    if (!p.waitForStarted()) return -1;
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    long rows = 10000000;
    long skipped = 0;
    int columns = 8;
    bool menuDuringQuery = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size()) rows = args[++i].toLong();
        else if (args[i] == "--skipped-lines" && i + 1 < args.size()) skipped = args[++i].toLong();
        else if (args[i] == "--columns" && i + 1 < args.size()) columns = std::max(1, args[++i].toInt());
        else if (args[i] == "--menu-during-query") menuDuringQuery = true;
        else {
            std::fprintf(stderr, "usage: ui_bench [--rows N] [--skipped-lines N] [--columns N] [--menu-during-query]\n");
            return 2;
        }
    }

    QTemporaryDir tmp;
    std::fprintf(stderr, "generating %ld rows x %d columns, %ld lines of the wrong field count...\n", rows, columns,
                 skipped);
    const QString file = generateFile(tmp.path(), rows, columns, skipped);
    const double fileBytes = static_cast<double>(QFileInfo(file).size());

    FileTypes1::_Initialize();
    Window1 window;
    Session& session = window.session();
    session.project.ProjectFolderParent = session.project.ProjectFolderSelected = tmp.path();
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    window.show();
    window.AcceptDataDrops();
    QCoreApplication::processEvents();

    GapMonitor gaps;
    ModalAnswers answers;
    answers.tableName = QStringLiteral("bench");

    // ---- Load (twice for a file with skipped lines) ----
    const long rssBefore = Bench::procStatusKb("VmRSS");
    Bench::resetPeakRss();
    gaps.begin("load");
    const double loadSeconds = dropAndLoad(window, file);
    gaps.end();
    const long peakKb = Bench::peakRssKb();
    const long rssAfter = Bench::procStatusKb("VmRSS");
    std::fprintf(stderr, "  loaded in %.2f s; sql log %lld lines\n", loadSeconds,
                 static_cast<long long>(session.sqlLog.size()));
    if (skipped > 0) {
        gaps.begin("second load");
        const double again = dropAndLoad(window, file);
        gaps.end();
        std::fprintf(stderr, "  loaded again in %.2f s; sql log %lld lines\n", again,
                     static_cast<long long>(session.sqlLog.size()));
    }
    for (const QString& m : answers.messages) std::fprintf(stderr, "  message: %s\n", qPrintable(m.left(200)));
    if (!session.sqlLog.isEmpty())
        std::fprintf(stderr, "  last line of the sql log: %s\n", qPrintable(session.sqlLog.lines().constLast().left(200)));
    qint64 tableRows = -1;
    if (auto rs = session.MyDataBase->select(QStringLiteral("SELECT count(*) FROM bench")); rs && rs->recordCount())
        tableRows = rs->value(0, 0).toLongLong();

    // ---- SELECT * through Run Query ----
    window.TabPanelMain()->setCurrentIndex(0);
    window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT * FROM bench"));
    QCoreApplication::processEvents();
    gaps.begin("select");
    QElapsedTimer t;
    t.start();
    window.PushButtonRunQueryNew()->click();
    waitUntil([&] { return !window.queryRunner()->isRunning(); });
    window.ListboxQueryResults()->viewport()->repaint();
    const double selectSeconds = t.nsecsElapsed() / 1e9;
    pause(100);
    gaps.end();
    const auto records = shownRecords(window);
    const qint64 resultRows = records ? records->recordCount() : 0;
    const double bytesPerRow = resultRows ? static_cast<double>(records->byteSize()) / resultRows : 0;
    std::fprintf(stderr, "  %s; %lld rows in the result\n", qPrintable(window.LabelRecordCount()->text()),
                 static_cast<long long>(resultRows));

    // ---- The snippet menu and a drop while a long query runs ----
    if (menuDuringQuery) {
        const QString small = tmp.filePath(QStringLiteral("small.csv"));
        {
            std::FILE* f = std::fopen(small.toLocal8Bit().constData(), "wb");
            std::fputs("id,name\n1,Ann\n2,Bob\n", f);
            std::fclose(f);
        }
        answers.tableName = QStringLiteral("small");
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

    // ---- The sqlite3 shell on the same file ----
    double theirImport = -1, theirSelect = -1;
    if (!sqlite3Path().isEmpty()) {
        std::fprintf(stderr, "timing the sqlite3 shell...\n");
        theirImport = sqlite3Import(file);
        theirSelect = sqlite3Select(file);
    }

    std::printf("rows: %lld\n", static_cast<long long>(tableRows));
    std::printf("load seconds: %.3f\n", loadSeconds);
    std::printf("sqlite3 .import seconds: %.3f\n", theirImport);
    std::printf("ratio ours/sqlite3: %.2f\n", theirImport > 0 ? loadSeconds / theirImport : 0.0);
    std::printf("peak memory / file size: %.2f\n", (peakKb - rssBefore) * 1024.0 / fileBytes);
    std::printf("memory after load / file size: %.2f\n", (rssAfter - rssBefore) * 1024.0 / fileBytes);
    std::printf("select seconds: %.3f\n", selectSeconds);
    std::printf("sqlite3 select seconds: %.3f\n", theirSelect);
    std::printf("ratio select/sqlite3: %.2f\n", theirSelect > 0 ? selectSeconds / theirSelect : 0.0);
    std::printf("result bytes per row: %.1f\n", bytesPerRow);
    std::printf("longest user-interface gap ms: %.1f\n", gaps.longestMs());
    std::fflush(stdout);
    return 0;
}
