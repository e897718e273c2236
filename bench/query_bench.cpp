// Times a "SELECT *" of a large table through the same worker-and-display path that the
// Run Query button uses, from the run's start to the filled and painted result list, beside the
// sqlite3 shell printing the same select to /dev/null; then measures the memory an export of that
// result to a file needs beyond the result itself.
//
// Usage: query_bench [data.csv]
// Without an argument the benchmarks' file of 1,000,000 rows x 8 columns is generated in a
// temporary folder. The file is loaded through the engine's loading road.

#include "BenchSupport.h"
#include "engine/ExportReport.h"
#include "workbench/ResultExport.h"
#include "workbench/InfoPage.h"
#include "workbench/QueryRunner.h"
#include "workbench/ResultListModel.h"
#include "workbench/ResultListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>


int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench::BenchHost host;
    Session session(&host);
    host.session = &session;
    QTemporaryDir tmp;

    QString data = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (data.isEmpty()) {
        std::printf("generating 1,000,000 rows x 8 columns ...\n");
        data = Bench::generateCsv(tmp.path(), 1000000);
    }
    QElapsedTimer t;
    t.start();
    const Bench::Loaded loaded = Bench::loadThroughEngine(session, host, data, tmp.path());
    const QString table = loaded.table;
    const int columns = loaded.columns;
    if (table.isEmpty() || !loaded.messages.isEmpty()) {
        std::fprintf(stderr, "could not load %s\n", qPrintable(data));
        return 1;
    }
    std::printf("loaded %s in %.2f s\n", qPrintable(data), t.elapsed() / 1000.0);

    // The same table in a file for the sqlite3 shell.
    const QString dbFile = tmp.filePath("bench.sqlite");
    {
        SQLiteDatabase file;
        file.setDatabaseFile(dbFile);
        if (!file.createDatabaseFile() || !session.MyDataBase->backupInto(file)) {
            std::fprintf(stderr, "could not write the database file\n");
            return 1;
        }
    }

    // The main window's controls, as the run path drives them.
    QTabWidget tabs;
    for (const char* page : {"Query Editor", "Query Results", "Item Details", "Info"})
        tabs.addTab(new QWidget, QString::fromLatin1(page));
    auto* editor = new QPlainTextEdit(tabs.widget(0));
    auto* run = new QPushButton(QStringLiteral("Run Query"), tabs.widget(0));
    auto* wheel = new QProgressBar(tabs.widget(0));
    auto* list = new ResultListView(tabs.widget(1));
    auto* label = new QLabel(tabs.widget(1));
    auto* perf = new QTreeWidget(tabs.widget(3));
    InfoPage::ListboxPerf_Open(perf);
    auto* log = new QPlainTextEdit(tabs.widget(3));
    tabs.resize(1204, 741);
    list->setGeometry(10, 56, 1184, 624);
    tabs.show();
    QueryRunnerControls c{editor, label, list, wheel, &tabs, perf, log, run, nullptr};
    QueryRunner runner(c, session);
    const QString query = QStringLiteral("SELECT * FROM ") + table;
    editor->setPlainText(query);
    QCoreApplication::processEvents();

    t.restart();
    runner.PushButtonRunQueryNew_Action();
    while (runner.isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    list->viewport()->repaint();
    const double ours = t.nsecsElapsed() / 1e9;
    // From the moment the completed run was taken up to the painted list.
    const qint64 uiMs = runner.PerfQueryStop.msecsTo(QDateTime::currentDateTime());
    const auto records = list->resultModel()->records();
    const qint64 rows = records ? records->recordCount() : 0;
    std::printf("%s: %lld rows x %d columns shown in the list (%s)\n", qPrintable(query), static_cast<long long>(rows),
                columns, qPrintable(label->text()));

    double shell = -1;
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!sqlite3.isEmpty()) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        t.restart();
        p.start(sqlite3, {dbFile, query + QLatin1Char(';')});
        p.waitForFinished(-1);
        shell = t.nsecsElapsed() / 1e9;
    }
    std::printf("run start to filled list: %.3f s (user-interface thread busy showing the outcome: %lld ms)\n", ours,
                static_cast<long long>(uiMs));
    if (shell > 0)
        std::printf("sqlite3 shell to /dev/null: %.3f s\nratio: %.2f (target <= 2.0)\n", shell, ours / shell);
    else
        std::printf("sqlite3 shell not found: no ratio\n");

    // Export of the whole result to a file, through the report the export window saves.
    if (records) {
        const ExportReport report = ModuleCommon::BuildReport(*list);
        const double resultMb = records->byteSize() / 1048576.0;
        Bench::resetPeakRss();
        const long before = Bench::procStatusKb("VmRSS");
        QSaveFile out(tmp.filePath("Export.txt"));
        t.restart();
        bool ok = out.open(QIODevice::WriteOnly) && report.writeTo(out, QChar(u'\t')) && out.commit();
        const double secs = t.elapsed() / 1000.0;
        const long peak = Bench::procStatusKb("VmHWM");
        std::printf("export to file: %s in %.2f s, %.1f MB written; result %.1f MB, peak memory during export "
                    "%.1f MB above the memory before it\n",
                    ok ? "ok" : "FAILED", secs, QFileInfo(out.fileName()).size() / 1048576.0, resultMb,
                    (peak - before) / 1024.0);
    }
    return 0;
}
