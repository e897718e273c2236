// End to end through the real main window: data files dropped on it and accepted in the import
// windows, queries run with its Run Query buttons, and the controls of its pages reaching the
// components behind them.

#include "gui/ShellFixture.h"

#include "gui/BesideWatch.h"

#include "bench/BenchSupport.h"
#include "support/Fifo.h"
#include "support/UnixSocket.h"

#include "dialogs/WindowReplaceDialog.h"
#include "engine/DatabaseFiles.h"
#include "engine/QueryProcess.h"
#include "import/WindowImportBatchModeCheck.h"
#include "import/WindowImportCustom.h"
#include "import/WindowImportDelimited.h"
#include "import/WindowImportFixedWidth.h"
#include "workbench/QueryHighlighter.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListView.h"
#include "workbench/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// A query that runs until it is interrupted.
const QString kEndlessQuery =
    QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");

// A ModalDriver step for the delimited import window: names the table (when given) and accepts.
ModalDriver::Step acceptDelimited(QWidget* mainWindow, const QString& tableName = QString(),
                                  QString* proposed = nullptr) {
    return [=](QWidget* w) {
        auto* importWindow = qobject_cast<WindowImportDelimited*>(w);
        if (!importWindow) {
            ADD_FAILURE() << "expected the delimited import window, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        EXPECT_EQ(importWindow->parentWidget(), mainWindow);
        if (proposed) *proposed = importWindow->TextFieldTableName->text();
        if (!tableName.isEmpty()) importWindow->TextFieldTableName->setText(tableName);
        QTest::mouseClick(importWindow->PushButtonAccept, Qt::LeftButton);
    };
}

// One field of a fixed-width line: its name, 0-based first character and length.
struct MarkedField {
    QString name;
    int from;
    int length;
};

// A ModalDriver step for the fixed-width import window: marks each field on the marking line as
// a user does (selects its characters, presses a key), names it, ticks "Remember" when asked
// and accepts.
ModalDriver::Step markAndAcceptFixedWidth(QWidget* mainWindow, const QList<MarkedField>& fields, bool remember,
                                          QString* proposed) {
    return [=](QWidget* w) {
        auto* importWindow = qobject_cast<WindowImportFixedWidth*>(w);
        if (!importWindow) {
            ADD_FAILURE() << "expected the fixed-width import window, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        EXPECT_EQ(importWindow->parentWidget(), mainWindow);
        EXPECT_EQ(importWindow->CheckBoxSaveRequested->isVisible(), remember);
        *proposed = importWindow->TextFieldTableName->text();
        QTextEdit* line = importWindow->TextAreaTabEditor;
        line->setFocus();
        for (const MarkedField& f : fields) {
            QTextCursor c = line->textCursor();
            c.setPosition(f.from);
            c.setPosition(f.from + f.length, QTextCursor::KeepAnchor);
            line->setTextCursor(c);
            QTest::keyClick(line, Qt::Key_Space);
        }
        FixedWidthFieldsModel* list = importWindow->ListboxFieldsModel;
        EXPECT_EQ(list->rowCount(), fields.size());
        for (int r = 0; r < list->rowCount() && r < fields.size(); ++r)
            list->setData(list->index(r, FixedWidthFieldsModel::ColField), fields[r].name);
        if (remember) importWindow->CheckBoxSaveRequested->setChecked(true);
        QTest::mouseClick(importWindow->PushButtonAccept, Qt::LeftButton);
    };
}

class WorkbenchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        window = std::make_unique<Window1>();
        startedWithRoot(window->session());
        window->show();
        window->AcceptDataDrops();
    }
    void TearDown() override {
        window.reset();
        ShellTest::TearDown();
    }

    // Drags the files onto the main window and drops them, then lets the event loop run the
    // queued load (and the driver answer its windows) until every file has been read and the
    // load has ended. `notRead` files are refused before they are read (a FIFO, a socket), and
    // File Activity lists no row for them.
    void dropAndWait(const QStringList& paths, qsizetype readBefore = 0, qsizetype notRead = 0) {
        const auto mime = filesMime(paths);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        ASSERT_TRUE(drop.isAccepted());
        EXPECT_FALSE(window->session().batch.FileDropInProgress);  // the load starts after the drop event
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !window->session().batch.FileDropInProgress &&
                       filesRead() == readBefore + paths.size() - notRead;
            },
            120'000));
    }
    qsizetype filesRead() const {
        qsizetype n = 0;
        for (int r = 0; r < window->ListboxFileUse()->topLevelItemCount(); ++r)
            n += rowTexts(window->ListboxFileUse(), r).value(1) == QLatin1String("Data Read");
        return n;
    }

    // Types the query into the editor and presses the visible Run Query; returns once the
    // outcome has been shown.
    void runQuery(const QString& query) {
        window->TabPanelMain()->setCurrentIndex(0);
        window->TextAreaQuery()->setPlainText(query);
        QTest::mouseClick(window->PushButtonRunQueryNew(), Qt::LeftButton);
        ASSERT_TRUE(window->queryRunner()->isRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->queryRunner()->isRunning(); }, 120'000));
    }

    QString cell(int row, int column) const {
        return window->ListboxQueryResults()->model()->index(row, column).data().toString();
    }

    std::unique_ptr<Window1> window;
};

}  // namespace

TEST_F(WorkbenchTest, DroppedCsvAcceptedInTheDelimitedWindowIsCountedByRunQuery) {
    const QString csv = writeFile(QStringLiteral("in/sales.csv"),
                                  "id,name,city\n1,Ann,Oslo\n2,Bob,Rome\n3,Cy,Bonn\n4,Di,Lima\n");
    QString proposed;
    ModalDriver driver;
    driver.then(acceptDelimited(window.get(), QString(), &proposed));
    dropAndWait({csv});
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Import Delimited File")});
    EXPECT_EQ(proposed, QStringLiteral("sales"));
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("sales")});

    // The load refreshed the overview and the names list of the colouring.
    QStringList overviewTables;
    for (int r = 0; r < window->ListboxSQLinfo()->topLevelItemCount(); ++r)
        overviewTables << rowTexts(window->ListboxSQLinfo(), r).value(0);
    EXPECT_EQ(overviewTables, QStringList(3, QStringLiteral("sales")));
    EXPECT_EQ(window->session().SQLRecordNamesList,
              (QStringList{QStringLiteral("sales.id"), QStringLiteral("sales.name"), QStringLiteral("sales.city")}));

    const QString query = QStringLiteral("SELECT count(*) FROM sales");
    runQuery(query);
    EXPECT_EQ(driver.seen.size(), 1);  // no message box
    EXPECT_EQ(window->LabelRecordCount()->text(), QStringLiteral("Rows: 1"));
    ASSERT_EQ(window->ListboxQueryResults()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("4"));
    EXPECT_EQ(window->ListboxQueryResults()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("count(*)"));
    EXPECT_EQ(window->TabPanelMain()->currentIndex(), 1);
    EXPECT_TRUE(window->ProgressWheelQueryThread()->isHidden());
    ASSERT_EQ(window->ListboxPerf()->topLevelItemCount(), 1);
    EXPECT_EQ(window->ListboxPerf()->topLevelItem(0)->data(0, Qt::UserRole).toString(), query);
}

TEST_F(WorkbenchTest, ACloseAskedForDuringALoadClosesTheWindowOnceTheLoadHasEnded) {
    QByteArray bytes("id,name\n");
    for (int i = 0; i < 300000; ++i) bytes += QByteArray::number(i) + ",name" + QByteArray::number(i) + "\n";
    const QString csv = writeFile(QStringLiteral("in/big.csv"), bytes);
    ASSERT_TRUE(window->session().MyDataBase->connect());
    ModalDriver driver;
    driver.then(acceptDelimited(window.get(), QString(), nullptr));
    // The title bar's close, while the rows go in (timers run during the load's yields): the
    // rows wait at their first insert, beside the window, until the close has been asked for.
    BesideWatch watch;
    BesideWatch::attachAtStarts(window->session().MyDataBase->handle());
    watch.holdAt("INSERT INTO");
    int closes = 0;
    bool visibleAfterClose = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closes > 0 || !watch.holding()) return;
        EXPECT_TRUE(window->session().batch.FileDropInProgress);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ++closes;
        window->close();
        visibleAfterClose = window->isVisible();
        watch.release();
    });
    closer.start(5);
    dropAndWait({csv});
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(visibleAfterClose);  // nothing closes under the load
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("big")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 60000));  // kept, and honoured after it
}

TEST_F(WorkbenchTest, DroppedWebServerLogLoadsThroughTheCustomWindowWithTheIis10Preset) {
    // 20 request lines; directive lines ("#Software", "#Version", "#Date", "#Fields") at the top
    // and again in the middle, as a server writes them after a restart.
    const QString log = QStringLiteral(OSTREL_FIXTURES "/w3c-iis10.log");
    const QStringList fileLines = QString::fromUtf8(readBytes(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(fileLines.size(), 28);

    // The real opening, from a preferences file that names the root: it adds the presets.
    const QString prefsFolder = QDir(appData()).filePath(QStringLiteral("Ostrel"));
    ASSERT_TRUE(QDir().mkpath(prefsFolder));
    {
        QFile prefs(QDir(prefsFolder).filePath(QStringLiteral("ProjectFolderParent.ini")));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write("ProjectFolderParent=" + QDir::toNativeSeparators(root).toUtf8() + "\r\n");
    }
    window->Event_Open();
    ASSERT_EQ(window->presets().size(), 3);

    ModalDriver driver;
    QStringList greyLines;
    driver.then([&](QWidget* w) {
        auto* custom = qobject_cast<WindowImportCustom*>(w);
        if (!custom) {
            ADD_FAILURE() << "expected the custom import window, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        EXPECT_EQ(custom->parentWidget(), window.get());
        EXPECT_FALSE(custom->CheckBoxSaveRequested->isVisible());  // no project open
        const int iis10 = custom->ComboBoxPresetSelect->findText(
            QStringLiteral("Microsoft Internet Information Services 10.0 Default Options log file"));
        ASSERT_GE(iis10, 0);
        custom->ComboBoxPresetSelect->setCurrentIndex(iis10);
        QTest::mouseClick(custom->PushButtonUpdate, Qt::LeftButton);
        for (QTextBlock b = custom->TextAreaSample->document()->begin(); b.isValid(); b = b.next())
            if (b.length() > 1 && b.begin().fragment().charFormat().foreground().color() == QColor(128, 128, 128))
                greyLines << b.text();
        QTest::mouseClick(custom->PushButtonAccept, Qt::LeftButton);
    });
    dropAndWait({log});
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Import Custom File")});

    // The sample greyed exactly the directive lines.
    QStringList directives;
    for (const QString& line : fileLines)
        if (line.startsWith(QLatin1Char('#'))) directives << line;
    ASSERT_EQ(directives.size(), 8);
    EXPECT_EQ(greyLines, directives);

    // One row per request line, and no directive line among the rows.
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("iis")});
    runQuery(QStringLiteral("SELECT count(*), count(DISTINCT time), sum(date LIKE '#%'), min(date) FROM iis"));
    EXPECT_EQ(window->LabelRecordCount()->text(), QStringLiteral("Rows: 1"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("20"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("20"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("0"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("2024-03-04"));
    runQuery(QStringLiteral("SELECT csUserAgent, scstatus FROM iis WHERE csuristem = '/login'"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("Mozilla/5.0+(X11;+Linux+x86_64)"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("302"));

    // Every removed line is in the SQL log, in file order, after the reason it was removed for.
    QStringList expectedLog;
    for (const QString& line : directives)
        expectedLog << (line.startsWith(QStringLiteral("#Fields:")) ? QStringLiteral("Skipped - Header line")
                                                                    : QStringLiteral("Skipped - Columns <>"))
                    << line;
    EXPECT_EQ(window->session().sqlLog.lines(), expectedLog);
    EXPECT_EQ(window->TextAreaSqlLog()->toPlainText(), expectedLog.join(QLatin1Char('\n')));
}

TEST_F(WorkbenchTest, BatchOfThreeFilesWithOnAndContinueLoadsOneTable) {
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files << writeFile(QStringLiteral("in/part%1.csv").arg(i),
                           QStringLiteral("id,name\n%1,a%1\n%2,b%1\n").arg(i * 10).arg(i * 10 + 1).toUtf8());
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* question = qobject_cast<WindowImportBatchModeCheck*>(w);
        if (!question) {
            ADD_FAILURE() << "expected the batch question, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        EXPECT_EQ(question->parentWidget(), window.get());
        EXPECT_TRUE(question->RadioButtonFilesSameFormatOff->isChecked());
        QTest::mouseClick(question->RadioButtonFilesSameFormatOn, Qt::LeftButton, {},
                          QPoint(8, question->RadioButtonFilesSameFormatOn->height() / 2));
        QTest::mouseClick(question->PushButtonContinue, Qt::LeftButton);
    });
    driver.then(acceptDelimited(window.get(), QStringLiteral("parts")));
    dropAndWait(files);

    // One question and one import window for the whole batch; the other files follow the first.
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("Multi File Precheck"), QStringLiteral("Import Delimited File")}));
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("parts")});
    EXPECT_FALSE(window->session().batch.BatchMode);

    runQuery(QStringLiteral("SELECT count(*), min(id), max(id) FROM parts"));
    EXPECT_EQ(window->LabelRecordCount()->text(), QStringLiteral("Rows: 1"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("6"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("10"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("31"));
}

TEST_F(WorkbenchTest, AnEmptyFileIsReportedNotProcessedAndTheNextOneLoads) {
    // An empty file has no line 0 to analyse: no import window can show it.
    const QString values = writeFile(QStringLiteral("in/values.txt"), "");
    const QString people = writeFile(QStringLiteral("in/people.csv"), "id,name\n1,Ann\n");
    ModalDriver driver;
    driver.then(ModalDriver::clickButton(QStringLiteral("Continue")));  // batch mode stays "Off"
    driver.then(ModalDriver::closeWindow());
    driver.then(acceptDelimited(window.get()));
    dropAndWait({values, people});
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("Multi File Precheck"),
                                        QDir::toNativeSeparators(values) +
                                            QStringLiteral(" was not processed: the file is empty"),
                                        QStringLiteral("Import Delimited File")}));
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("people")});
}

// A FIFO named like a data file would keep the window waiting in its open for a writer, for good;
// a socket cannot be opened at all; a header line with blank lines under it has no line an import
// window can count fields on. Each is refused with the reason (the FIFO at once, without waiting
// in its open), and the next file of the drop loads.
TEST_F(WorkbenchTest, AFifoASocketAndAFileOfOnlyAHeaderAndBlankLinesAreRefusedWithTheirReasons) {
    const QString fifo = tmp.filePath(QStringLiteral("in/x.csv"));
    QDir().mkpath(tmp.filePath(QStringLiteral("in")));
    const Fifo pipe(fifo);
    ASSERT_TRUE(pipe.made());
    const QString socket = tmp.filePath(QStringLiteral("in/sock.csv"));
    const UnixSocket bound(socket);
    ASSERT_TRUE(bound.made());
    const QString headerOnly = writeFile(QStringLiteral("in/header.csv"), "a,b\r\n\r\n\r\n");
    const QString people = writeFile(QStringLiteral("in/people.csv"), "id,name\n1,Ann\n");
    ModalDriver driver;
    driver.then(ModalDriver::clickButton(QStringLiteral("Continue")));  // batch mode stays "Off"
    driver.then(ModalDriver::closeWindow());
    driver.then(ModalDriver::closeWindow());
    driver.then(ModalDriver::closeWindow());
    driver.then(acceptDelimited(window.get()));
    dropAndWait({fifo, socket, headerOnly, people}, 0, 2);  // the FIFO and the socket are not read
    EXPECT_FALSE(pipe.aReaderWaited());
    EXPECT_EQ(driver.seen,
              (QStringList{QStringLiteral("Multi File Precheck"),
                           QDir::toNativeSeparators(fifo) + QStringLiteral(" was not processed: it is not a regular file (a FIFO)"),
                           QDir::toNativeSeparators(socket) +
                               QStringLiteral(" was not processed: it is not a regular file (a socket)"),
                           QDir::toNativeSeparators(headerOnly) +
                               QStringLiteral(" was not processed: it holds only its header line and blank lines, no line to "
                                              "take the columns from"),
                           QStringLiteral("Import Delimited File")}));
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("people")});
}

TEST_F(WorkbenchTest, ACsvWithLineBreaksInQuotedCellsShowsTheSameRowsAsTheLoadBenchmark) {
    // A spreadsheet's CSV: CR LF line ends, also inside the quoted cells.
    const QString file = QStringLiteral(OSTREL_FIXTURES "/quoted_breaks_crlf.csv");
    const QString table = QStringLiteral("quoted_breaks_crlf");

    // The import window's sample keeps one row per record.
    QStringList sampleRows;
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        if (auto* importWindow = qobject_cast<WindowImportDelimited*>(w))
            sampleRows = importWindow->TextAreaSample->toPlainText().split(QLatin1Char('\n'));
        acceptDelimited(window.get())(w);
    });
    dropAndWait({file});
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Import Delimited File")});
    EXPECT_EQ(sampleRows.size(), 4);
    EXPECT_EQ(sampleRows.value(1), QString::fromUtf8("1,\"first line\u21B5second line\",10"));

    // The rows the result list shows...
    runQuery("SELECT * FROM " + table + " ORDER BY rowid");
    QList<QStringList> shown;
    const QAbstractItemModel* results = window->ListboxQueryResults()->model();
    for (int r = 0; r < results->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < results->columnCount(); ++c) row << cell(r, c);
        shown << row;
    }
    EXPECT_EQ(shown, (QList<QStringList>{{"1", "first line\nsecond line", "10"},
                                         {"2", "said \"hi\"\nthen, left\n\nlast", "20"},
                                         {"3", "plain", "30"}}));

    // ...are those the load benchmark's road gives.
    ScriptHost benchHost;
    Session benchSession(&benchHost);
    const Bench::Loaded loaded = Bench::loadThroughEngine(benchSession, benchHost, file, root);
    EXPECT_EQ(loaded.table, table);
    EXPECT_EQ(loaded.linesSkipped, 0);
    EXPECT_TRUE(loaded.messages.isEmpty()) << loaded.messages.join("|").toStdString();
    QList<QStringList> benchRows;
    auto rs = benchSession.MyDataBase->select("SELECT * FROM " + table + " ORDER BY rowid");
    ASSERT_TRUE(rs);
    for (qint64 r = 0; r < rs->recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < rs->fieldCount(); ++c) row << rs->value(r, c);
        benchRows << row;
    }
    EXPECT_EQ(benchRows, shown);
}

TEST_F(WorkbenchTest, QueryErrorShowsItsMessageAndAddsTheSqlLogLine) {
    ASSERT_TRUE(window->session().MyDataBase->connect());
    ModalDriver driver;
    runQuery(QStringLiteral("SELECT nope FROM nowhere"));
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Query Error - no such table: nowhere")});
    ASSERT_EQ(window->session().sqlLog.size(), 1);
    static const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:  \\(1\\)  no such table: nowhere$"));
    EXPECT_TRUE(line.match(window->session().sqlLog.lines()[0]).hasMatch()) << window->session().sqlLog.lines()[0].toStdString();
    EXPECT_EQ(window->TextAreaSqlLog()->toPlainText(), window->session().sqlLog.lines()[0]);
    EXPECT_EQ(window->TabPanelMain()->currentIndex(), 0);  // no rows: the editor stays in front
    EXPECT_TRUE(window->LabelRecordCount()->text().isEmpty());
    EXPECT_EQ(window->ListboxPerf()->topLevelItemCount(), 1);

    // A second failing run adds its own line; both show, joined by CR LF.
    runQuery(QStringLiteral("SELEC 1"));
    ASSERT_EQ(window->session().sqlLog.size(), 2);
    EXPECT_EQ(window->TextAreaSqlLog()->toPlainText(), window->session().sqlLog.lines().join(QStringLiteral("\n")));
    EXPECT_EQ(driver.seen.size(), 2);
}

TEST_F(WorkbenchTest, RunQueryIsRefusedWhileARunIsInFlightOrALoadRuns) {
    ASSERT_TRUE(window->session().MyDataBase->connect());
    window->TextAreaQuery()->setPlainText(kEndlessQuery);
    QTest::mouseClick(window->PushButtonRunQueryNew(), Qt::LeftButton);
    ASSERT_TRUE(window->queryRunner()->isRunning());
    EXPECT_FALSE(window->PushButtonRunQueryNew()->isEnabled());
    EXPECT_FALSE(window->PushButtonRunQuery()->isEnabled());
    EXPECT_FALSE(window->ProgressWheelQueryThread()->isHidden());

    // Neither path starts a second run, whichever way it is reached.
    ModalDriver driver;
    window->TextAreaQuery()->setPlainText(QStringLiteral("SELECT 1"));
    window->PushButtonRunQueryNew_Action();
    window->PushButtonRunQuery_Action();
    // Once the window's poll has looked at the run after the presses (a run they had started, or
    // ended, would show its outcome there), unless the run has ended before.
    int polls = 0;
    const QMetaObject::Connection polled =
        QObject::connect(window->TimerQueryProcess(), &QTimer::timeout, [&] { ++polls; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return polls > 0 || !window->queryRunner()->isRunning(); }, 60000));
    QObject::disconnect(polled);
    EXPECT_EQ(window->queryRunner()->PerfQueryText, kEndlessQuery);
    EXPECT_EQ(window->ListboxPerf()->topLevelItemCount(), 0);
    EXPECT_TRUE(window->LabelRecordCount()->text().isEmpty());
    EXPECT_TRUE(window->queryRunner()->isRunning());

    window->queryRunner()->stop();
    EXPECT_FALSE(window->queryRunner()->isRunning());
    EXPECT_TRUE(window->PushButtonRunQueryNew()->isEnabled());
    EXPECT_TRUE(window->PushButtonRunQuery()->isEnabled());
    EXPECT_TRUE(driver.seen.isEmpty());

    // While a load runs both buttons are refused too.
    window->session().batch.FileDropInProgress = true;
    QTest::mouseClick(window->PushButtonRunQueryNew(), Qt::LeftButton);
    EXPECT_FALSE(window->queryRunner()->isRunning());
    QTest::mouseClick(window->PushButtonRunQuery(), Qt::LeftButton);
    EXPECT_EQ(window->ListboxPerf()->topLevelItemCount(), 0);
    window->session().batch.FileDropInProgress = false;

    // Once free again the hidden button runs the query at once.
    QTest::mouseClick(window->PushButtonRunQuery(), Qt::LeftButton);
    EXPECT_EQ(window->LabelRecordCount()->text(), QStringLiteral("Rows: 1"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    EXPECT_TRUE(driver.seen.isEmpty());
}

TEST_F(WorkbenchTest, PageControlsReachTheirComponents) {
    auto db = window->session().MyDataBase;
    ASSERT_TRUE(db->connect());
    db->execute(QStringLiteral("CREATE TABLE t (a varchar, b varchar)"));
    db->execute(QStringLiteral("INSERT INTO t VALUES ('1', 'x')"));
    window->session().SQLRecordNamesList = {QStringLiteral("t.a"), QStringLiteral("t.b")};

    // "Style" colours keywords, qualified names and literals.
    const QString query = QStringLiteral("SELECT t.a FROM t WHERE b = 'x'");
    window->TextAreaQuery()->setPlainText(query);
    QTest::mouseClick(window->PushButtonColorQuery(), Qt::LeftButton);
    QueryHighlighter* colours = window->TextAreaQuery()->highlighter();
    EXPECT_EQ(colours->styleAt(0), QueryStyle::Keyword);
    EXPECT_EQ(colours->styleAt(static_cast<int>(query.indexOf(QStringLiteral("t.a")))), QueryStyle::Name);
    EXPECT_EQ(colours->styleAt(static_cast<int>(query.indexOf(QLatin1Char('\'')))), QueryStyle::Literal);
    EXPECT_EQ(window->TextAreaQuery()->toPlainText(), query);

    // The editor tells the save state in the window's label.
    EXPECT_EQ(window->LabelQuerySaveStatus()->text(), QStringLiteral("Unsaved"));
    window->TextAreaQuery()->clear();
    EXPECT_EQ(window->LabelQuerySaveStatus()->text(), QStringLiteral("Saved"));

    // "Refresh" fills the overview.
    window->TabPanelMain()->setCurrentIndex(3);
    QTest::mouseClick(window->PushButtonRefreshInfo(), Qt::LeftButton);
    ASSERT_EQ(window->ListboxSQLinfo()->topLevelItemCount(), 2);
    EXPECT_EQ(rowTexts(window->ListboxSQLinfo(), 1), (QStringList{"t", "b", "2", "x"}));

    // "Export" opens the export window over the result list.
    runQuery(QStringLiteral("SELECT * FROM t"));
    ModalDriver driver;
    QTest::mouseClick(window->PushButtonExportQueryResults(), Qt::LeftButton);
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Export Options")});

    // A double-click on a performance row opens the query review titled with the run's start.
    QTreeWidgetItem* row = window->ListboxPerf()->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    driver.then(ModalDriver::clickButton(QStringLiteral("Revert")));
    emit window->ListboxPerf()->itemDoubleClicked(row, 0);
    EXPECT_EQ(driver.seen.value(1), row->text(0));
    EXPECT_EQ(window->TextAreaQuery()->toPlainText(), QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(window->TabPanelMain()->currentIndex(), 0);

    // A double-click on a result cell sends it to "Item Details".
    window->TabPanelMain()->setCurrentIndex(1);
    const QRect cellRect = window->ListboxQueryResults()->visualRect(window->ListboxQueryResults()->model()->index(0, 1));
    QTest::mouseDClick(window->ListboxQueryResults()->viewport(), Qt::LeftButton, {}, cellRect.center());
    EXPECT_EQ(window->TextAreaInspector()->toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(window->TabPanelMain()->currentIndex(), 2);
}

TEST_F(WorkbenchTest, SaveQueryAndLoadQueryGoThroughTheProjectsQueriesFolder) {
    const QString project = TestProjects::open(window->session(), QDir(root).filePath(QStringLiteral("p1")));
    const QString file = QDir(project).filePath(QStringLiteral("Queries/monthly.txt"));

    const QString query = QStringLiteral("/* monthly */\nSELECT 1");
    window->TextAreaQuery()->setPlainText(query);
    {
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(file));
        window->SaveQuery()->trigger();
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Save as")});
    }
    EXPECT_EQ(readBytes(file), query.toUtf8());
    EXPECT_EQ(window->LabelQuerySaveStatus()->text(), QStringLiteral("Saved"));

    window->TextAreaQuery()->setPlainText(QStringLiteral("SELECT 2"));
    EXPECT_EQ(window->LabelQuerySaveStatus()->text(), QStringLiteral("Unsaved"));
    {
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(file));
        window->LoadQuery()->trigger();
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Select a file")});
    }
    EXPECT_EQ(window->TextAreaQuery()->toPlainText(), query);
    EXPECT_EQ(window->LabelQuerySaveStatus()->text(), QStringLiteral("Saved"));
    QStringList events;
    for (int r = 0; r < window->ListboxFileUse()->topLevelItemCount(); ++r) events << rowTexts(window->ListboxFileUse(), r).value(1);
    EXPECT_EQ(events, (QStringList{QStringLiteral("Query Saved"), QStringLiteral("Query Read")}));
}

TEST_F(WorkbenchTest, FixedWidthStatementMarkedIntoFourFieldsLoadsAndIsRememberedForTheNextLoad) {
    // A project is open, so "Remember" is offered.
    const QString project = TestProjects::open(window->session(), QDir(root).filePath(QStringLiteral("accounts")));
    const QString sources = QDir(project).filePath(QStringLiteral("Data Sources"));

    // A header-less bank statement: date, description, amount and balance in fixed columns,
    // CR LF line ends, one description with a non-ASCII letter, one with single and one with
    // double quotes.
    const QByteArray bytes = readBytes(QStringLiteral(OSTREL_FIXTURES "/bank-statement.txt"));
    ASSERT_FALSE(bytes.isEmpty());
    const QString statement = writeFile(QStringLiteral("in/bank-statement.txt"), bytes);
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 30);
    const QList<MarkedField> fields = {
        {QStringLiteral("posted"), 0, 10},
        {QStringLiteral("description"), 11, 32},
        {QStringLiteral("amount"), 43, 10},
        {QStringLiteral("balance"), 53, 11},
    };

    QString proposed;
    {
        ModalDriver driver;
        driver.then(markAndAcceptFixedWidth(window.get(), fields, true, &proposed));
        dropAndWait({statement});
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Import Fixed Width File")});
    }
    EXPECT_EQ(proposed, QStringLiteral("bankstatement"));
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("bankstatement")});

    // Every field of every line, cut at its columns with the blanks around it removed.
    const auto checkTable = [&] {
        runQuery(QStringLiteral("SELECT * FROM bankstatement"));
        EXPECT_EQ(window->LabelRecordCount()->text(), QStringLiteral("Rows: 30"));
        QAbstractItemModel* result = window->ListboxQueryResults()->model();
        ASSERT_EQ(result->columnCount(), 4);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(result->headerData(c, Qt::Horizontal).toString(), fields[c].name);
        ASSERT_EQ(result->rowCount(), 30);
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(cell(r, c), lines[r].mid(fields[c].from, fields[c].length).trimmed()) << r << "," << c;
    };
    checkTable();
    EXPECT_EQ(cell(1, 1), QStringLiteral("CARD PAYMENT GROCER OSLO"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-45.20"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("O'BRIEN'S PUB"));
    EXPECT_EQ(cell(4, 1), QStringLiteral("TRANSFER \"SAVINGS\""));
    EXPECT_EQ(cell(5, 1), QStringLiteral("CAFÉ NORD"));

    // "Remember" wrote the settings beside the project's data sources ...
    EXPECT_TRUE(QFileInfo::exists(QDir(sources).filePath(QStringLiteral("bank-statement.txt.conf"))));

    // ... so a file of that name, from another folder, loads without any window.
    const QString again = writeFile(QStringLiteral("elsewhere/bank-statement.txt"), bytes);
    {
        ModalDriver driver;
        dropAndWait({again}, 1);
        // Only the notice that the table is made anew: no import window.
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Replacing existing Table: bankstatement")});
    }
    EXPECT_EQ(window->session().MyDataBase->tableNames(), QStringList{QStringLiteral("bankstatement")});
    checkTable();
}

namespace {
// A query that keeps the database busy for many seconds, and ends by itself.
const QString kLongQuery = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 200000000) SELECT count(*) FROM c");

QStringList captionsOf(const QMenu& menu) {
    QStringList captions;
    for (const QAction* a : menu.actions()) captions << a->text();
    return captions;
}
}  // namespace

TEST_F(WorkbenchTest, FilesDroppedOrChosenDuringAQueryWaitForItsEnd) {
    const QString sales = writeFile(QStringLiteral("in/sales.csv"), "id,name\n1,Ann\n2,Bob\n");
    TestProjects::open(window->session(), tmp.filePath(QStringLiteral("Ostrel Projects/p")));
    const QString more = writeFile(QStringLiteral("Ostrel Projects/p/Data Sources/more.csv"), "key,value\n1,xyz\n");
    ASSERT_TRUE(window->session().MyDataBase->connect());

    window->TextAreaQuery()->setPlainText(kEndlessQuery);
    QTest::mouseClick(window->PushButtonRunQueryNew(), Qt::LeftButton);
    ASSERT_TRUE(window->queryRunner()->isRunning());
    EXPECT_FALSE(window->PushButtonRefreshInfo()->isEnabled());  // the overview would wait for the query

    // A drop is taken and waits: nothing is read, nothing touches the database.
    const auto mime = filesMime({sales});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop is taken up once the drop event has returned: it waits (or, wrongly, is read).
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->WaitingLoads().isEmpty() || filesRead() > 0; }, 60000));
    EXPECT_EQ(window->WaitingLoads(), QList<QStringList>{QStringList{sales}});
    EXPECT_EQ(filesRead(), 0);

    // Files chosen with Load Data wait behind it.
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(more));
    EXPECT_TRUE(window->_FileLoadData_Action());
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Select file(s)")});
    EXPECT_EQ(window->WaitingLoads(), (QList<QStringList>{QStringList{sales}, QStringList{more}}));
    EXPECT_EQ(filesRead(), 0);
    EXPECT_TRUE(window->queryRunner()->isRunning());

    // Once the query has ended they load in order, each through its import window.
    driver.then(acceptDelimited(window.get(), QStringLiteral("sales")));
    driver.then(acceptDelimited(window.get(), QStringLiteral("more")));
    window->queryRunner()->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return filesRead() == 2 && !window->session().batch.FileDropInProgress; }, 120'000));
    EXPECT_EQ(window->session().MyDataBase->tableNames(), (QStringList{QStringLiteral("sales"), QStringLiteral("more")}));
    EXPECT_TRUE(window->WaitingLoads().isEmpty());
    EXPECT_TRUE(window->PushButtonRefreshInfo()->isEnabled());
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("Select file(s)"), QStringLiteral("Import Delimited File"),
                                        QStringLiteral("Import Delimited File")}));
}

TEST_F(WorkbenchTest, MenusAndDialogsDuringAQueryOfferTheNamesKeptWithoutWaitingForIt) {
    const QString csv = writeFile(QStringLiteral("in/sales.csv"), "id,name\n1,Ann\n");
    {
        ModalDriver driver;
        driver.then(acceptDelimited(window.get(), QStringLiteral("sales")));
        dropAndWait({csv});
    }
    BesideWatch selects("LIMIT 200000000");
    BesideWatch::attachAtStarts(window->session().MyDataBase->handle());
    window->TextAreaQuery()->setPlainText(kLongQuery);
    QTest::mouseClick(window->PushButtonRunQueryNew(), Qt::LeftButton);
    ASSERT_TRUE(window->queryRunner()->isRunning());
    // The worker is inside its select now: it has begun running it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return selects.beside() > 0; }, 60000));

    // The editor's menu: built from the names kept after the load. Had it read the database, it
    // would have waited for the query to finish.
    QStringList captions;
    window->TextAreaQuery()->setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        captions = captionsOf(menu);
        return nullptr;
    });
    window->TextAreaQuery()->TextAreaQuery_MouseDown(QPoint(0, 0), false);
    EXPECT_TRUE(captions.contains(QStringLiteral("SELECT * FROM \"sales\""))) << captions.join('|').toStdString();
    EXPECT_FALSE(window->ThreadQueryProcess()->completed());

    // Edit > Replace lists the kept column names at once too.
    window->_EditReplace_Action();
    WindowReplaceDialog* replace = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<WindowReplaceDialog*>(w); d && d->isVisible()) replace = d;
    ASSERT_NE(replace, nullptr);
    QStringList offered;
    for (int i = 0; i < replace->ComboBoxReplace->count(); ++i) offered << replace->ComboBoxReplace->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("sales.id"), QStringLiteral("sales.name")}));
    EXPECT_FALSE(window->ThreadQueryProcess()->completed());
    replace->close();
    window->queryRunner()->stop();

    // A finished query that made a table: the kept names follow it.
    ModalDriver driver;  // answers its "Nothing Matched - " box
    runQuery(QStringLiteral("CREATE TABLE made AS SELECT 1 AS x"));
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Nothing Matched - ")});
    window->TextAreaQuery()->TextAreaQuery_MouseDown(QPoint(0, 0), false);
    EXPECT_TRUE(captions.contains(QStringLiteral("SELECT * FROM \"made\""))) << captions.join('|').toStdString();
}

// The names that menus and dialogs offer are read again after every change of the tables: a load,
// a query that made a table, Load Database, Close Project that kept a table. A table whose name is
// megabytes long takes SQLite a while to read each time, so each read runs beside the window's
// thread, never on it, and the names it reads are the ones then offered. Close Project reads the
// list of tables it drops and the tables that refer to the one it keeps beside the window too.
TEST_F(WorkbenchTest, TheNamesMenusOfferAreReadBesideTheWindowAfterEveryChangeOfTheTables) {
    const QString longName = QString(2 * 1024 * 1024, u'n');
    const QString quoted = SQLiteDatabase::quoteName(longName);
    Session& session = window->session();
    TestProjects::open(session, QDir(root).filePath(QStringLiteral("p")));
    ASSERT_TRUE(session.MyDataBase->connect());
    ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE %1 (c)").arg(quoted)).ok());
    // A database to load, holding the long-named table and one that refers to it.
    const QString other = tmp.filePath(QStringLiteral("other.sqlite"));
    {
        SQLiteDatabase file;
        file.setDatabaseFile(other);
        ASSERT_TRUE(file.createDatabaseFile());
        ASSERT_TRUE(file.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY)").arg(quoted)).ok());
        ASSERT_TRUE(file.execute(QStringLiteral("CREATE TABLE child (pid INTEGER REFERENCES %1(id))").arg(quoted)).ok());
        ASSERT_TRUE(file.execute(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(quoted)).ok());
        ASSERT_TRUE(file.execute(QStringLiteral("INSERT INTO child VALUES (1)")).ok());
    }
    const QString csv = writeFile(QStringLiteral("in/sales.csv"), "id,name\n1,Ann\n");

    BesideWatch watch;
    BesideWatch::attach(session.MyDataBase->handle());
    const auto tablesOffered = [&] {
        QStringList tables;
        for (const TableColumns& t : session.KnownTables.tables) tables << t.table;
        return tables;
    };
    const QStringList longOnly{longName};

    // The read of a table's columns; for Close Project also every read of the list of tables (the
    // list it drops, the tables that refer to one it kept, the names left).
    const std::string columnsRead = "pragma_table_info", tablesRead = "sqlite_master";
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList offered;
        std::string counted;
    } changes[] = {
        {"a load",
         [&] {
             ModalDriver driver;
             driver.then(acceptDelimited(window.get(), QStringLiteral("sales")));
             dropAndWait({csv});
         },
         {longName, QStringLiteral("sales")},
         columnsRead},
        {"a query that made a table",
         [&] {
             ModalDriver driver;  // answers its "Nothing Matched - " box
             runQuery(QStringLiteral("CREATE TABLE made AS SELECT 1 AS x"));
         },
         {longName, QStringLiteral("sales"), QStringLiteral("made")},
         columnsRead},
        {"Load Database",
         [&] {
             ModalDriver driver;  // answers "Connected"
             watch.watchNewConnections();  // the database it opens
             EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, other), CommandOutcome::Done);
             watch.stopWatchingNewConnections();
             EXPECT_EQ(driver.seen, QStringList{QStringLiteral("Connected")});
             ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("PRAGMA foreign_keys = ON")).ok());
         },
         {longName, QStringLiteral("child")},
         columnsRead},
        {"Close Project, the referred-to table kept",
         [&] {
             ModalDriver driver;
             driver.then(ModalDriver::clickButton(QStringLiteral("Close")));
             EXPECT_TRUE(window->_CloseProjectItem_Action());
             EXPECT_EQ(driver.seen.size(), 2);  // the question, and the kept table
         },
         longOnly,
         tablesRead},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        watch.count(c.counted);
        c.change();
        EXPECT_EQ(watch.onWindowThread(), 0);
        EXPECT_GT(watch.beside(), 0);
        EXPECT_TRUE(tablesOffered() == c.offered) << tablesOffered().join(QStringLiteral(", ")).right(200).toStdString();
    }
}
