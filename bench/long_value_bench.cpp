// Drives the real main window offscreen where names, values, messages and query texts of megabytes
// meet it (a table or column name another tool gave, SQLite's words about it, a JSON document in a
// cell, a generated query, a CSV field), and measures in each place the longest time the
// user-interface thread went without running its event loop (a 10 ms timer on that thread records
// the longest gap between two of its ticks). Each row below is a place, reached the way a user
// reaches it: through the menus, buttons, dialogs and drops of the window.
//
//   long_value_bench [--row N] [--time-limit S] [--megabytes N] [--in FOLDER]
//
//   --row N         runs row N alone, in this process (without it every row runs, each in a child
//                   process of this benchmark)
//   --time-limit S  a row still running after S seconds is ended (default 60)
//   --megabytes N   the long names, the long cells and the longer error hold N MiB (default 10)
//   --in FOLDER     the folder a row works in (default: a temporary one)
//
// The rows:
//    1  Save Database onto an existing file named "<b>db.sqlite": the file dialog, its overwrite
//       question (answered yes), the save and its message
//    2  a table whose name is N MB long: the Info page's Refresh, the query editor's SQL menu, a
//       CSV dropped and loaded beside it, Close Project keeping it (the names offered read again)
//    3  a column whose name is N MB long: SELECT * through Run Query, a repaint of the header
//    4  a query whose SQLite error is 1 MB long (a CHECK constraint's name): the error box, the
//       SQL log on the Info page
//    5  the same with an error N MB long
//    6  a cell of N MB, the Info page's sample value: Refresh, the page left and entered again
//    7  a 5 MB query file of 80-character lines: Load Query, Style, a few keys typed
//    8  a 5 MB query file on one line, an INSERT of many rows: the same
//    9  a 5 MB query file on one line, an INSERT of one blob (a single run of hexadecimal digits):
//       the same
//   10  a CSV whose field is 1 MB long (with a line break in it, and as a column name) dropped on
//       the window: the delimited import window's opening, its sample row stepped through, the
//       value's tool tip, the column list repainted
//   11  a cell of N MB in the result list: shown, hovered (the label under the list shows it), its
//       page left and entered again, sent to "Item Details"
//   12  a 5 MB query of 80-character lines run, then its row of the performance list double-clicked:
//       the Query Review window's opening, Ctrl+End and Ctrl+Home, Ctrl+A and Ctrl+C, a letter typed
//       and Ctrl+A and Ctrl+C again, Close
//   13  a folder named "<img src=&#47;…&#47;fifo>" (an image tag naming a FIFO) at the end of a path
//       as long as the file system takes, an entry of the file dialog's sidebar: Load Query's
//       dialog opened, the pointer resting on the entry (its tool tip)
//   14  the same folder shown in Load Query's dialog, renamed away by another program, then chosen
//       in Look in: the list opened, the choice and the box that tells of it
//   15  the query editor laying out runs of hexadecimal digits (no place to break the line) of
//       10,000 to 120,000 characters: shown, a digit typed into the run
//   16-19  Load Query of query files with one long ordinary line: IN lists of 26,518 and 107,918
//       characters, a dump whose INSERT holds a text of 37,831 characters, a saved query two of
//       whose lines were joined (34,893 characters); the time until the text is shown too
//   20  Load Query of a file with a blob literal of 100,000 digits
//   21-36  Load Query at the window's usual width, then at its narrowest (its minimum size), of: a
//       line of 20 runs of 49,999 letters joined by blanks; 20 letters of 49,998 combining marks
//       each; one such letter; 999,999 characters of Thai with no blanks; 999,999 ideographs of
//       CJK Extension B; a run of 49,999 letters; a minified JSON array of 60,015 characters; a
//       dump holding a blob of 60,000 hexadecimal digits. Each: the time until shown (or refused),
//       Ctrl+End, Ctrl+Home, a letter and a Backspace at the end of the longest line, Style, and
//       the window resized to the other width with the text in it
//   37-44  the same, at each width, for the most the editor takes of what is slower than plain
//       text: 100,000 characters of Thai, 500,000 of CJK Extension B, 6,578 letters of 30
//       combining marks each, and a line of 1,000,000 characters in runs of 200 (the longest it
//       still wraps at word boundaries) joined by blanks
//   45-46  a result cell of one letter and 49,998 combining marks at the usual and the narrowest
//       width: shown, the pointer over it, its page left and entered again, a repaint, Item Details
//   47-58  Load Query, as rows 21-36, of one line of 999,998 characters alternating two scripts or
//       directions, where Qt lays out a new item at every character: `a`+`β` with a blank after every
//       198 characters and with none, `a`+`क` with a blank after every 198 and with none, `a`+`א`,
//       `1`+`١`
//   59-66  the same, at each width, for the longest such line the editor takes: `a`+`β` with
//       blanks, `a`+`क`, `a`+`א`, `1`+`١`
//   67-70  Load Query, as rows 21-36, of 10 and of 40 lines of 999,999 characters each
//   71-72  the same for the most the editor takes in long lines: a line of 999,999 characters at the
//       top and one of 500,001 at the end, 19,920 characters in lines of 80 between them
//   73-76  an input method's composing text at the end of a run of letters, at each width: 1,000,000
//       letters, and 999,998 digits alternating `1` and `١`; shown, then taken back
//   77-80  Load Query, as rows 21-36, of 4,000,000 characters in lines of 80 between two lines of
//       200,000 (the longest it takes among so many), and with a line of 999,999 at the end (where
//       Ctrl+End lays out the lines before the last one by one)
//
// Prints, for each row, a line naming it and its target (~100 ms for names, values and messages,
// ~1 s for a 5 MB query in the editor), the longest gap of each of its phases, and the row's
// longest gap; a phase still under way when the time limit ends its row reads "did not come back
// within S s". Progress and what each phase saw go to stderr. Message boxes are closed as they
// come up, menus once they have been up for a moment.

#include "BenchSupport.h"
#include "WindowBench.h"

#include "dialogs/WindowQueryReview.h"
#include "engine/DatabaseFiles.h"
#include "engine/Projects.h"
#include "engine/SQLiteDatabase.h"
#include "engine/SqlNames.h"
#include "import/ImportWidgets.h"
#include "import/WindowImportDelimited.h"
#include "gui/LongQueries.h"
#include "ui/EditorText.h"
#include "support/TestProjects.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListModel.h"
#include "workbench/ResultListView.h"
#include "workbench/SqlLogDisplay.h"
#include "workbench/Window1.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

#include <climits>
#include <sys/stat.h>

namespace {

using Bench::pause;
using Bench::waitUntil;

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kQueryBytes = 5 * kMiB;  // the size of the query files
constexpr int kInfoPage = 3;
// What a row prints as a phase begins; the benchmark running the row in a child process reads it
// to name the phase a row was ended in, and prints the rest.
constexpr char kUnderWay[] = " ...\n";

// The work of one row: the window, the gaps of its phases and the answers to its modal windows.
class RowRun {
public:
    RowRun(Bench::BenchWindow& bench, qint64 megabytes) : bench(bench), megabytes(megabytes) {}

    Bench::BenchWindow& bench;
    const qint64 megabytes;
    Bench::GapMonitor gaps;
    Bench::ModalAnswers answers;
    double longestMs = 0;

    Window1& window() { return bench.window(); }
    Session& session() { return bench.session(); }
    QTabWidget* tabs() { return window().TabPanelMain(); }

    void begin(const char* phase) {
        phase_ = phase;
        std::printf("  %s%s", phase, kUnderWay);
        std::fflush(stdout);
        gaps.begin(phase);
    }
    void end() {
        gaps.end();
        longestMs = std::max(longestMs, gaps.phaseLongestMs());
        std::printf("  %s: %.1f ms\n", phase_, gaps.phaseLongestMs());
        std::fflush(stdout);
    }
    void measure(const char* phase, const std::function<void()>& work) {
        begin(phase);
        work();
        end();
    }

    // Runs the SQL on the working database (setting a row up; never measured).
    bool setUp(const QString& sql) {
        SQLiteDatabase* db = session().MyDataBase.get();
        const DbStatus done =
            db && db->connect() ? db->execute(sql) : DbStatus{true, 0, QStringLiteral("no working database")};
        if (!done.ok()) std::fprintf(stderr, "could not set the row up: %s\n", qPrintable(done.errorMessage.left(200)));
        return done.ok();
    }

    // Opens a project in the folder (the file commands ask for one) and returns its folder.
    QString openProject() {
        return TestProjects::open(session(), QDir(bench.folder()).filePath(QStringLiteral("project")));
    }

    // Runs the editor's text through Run Query; the run has ended (its outcome shown) on return.
    void runQuery() {
        window().PushButtonRunQueryNew()->click();
        waitUntil([&] { return !window().queryRunner()->isRunning(); });
        pause(300);
    }

    // The Info page shown, then Refresh pressed on it.
    void refreshInfo() {
        tabs()->setCurrentIndex(kInfoPage);
        pause(200);
        measure("the Info page's Refresh", [&] {
            window().PushButtonRefreshInfo()->click();
            pause(300);
        });
    }

private:
    const char* phase_ = "";
};

// `chars` characters of words and blanks, as a long text has.
QString longText(qint64 chars) {
    const QString word = QStringLiteral("lorem ips ");
    return word.repeated(chars / word.size() + 1).left(chars);
}

// The SQL text of a value of about `bytes` characters, made by SQLite itself: each pair of hex
// zeros becomes ten characters.
QString longValueSql(qint64 bytes) {
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', 'lorem ips ')").arg(bytes / 10);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file dialog given the path as the user's choice and accepted.
void chooseFile(QWidget* w, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) {
        std::fprintf(stderr, "  a window other than a file dialog came up: %s\n", qPrintable(w->windowTitle()));
        Bench::ModalAnswers::dismiss(w);
        return;
    }
    dialog->selectFile(path);
    // The name field keeps its text while it has the focus: the choice goes in there too.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

// The pointer moved to a point of the list's viewport, as the window system reports it: the
// hover (which repaints the row under the pointer) and the move (which fills the label).
void moveOver(QAbstractItemView* view, const QPoint& at, const QPoint& from) {
    QWidget* viewport = view->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QHoverEvent hover(QEvent::HoverMove, QPointF(at), global, QPointF(from));
    QCoreApplication::sendEvent(viewport, &hover);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
}

// A key pressed and released on the widget, as the window system delivers it.
void typeKey(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

// ---- The rows ------------------------------------------------------------------------------------

bool saveOverExistingFile(RowRun& run) {
    const QString target = QDir(run.openProject()).filePath(QStringLiteral("<b>db.sqlite"));
    {
        SQLiteDatabase old;
        old.setDatabaseFile(target);
        if (!old.createDatabaseFile() || !old.execute(QStringLiteral("CREATE TABLE old_table(x)")).ok()) return false;
    }
    if (!run.setUp(QStringLiteral("CREATE TABLE sales AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                  "FROM n WHERE i < 1000) SELECT i AS id, 'customer ' || i AS name FROM n")))
        return false;
    QString question;
    Qt::TextFormat format = Qt::AutoText;
    run.answers.then([&](QWidget* w) { chooseFile(w, target); }).then([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            question = box->text();
            format = box->textFormat();
        }
        Bench::ModalAnswers::answerYes(w);
    });
    run.measure("Save Database onto the file, its overwrite question answered yes", [&] {
        run.window().SaveDB()->trigger();
        pause(300);
    });
    std::fprintf(stderr, "  the overwrite question (%s): %s\n",
                 format == Qt::PlainText ? "plain text" : (format == Qt::RichText ? "rich text" : "Qt's guess"),
                 qPrintable(question));
    SQLiteDatabase saved;
    saved.setDatabaseFile(target);
    const auto count = saved.connect() ? saved.select(QStringLiteral("SELECT count(*) FROM sales")) : nullptr;
    const bool replaced = count && count->recordCount() && count->value(0, 0) == QLatin1String("1000");
    std::fprintf(stderr, "  the file %s\n", replaced ? "now holds the saved table" : "does NOT hold the saved table");
    for (const QString& m : run.answers.messages.mid(1))
        std::fprintf(stderr, "  message: %s\n", qPrintable(m.left(200)));
    return true;
}

bool longTableName(RowRun& run) {
    const QString name = longText(run.megabytes * kMiB);
    if (!run.setUp(QStringLiteral("CREATE TABLE %1 (id, note)").arg(SQLiteDatabase::quoteName(name))) ||
        !run.setUp(QStringLiteral("INSERT INTO %1 VALUES (1, 'plain')").arg(SQLiteDatabase::quoteName(name))))
        return false;
    run.refreshInfo();
    std::fprintf(stderr, "  the overview lists %d rows\n", run.window().ListboxSQLinfo()->topLevelItemCount());
    run.tabs()->setCurrentIndex(0);
    pause(200);
    run.answers.closePopupsAfterMs = 300;
    QueryTextArea* editor = run.window().TextAreaQuery();
    run.measure("the query editor's SQL menu opened (closed after 300 ms)", [&] {
        editor->TextAreaQuery_MouseDown(editor->mapToGlobal(QPoint(20, 20)), false);
        pause(100);
    });
    run.answers.closePopupsAfterMs = 0;

    // A small CSV dropped and accepted: the load reads the names that menus offer again, with the
    // long one among them.
    const QString csv = QDir(run.bench.folder()).filePath(QStringLiteral("small.csv"));
    if (!writeFile(csv, "id,name\n1,Ann\n2,Bob\n")) return false;
    run.window().AcceptDataDrops();
    run.answers.then([](QWidget* w) {
        if (auto* import = qobject_cast<WindowImportDelimited*>(w))
            import->PushButtonAccept->click();
        else
            Bench::ModalAnswers::dismiss(w);
    });
    run.begin("a CSV dropped and loaded beside it, the names offered read again");
    Bench::dropOn(&run.window(), {csv});
    waitUntil([&] {
        return !run.session().busy() && run.window().ListboxFileUse()->topLevelItemCount() > 0 &&
               run.session().KnownTables.tables.size() == 2;
    });
    run.end();

    // Close Project that keeps it (another table refers to it while foreign keys are on): the names
    // left are read again.
    const QString quoted = SQLiteDatabase::quoteName(name);
    if (!run.setUp(QStringLiteral("CREATE TABLE child (pid REFERENCES %1(id))").arg(quoted)) ||
        !run.setUp(QStringLiteral("CREATE UNIQUE INDEX long_id ON %1 (id)").arg(quoted)) ||
        !run.setUp(QStringLiteral("INSERT INTO child VALUES (1)")) || !run.setUp(QStringLiteral("PRAGMA foreign_keys = ON")))
        return false;
    run.answers.then([](QWidget* w) {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String("Close")) return b->click();
        Bench::ModalAnswers::dismiss(w);
    });
    run.measure("Close Project, the long-named table kept, the names left read again", [&] {
        run.window()._CloseProjectItem_Action();
        pause(100);
    });
    std::fprintf(stderr, "  the names offered hold %zu table(s)\n", run.session().KnownTables.tables.size());
    return true;
}

bool longColumnName(RowRun& run) {
    const QString name = SQLiteDatabase::quoteName(longText(run.megabytes * kMiB));
    if (!run.setUp(QStringLiteral("CREATE TABLE wide (id, %1)").arg(name)) ||
        !run.setUp(QStringLiteral("INSERT INTO wide VALUES (1, 'a'), (2, 'b'), (3, 'c')")))
        return false;
    run.window().TextAreaQuery()->setPlainText(QStringLiteral("SELECT * FROM wide"));
    pause(100);
    run.measure("SELECT * through Run Query", [&] { run.runQuery(); });
    std::fprintf(stderr, "  %s; the result page is %s\n", qPrintable(run.window().LabelRecordCount()->text()),
                 run.tabs()->currentIndex() == 1 ? "shown" : "NOT shown");
    run.measure("a repaint of the result list's header", [&] {
        run.window().ListboxQueryResults()->horizontalHeader()->viewport()->repaint();
        pause(100);
    });
    return true;
}

bool longError(RowRun& run, qint64 bytes) {
    if (!run.setUp(QStringLiteral("CREATE TABLE checked (x, CONSTRAINT %1 CHECK (x > 0))")
                       .arg(SQLiteDatabase::quoteName(longText(bytes)))))
        return false;
    run.window().TextAreaQuery()->setPlainText(QStringLiteral("INSERT INTO checked VALUES (0)"));
    pause(100);
    // When the box comes up tells the stall before it (the log line added, the box laid out) from
    // the one after it.
    QElapsedTimer clock;
    qint64 boxUpAfter = -1;
    run.answers.then([&](QWidget* w) {
        boxUpAfter = clock.elapsed();
        Bench::ModalAnswers::dismiss(w);
    });
    run.measure("the error box of Run Query", [&] {
        clock.start();
        run.runQuery();
    });
    std::fprintf(stderr, "  the box came up %lld ms after Run Query and said %lld characters\n",
                 static_cast<long long>(boxUpAfter),
                 static_cast<long long>(run.answers.messages.isEmpty() ? -1 : run.answers.messages.constLast().size()));
    SqlLogDisplay* log = run.window().queryRunner()->sqlLogDisplay();
    run.measure("the SQL log on the Info page", [&] {
        run.tabs()->setCurrentIndex(kInfoPage);
        waitUntil([&] { return log->upToDate(); });
        pause(300);
    });
    return true;
}

bool longSampleValue(RowRun& run) {
    if (!run.setUp(QStringLiteral("CREATE TABLE doc (id, body)")) ||
        !run.setUp(QStringLiteral("INSERT INTO doc VALUES (1, %1)").arg(longValueSql(run.megabytes * kMiB))))
        return false;
    run.refreshInfo();
    run.measure("the Info page left and entered again", [&] {
        run.tabs()->setCurrentIndex(0);
        pause(150);
        run.tabs()->setCurrentIndex(kInfoPage);
        pause(300);
    });
    return true;
}

// Load Query through its file dialog, choosing the file; the editor's page is shown.
void loadQuery(RowRun& run, const QString& path) {
    run.tabs()->setCurrentIndex(0);
    pause(100);
    run.answers.then([path](QWidget* w) { chooseFile(w, path); });
    run.measure("Load Query", [&] {
        run.window().LoadQuery()->trigger();
        pause(300);
    });
    std::fprintf(stderr, "  the editor holds %lld characters\n",
                 static_cast<long long>(run.window().TextAreaQuery()->document()->characterCount()));
    for (const QString& m : run.answers.messages) std::fprintf(stderr, "  message: %s\n", qPrintable(m.left(200)));
}

// Load Query of the file, then Style, then three letters and three Backspaces typed at the start
// of the text.
bool loadStyleAndType(RowRun& run, const QByteArray& text, const QString& name) {
    const QString path = QDir(run.openProject()).filePath(QStringLiteral("Queries/") + name);
    if (!writeFile(path, text)) return false;
    loadQuery(run, path);
    run.measure("Style", [&] {
        run.window().PushButtonColorQuery()->click();
        pause(300);
    });
    QueryTextArea* editor = run.window().TextAreaQuery();
    editor->moveCursor(QTextCursor::Start);
    run.measure("three letters and three Backspaces typed at the start", [&] {
        for (const auto& [key, letter] :
             {std::pair{Qt::Key_X, "x"}, std::pair{Qt::Key_Y, "y"}, std::pair{Qt::Key_Z, "z"}}) {
            typeKey(editor, key, QString::fromLatin1(letter));
            pause(50);
        }
        for (int i = 0; i < 3; ++i) {
            typeKey(editor, Qt::Key_Backspace);
            pause(50);
        }
        pause(200);
    });
    return true;
}

// A 5 MB query of SELECTs joined by UNION ALL, each line 80 characters.
QByteArray queryOfLinesText() {
    QByteArray text;
    for (qint64 i = 0; text.size() < kQueryBytes; ++i) {
        const QByteArray line = QStringLiteral("%1 %2, 'Anna A.', 'Oslo', 1234.56, 'paid in cash' FROM sales")
                                    .arg(i ? QStringLiteral("UNION ALL SELECT") : QStringLiteral("SELECT"))
                                    .arg(i, 6, 10, QLatin1Char('0'))
                                    .toUtf8();
        text += line.leftJustified(80, ' ') + '\n';
    }
    return text;
}

bool queryOfLines(RowRun& run) { return loadStyleAndType(run, queryOfLinesText(), QStringLiteral("lines.txt")); }

bool insertOfRowsOnOneLine(RowRun& run) {
    // One INSERT of many rows, on one line as a dump tool writes it, without blanks between values.
    QByteArray text = "INSERT INTO sales VALUES ";
    for (qint64 i = 1; text.size() < kQueryBytes; ++i)
        text += (i > 1 ? "," : "") + QStringLiteral("(%1,'C%2','Oslo',1234.56,'Y')")
                                         .arg(i)
                                         .arg(i % 100000, 5, 10, QLatin1Char('0'))
                                         .toUtf8();
    text += ';';
    return loadStyleAndType(run, text, QStringLiteral("rows on one line.txt"));
}

bool insertOfBlobOnOneLine(RowRun& run) {
    // One INSERT of a file's bytes as a blob literal, as SQLite's .dump writes one: a single run of
    // hexadecimal digits, with nowhere to wrap it at a word's end.
    std::mt19937 rng(Bench::kUsualSeed);
    QByteArray bytes(kQueryBytes / 2, Qt::Uninitialized);
    for (char& b : bytes) b = static_cast<char>(rng());
    const QByteArray text = "INSERT INTO files VALUES (1,'report.pdf',X'" + bytes.toHex().toUpper() + "');";
    return loadStyleAndType(run, text, QStringLiteral("blob on one line.txt"));
}

// ---- The query editor's limit --------------------------------------------------------------------

// Texts put straight into the editor, each shown and laid out: a run of hexadecimal digits (no
// place to break the line) of each length, then a key typed at its end. The query editor's limit
// on such runs comes from these figures.
bool editorLayoutByRunLength(RowRun& run) {
    QueryTextArea* editor = run.window().TextAreaQuery();
    std::fprintf(stderr, "  the editor's viewport is %d x %d\n", editor->viewport()->width(), editor->viewport()->height());
    for (const qint64 length : {10000, 25000, 40000, 50000, 60000, 80000, 100000, 120000}) {
        const QString text = longqueries::hexBlobInsert(length);
        editor->clear();
        pause(100);
        const QByteArray shown = QStringLiteral("a run of %1 characters shown").arg(length).toUtf8();
        run.measure(shown.constData(), [&] {
            editor->setPlainText(text);
            pause(200);
        });
        editor->moveCursor(QTextCursor::End);
        editor->moveCursor(QTextCursor::Left);  // inside the run
        editor->moveCursor(QTextCursor::Left);
        editor->moveCursor(QTextCursor::Left);
        const QByteArray typed = QStringLiteral("a digit typed into a run of %1 characters").arg(length).toUtf8();
        run.measure(typed.constData(), [&] {
            typeKey(editor, Qt::Key_1, QStringLiteral("1"));
            pause(200);
        });
    }
    editor->clear();
    return true;
}

// Load Query of a file through its file dialog; prints the longest gap and the time from the command
// to the text shown in the editor (or to the refusal's box).
bool loadQueryShown(RowRun& run, const QString& text, const QString& name) {
    const QString path = QDir(run.openProject()).filePath(QStringLiteral("Queries/") + name);
    if (!writeFile(path, text.toUtf8())) return false;
    run.tabs()->setCurrentIndex(0);
    pause(100);
    QueryTextArea* editor = run.window().TextAreaQuery();
    editor->setPlainText(QStringLiteral("before"));
    pause(100);
    run.answers.then([path](QWidget* w) { chooseFile(w, path); });
    QElapsedTimer clock;
    qint64 shownNs = -1;
    run.measure("Load Query", [&] {
        clock.start();
        run.window().LoadQuery()->trigger();
        waitUntil([&] { return editor->toPlainText() != QLatin1String("before") || !run.answers.messages.isEmpty(); },
                  60000);
        editor->viewport()->repaint();
        shownNs = clock.nsecsElapsed();
        pause(300);
    });
    std::printf("  shown (or refused) %.1f ms after the command\n", shownNs / 1e6);
    std::fprintf(stderr, "  the editor holds %lld characters\n", static_cast<long long>(editor->document()->characterCount()));
    for (const QString& m : run.answers.messages) std::fprintf(stderr, "  message: %s\n", qPrintable(m.left(200)));
    return true;
}

bool longCsvField(RowRun& run) {
    // The long name in the header line; the long value, a line break in its middle, in the first
    // row; two short rows after it.
    const QByteArray half = longText(kMiB / 2).toUtf8();
    const QString path = QDir(run.bench.folder()).filePath(QStringLiteral("long_field.csv"));
    if (!writeFile(path, "id,\"" + half + half + "\",city\n1,\"" + half + "\n" + half +
                             "\",Oslo\n2,short,Lima\n3,short,Porto\n"))
        return false;
    run.window().AcceptDataDrops();
    bool windowDone = false;
    run.answers.then([&](QWidget* w) {
        run.end();  // the window is up
        auto* import = qobject_cast<WindowImportDelimited*>(w);
        if (!import) {
            std::fprintf(stderr, "  a window other than the delimited import window came up: %s\n",
                         qPrintable(w->windowTitle()));
            Bench::ModalAnswers::dismiss(w);
            windowDone = true;
            return;
        }
        pause(200);
        run.measure("the sample row stepped down to the last line and up to the long value", [&] {
            for (QToolButton* arrow : {import->UpDownArrows1->ButtonDown, import->UpDownArrows1->ButtonDown,
                                       import->UpDownArrows1->ButtonDown, import->UpDownArrows1->ButtonUp,
                                       import->UpDownArrows1->ButtonUp}) {
                arrow->click();
                pause(100);
            }
        });
        QTableView* list = import->ListboxColumns;
        const QRect cell = list->visualRect(import->ListboxColumnsModel->index(1, ImportColumnsModel::ColData));
        std::fprintf(stderr, "  sample line %lld; the long column's cell is %s\n",
                     static_cast<long long>(import->FileLinesSampleRow), cell.isEmpty() ? "NOT in view" : "in view");
        run.measure("the long value's tool tip", [&] {
            QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
            QCoreApplication::sendEvent(list->viewport(), &help);
            pause(300);
        });
        std::fprintf(stderr, "  the tool tip is %s, %lld characters\n", QToolTip::isVisible() ? "shown" : "NOT shown",
                     static_cast<long long>(QToolTip::text().size()));
        QToolTip::hideText();
        pause(100);
        run.measure("the column list repainted (its name and File Header cells hold the long name)", [&] {
            list->viewport()->repaint();
            pause(100);
        });
        import->reject();
        windowDone = true;
    });
    run.begin("the drop, up to the delimited import window shown");
    Bench::dropOn(&run.window(), {path});
    waitUntil([&] { return windowDone && !run.session().batch.FileDropInProgress; });
    pause(200);
    for (const QString& m : run.answers.messages) std::fprintf(stderr, "  message: %s\n", qPrintable(m.left(200)));
    return true;
}

// The pointer moved over the result's second cell from where `start` puts it in the cell, the
// label under the list read, then the result page left and entered again, each phase timed.
template <class Start>
void pointerOverCellAndPageAgain(RowRun& run, ResultListView* list, Start start) {
    run.measure("the pointer over the cell", [&] {
        const QRect cell = list->visualRect(list->model()->index(0, 1));
        QPoint from = start(cell);
        for (int i = 0; i < 5; ++i) {
            const QPoint at = from + QPoint(std::max(1, cell.width() / 10), 0);
            moveOver(list, at, from);
            from = at;
            pause(60);
        }
        pause(200);
    });
    std::fprintf(stderr, "  the label under the list holds %lld characters\n",
                 static_cast<long long>(run.window().LabelSpotlight()->text().size()));
    run.measure("the result page left and entered again", [&] {
        for (int i = 0; i < 3; ++i) {
            run.tabs()->setCurrentIndex(0);
            pause(150);
            run.tabs()->setCurrentIndex(1);
            pause(150);
        }
    });
}

bool longResultCell(RowRun& run) {
    Window1& window = run.window();
    ResultListView* list = window.ListboxQueryResults();
    window.TextAreaQuery()->setPlainText(
        QStringLiteral("SELECT 1 AS id, %1 AS doc").arg(longValueSql(run.megabytes * kMiB)));
    pause(100);
    run.measure("the result shown after Run Query", [&] { run.runQuery(); });
    const auto records = list->resultModel()->records();
    if (!records || records->recordCount() != 1 || records->fieldCount() != 2) {
        std::fprintf(stderr, "the query did not give the one long cell\n");
        return false;
    }
    std::fprintf(stderr, "  the cell holds %zu bytes; the result page is %s\n", records->rawValue(0, 1).size(),
                 run.tabs()->currentIndex() == 1 ? "shown" : "NOT shown");
    pointerOverCellAndPageAgain(run, list, [](const QRect& cell) { return cell.center() - QPoint(cell.width() / 4, 0); });
    run.measure("To Item Details", [&] {
        list->runCellCommand(ResultListView::CellCommand::ToItemDetails, 0, 1);
        pause(300);
    });
    std::fprintf(stderr, "  \"Item Details\" is %s\n", run.tabs()->currentIndex() == 2 ? "shown" : "NOT shown");
    return true;
}

// A double-click on the row of the performance list, as the window system delivers one: a click,
// then the second press.
void doubleClick(QTreeWidget* list, QTreeWidgetItem* item) {
    list->scrollToItem(item);
    QWidget* viewport = list->viewport();
    const QPoint at = list->visualItemRect(item).center();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

// Each key pressed with Ctrl on the widget, a moment apart.
void controlKeys(QWidget* w, std::initializer_list<Qt::Key> keys) {
    for (const Qt::Key key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(w, &press);
        pause(150);
    }
}

bool queryReview(RowRun& run) {
    // The query is run (SQLite refuses so many terms of a compound SELECT: its error box is closed),
    // which adds its row to the performance list on the Info page.
    Window1& window = run.window();
    window.TextAreaQuery()->setPlainText(QString::fromUtf8(queryOfLinesText()));
    pause(100);
    run.runQuery();
    QTreeWidget* perf = window.ListboxPerf();
    QTreeWidgetItem* row = perf->topLevelItem(perf->topLevelItemCount() - 1);
    if (!row) {
        std::fprintf(stderr, "the run left no row in the performance list\n");
        return false;
    }
    run.tabs()->setCurrentIndex(kInfoPage);
    pause(200);
    bool windowDone = false;
    run.answers.then([&](QWidget* w) {
        auto* review = qobject_cast<WindowPerfQuery*>(w);
        if (!review) {
            run.end();
            std::fprintf(stderr, "  a window other than Query Review came up: %s\n", qPrintable(w->windowTitle()));
            Bench::ModalAnswers::dismiss(w);
            windowDone = true;
            return;
        }
        // Up, painted, and the whole query in its text area.
        pause(300);
        waitUntil([&] { return review->filled(); });
        run.end();
        QPlainTextEdit* text = review->TextAreaQueryReview;
        text->setFocus();
        run.measure("Ctrl+End and Ctrl+Home typed in its text", [&] {
            controlKeys(text, {Qt::Key_End, Qt::Key_Home});
        });
        run.measure("Ctrl+A and Ctrl+C typed in its text", [&] {
            controlKeys(text, {Qt::Key_A, Qt::Key_C});
        });
        const auto clipboard = [&] {
            std::fprintf(stderr, "  the clipboard holds %lld characters of the query's %lld\n",
                         static_cast<long long>(QGuiApplication::clipboard()->text().size()),
                         static_cast<long long>(window.TextAreaQuery()->document()->characterCount() - 1));
        };
        clipboard();
        run.measure("a letter typed at the start, then Ctrl+A and Ctrl+C", [&] {
            text->moveCursor(QTextCursor::Start);
            typeKey(text, Qt::Key_X, QStringLiteral("x"));
            pause(150);
            controlKeys(text, {Qt::Key_A, Qt::Key_C});
        });
        clipboard();
        run.measure("Close", [&] {
            review->PushButtonClose->click();
            pause(300);
        });
        windowDone = true;
    });
    run.begin("the double-click on its performance row, up to the Query Review window shown");
    doubleClick(perf, row);
    waitUntil([&] { return windowDone; });
    return true;
}

// ---- What the editor lays out at each width the window can take ----------------------------------

// The main window brought to the narrowest size it takes (its minimum), or to its usual size.
void narrowWindow(RowRun& run, bool narrowest) {
    Window1& window = run.window();
    if (narrowest) window.resize(window.minimumSize());
    pause(200);
    const QueryTextArea* editor = window.TextAreaQuery();
    std::printf("  the window is %d px wide, the editor's viewport %d px\n", window.width(), editor->viewport()->width());
}

// The caret at the end of the editor's longest line.
void caretAtEndOfLongestLine(QPlainTextEdit* editor) {
    QTextBlock longest = editor->document()->firstBlock();
    for (QTextBlock b = longest; b.isValid(); b = b.next())
        if (b.length() > longest.length()) longest = b;
    QTextCursor caret(longest);
    caret.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(caret);
}

// Load Query of the text at the usual or the narrowest width of the window; then the end of the
// text scrolled to and painted, a letter and a Backspace typed at the end of its longest line,
// and (narrowest) the window brought back to its usual size with the text in it.
bool loadQueryAtWidth(RowRun& run, const QString& text, const QString& name, bool narrowest) {
    const QSize usual = run.window().size();
    narrowWindow(run, narrowest);
    if (!loadQueryShown(run, text, name)) return false;
    QueryTextArea* editor = run.window().TextAreaQuery();
    const bool taken = editor->toPlainText() != QLatin1String("before");
    std::printf("  %s\n", taken ? "taken" : "refused");
    if (!taken) return true;
    for (const auto& [key, what] : {std::pair{Qt::Key_End, "Ctrl+End, painted"}, std::pair{Qt::Key_Home, "Ctrl+Home, painted"}}) {
        run.measure(what, [&] {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QCoreApplication::sendEvent(editor, &press);
            editor->viewport()->repaint();
            pause(100);
        });
    }
    caretAtEndOfLongestLine(editor);
    run.measure("a letter and a Backspace typed at the end of the longest line", [&] {
        typeKey(editor, Qt::Key_X, QStringLiteral("x"));
        editor->viewport()->repaint();
        pause(100);
        typeKey(editor, Qt::Key_Backspace);
        editor->viewport()->repaint();
        pause(100);
    });
    run.measure("Style", [&] {
        run.window().PushButtonColorQuery()->click();
        editor->viewport()->repaint();
        pause(300);
    });
    if (narrowest) {
        run.measure("the window widened to its usual size", [&] {
            run.window().resize(usual);
            pause(300);
        });
    } else {
        run.measure("the window narrowed to its minimum", [&] {
            run.window().resize(run.window().minimumSize());
            pause(300);
        });
    }
    return true;
}

// A cell of one letter and 49,998 combining marks in the result list: shown, the pointer over it
// (the label under the list), the page left and entered again, at the usual or narrowest width.
bool markedResultCell(RowRun& run, bool narrowest) {
    Window1& window = run.window();
    narrowWindow(run, narrowest);
    ResultListView* list = window.ListboxQueryResults();
    // Each pair of hex zeros becomes an acute and a grave accent.
    window.TextAreaQuery()->setPlainText(
        QStringLiteral("SELECT 1 AS id, 'e' || replace(hex(zeroblob(24999)), '00', char(769, 768)) AS doc"));
    pause(100);
    run.measure("the result shown after Run Query", [&] { run.runQuery(); });
    const auto records = list->resultModel()->records();
    if (!records || records->recordCount() != 1 || records->fieldCount() != 2) {
        std::fprintf(stderr, "the query did not give the one cell\n");
        return false;
    }
    pointerOverCellAndPageAgain(run, list, [](const QRect& cell) { return cell.topLeft() + QPoint(2, cell.height() / 2); });
    run.measure("a repaint of the list", [&] {
        list->viewport()->repaint();
        pause(100);
    });
    run.measure("To Item Details", [&] {
        list->runCellCommand(ResultListView::CellCommand::ToItemDetails, 0, 1);
        pause(300);
    });
    return true;
}

// The longest text `make(n)` (n up to `most`) in which the editor's rule finds nothing it refuses.
QString longestTaken(const std::function<QString(qsizetype)>& make, qsizetype most) {
    qsizetype taken = 0;
    qsizetype refused = most + 1;
    if (!FirstOverlongRun(make(most))) return make(most);
    while (refused - taken > 1) {
        const qsizetype n = taken + (refused - taken) / 2;
        (FirstOverlongRun(make(n)) ? refused : taken) = n;
    }
    std::fprintf(stderr, "  the longest taken: %lld\n", static_cast<long long>(taken));
    return make(taken);
}

// A line of `top` characters after "SELECT 1", about `between` characters of lines of 80, and a line
// of `end` characters at the end (the lines a load and Ctrl+End lay out whole).
QString longLinesAround(qsizetype top, qsizetype between, qsizetype end) {
    return QStringLiteral("SELECT 1\n") + (top ? longqueries::longLines(1, top) + QLatin1Char('\n') : QString()) +
           longqueries::queryInLines(between) + longqueries::longLines(1, end);
}

// One line alternating two characters, `length` units, with a blank after every `blankEvery`.
std::function<QString(qsizetype)> alternatingLine(const char16_t* first, const char16_t* second, qsizetype blankEvery) {
    return [=](qsizetype length) {
        return longqueries::alternating(QString::fromUtf16(first), QString::fromUtf16(second), length, blankEvery);
    };
}

// An input method's composing text at the end of a run of 1,000 letters on the editor's last line,
// at the usual or the narrowest width of the window: sent to the editor as the window system
// delivers it, then taken back (an empty composing text).
bool composingText(RowRun& run, const QString& preedit, bool narrowest) {
    narrowWindow(run, narrowest);
    run.tabs()->setCurrentIndex(0);
    QueryTextArea* editor = run.window().TextAreaQuery();
    editor->setPlainText(QStringLiteral("SELECT '") + QString(1000, u'w'));
    editor->moveCursor(QTextCursor::End);
    editor->setFocus();
    pause(200);
    run.measure("the composing text shown at the end of the run", [&] {
        QInputMethodEvent compose(preedit, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                                         static_cast<int>(preedit.size()), 1)});
        QCoreApplication::sendEvent(editor, &compose);
        editor->viewport()->repaint();
        pause(300);
    });
    const qsizetype shown = editor->textCursor().block().layout()->preeditAreaText().size();
    std::printf("  the composing text is %s\n", shown ? "shown" : "not shown");
    run.measure("Ctrl+End and Ctrl+Home, each painted", [&] {
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QCoreApplication::sendEvent(editor, &press);
            editor->viewport()->repaint();
            pause(100);
        }
    });
    run.measure("the composing text taken back", [&] {
        QInputMethodEvent cancel(QString(), {});
        QCoreApplication::sendEvent(editor, &cancel);
        editor->viewport()->repaint();
        pause(300);
    });
    return true;
}

// ---- The file dialog's own widgets ----------------------------------------------------------------

// A folder named with an image tag that names a FIFO (an HTML reader turns "&#47;" into "/") at the
// end of a path as long as the file dialog takes (one byte short of the system's limit: Qt's file
// model lists no folder of a longer path), inside `folder`; empty when it cannot be made.
QString imageTagFolderAtLongestPath(const QString& folder) {
    const QString fifo = QDir(folder).filePath(QStringLiteral("fifo"));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) return {};
    const QString name = QStringLiteral("<img src=") + QString(fifo).replace(u'/', QStringLiteral("&#47;")) + u'>';
    // PATH_MAX counts the closing NUL; each folder on the way is as long as a name can be.
    const qsizetype longest = PATH_MAX - 2;
    QString path = QDir(folder).absolutePath();
    while (path.size() + 1 + name.size() < longest) {
        const qsizetype room = longest - path.size() - 1 - name.size() - 1;
        path += u'/' + QString(std::min<qsizetype>(NAME_MAX, std::max<qsizetype>(room, 1)), u'd');
    }
    path += u'/' + name;
    if (QFile::encodeName(path).size() > longest || !QDir().mkpath(path)) return {};
    return path;
}

// The left button pressed, or released, at a point of the widget, as the window system delivers it.
void press(QWidget* w, const QPoint& at) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}
void release(QWidget* w, const QPoint& at) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

bool sidebarToolTip(RowRun& run) {
    run.openProject();
    const QString folder = imageTagFolderAtLongestPath(run.bench.folder());
    if (folder.isEmpty()) return false;
    std::fprintf(stderr, "  the folder's path holds %lld bytes\n",
                 static_cast<long long>(QFile::encodeName(folder).size()));
    QString shown;
    run.answers.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        auto* sidebar = w->findChild<QListView*>(QStringLiteral("sidebar"));
        if (!dialog || !sidebar) {
            std::fprintf(stderr, "  a window other than a file dialog came up: %s\n", qPrintable(w->windowTitle()));
            Bench::ModalAnswers::dismiss(w);
            return;
        }
        // The entries go back as they were: the dialog keeps them for every Qt program of the user.
        const QList<QUrl> entries = dialog->sidebarUrls();
        dialog->setSidebarUrls(entries + QList<QUrl>{QUrl::fromLocalFile(folder)});
        pause(200);
        const QModelIndex entry = sidebar->model()->index(sidebar->model()->rowCount() - 1, 0);
        // The sidebar gives its entry a tool tip once Qt's file model has found the folder.
        if (!waitUntil([&] { return !entry.data(Qt::ToolTipRole).toString().isEmpty(); }, 10000))
            std::fprintf(stderr, "  the sidebar's entry has no tool tip\n");
        const QPoint at = sidebar->visualRect(entry).center();
        QHelpEvent rest(QEvent::ToolTip, at, sidebar->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(sidebar->viewport(), &rest);
        pause(300);
        shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        dialog->setSidebarUrls(entries);
        dialog->reject();
    });
    run.measure("Load Query's file dialog, the pointer resting on the sidebar's entry", [&] {
        run.window().LoadQuery()->trigger();
        pause(300);
    });
    std::fprintf(stderr, "  the tool tip reads: %s\n", shown.isEmpty() ? "(none)" : qPrintable(shown.right(120)));
    return true;
}

bool lookInFolderGone(RowRun& run) {
    run.openProject();
    const QString folder = imageTagFolderAtLongestPath(run.bench.folder());
    if (folder.isEmpty()) return false;
    bool offered = false;
    run.answers.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        if (!dialog || !combo) {
            std::fprintf(stderr, "  a window other than a file dialog came up: %s\n", qPrintable(w->windowTitle()));
            Bench::ModalAnswers::dismiss(w);
            return;
        }
        dialog->setDirectory(folder);
        auto* files = w->findChild<QListView*>(QStringLiteral("listView"));
        if (files && !waitUntil([&] { return files->rootIndex().isValid(); }, 10000))
            std::fprintf(stderr, "  the dialog did not show the folder\n");
        pause(300);
        const QFileInfo shownFolder(folder);
        if (!QDir(shownFolder.path()).rename(shownFolder.fileName(), QStringLiteral("moved"))) {
            std::fprintf(stderr, "  the folder could not be renamed\n");
            dialog->reject();
            return;
        }
        run.measure("Look in's list opened and the folder that went chosen", [&] {
            press(combo, combo->rect().center());
            // The list takes no choice within a double click's time of opening.
            pause(QApplication::doubleClickInterval() + 100);
            for (int i = 0; i < combo->count() && !offered; ++i) {
                if (combo->itemData(i, Qt::UserRole + 1).toUrl() != QUrl::fromLocalFile(folder)) continue;
                offered = true;
                QAbstractItemView* list = combo->view();
                const QPoint at = list->visualRect(list->model()->index(i, 0)).center();
                press(list->viewport(), at);
                release(list->viewport(), at);
            }
            combo->hidePopup();
            pause(300);
        });
        dialog->reject();
    });
    run.window().LoadQuery()->trigger();
    pause(300);
    std::fprintf(stderr, "  Look in %s the folder\n", offered ? "offered" : "did NOT offer");
    for (const QString& m : run.answers.messages)
        std::fprintf(stderr, "  message: %s\n", qPrintable(m.right(160)));
    return true;
}

struct Row {
    const char* what;  // "%MB" stands for the --megabytes figure
    bool query;        // a query in the editor (target ~1 s), else a name, value or message (~100 ms)
    std::function<bool(RowRun&)> run;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"Save Database onto an existing file named \"<b>db.sqlite\"", false, saveOverExistingFile},
        {"a table whose name is %MB MB long", false, longTableName},
        {"a column whose name is %MB MB long", false, longColumnName},
        {"a query whose SQLite error is 1 MB long", false, [](RowRun& run) { return longError(run, kMiB); }},
        {"a query whose SQLite error is %MB MB long", false,
         [](RowRun& run) { return longError(run, run.megabytes * kMiB); }},
        {"a cell of %MB MB as the Info page's sample value", false, longSampleValue},
        {"a 5 MB query file of 80-character lines", true, queryOfLines},
        {"a 5 MB query file on one line: an INSERT of many rows", true, insertOfRowsOnOneLine},
        {"a 5 MB query file on one line: an INSERT of a blob", true, insertOfBlobOnOneLine},
        {"a CSV whose field is 1 MB long in the delimited import window", false, longCsvField},
        {"a cell of %MB MB in the result list and Item Details", false, longResultCell},
        {"the Query Review window of a 5 MB query of 80-character lines", false, queryReview},
        {"the file dialog's sidebar: the tool tip of a folder named with an image tag", false, sidebarToolTip},
        {"Look in: a folder named with an image tag renamed away, then chosen", false, lookInFolderGone},
        {"the query editor laying out runs with no place to break the line, by length", true, editorLayoutByRunLength},
        {"Load Query of an IN list of 26,518 characters", true,
         [](RowRun& run) { return loadQueryShown(run, longqueries::inListOfNumbers(26518), "in list.txt"); }},
        {"Load Query of an IN list of 107,918 characters", true,
         [](RowRun& run) { return loadQueryShown(run, longqueries::inListOfCodes(107918), "in list long.txt"); }},
        {"Load Query of a dump whose INSERT holds a text of 37,831 characters", true,
         [](RowRun& run) { return loadQueryShown(run, longqueries::dumpWithLongText(37831), "dump.txt"); }},
        {"Load Query of a saved query with two lines joined (34,893 characters)", true,
         [](RowRun& run) { return loadQueryShown(run, longqueries::savedQueryWithJoinedLines(34893), "joined.txt"); }},
        {"Load Query of a blob literal of 100,000 digits", true,
         [](RowRun& run) { return loadQueryShown(run, longqueries::hexBlobInsert(100000), "blob.txt"); }},
        {"Load Query of a line of 20 runs of 49,999 joined by blanks, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::runsJoinedByBlanks(20, 49999), "runs.txt", false); }},
        {"Load Query of a line of 20 runs of 49,999 joined by blanks, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::runsJoinedByBlanks(20, 49999), "runs.txt", true); }},
        {"Load Query of a line of 20 letters of 49,998 combining marks each, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::lettersWithMarks(20, 49998), "marks.txt", false); }},
        {"Load Query of a line of 20 letters of 49,998 combining marks each, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::lettersWithMarks(20, 49998), "marks.txt", true); }},
        {"Load Query of one letter of 49,998 combining marks, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::letterWithMarks(49998), "mark.txt", false); }},
        {"Load Query of one letter of 49,998 combining marks, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::letterWithMarks(49998), "mark.txt", true); }},
        {"Load Query of 999,999 characters of Thai with no blanks, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::thaiWithoutBlanks(999999), "thai.txt", false); }},
        {"Load Query of 999,999 characters of Thai with no blanks, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::thaiWithoutBlanks(999999), "thai.txt", true); }},
        {"Load Query of 999,999 ideographs of CJK Extension B, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::cjkExtensionB(999999), "cjk.txt", false); }},
        {"Load Query of 999,999 ideographs of CJK Extension B, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::cjkExtensionB(999999), "cjk.txt", true); }},
        {"Load Query of a run of 49,999 characters, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, QString(49999, u'w'), "run.txt", false); }},
        {"Load Query of a run of 49,999 characters, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, QString(49999, u'w'), "run.txt", true); }},
        {"Load Query of a minified JSON array of 60,015 characters, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::jsonArrayQuery(60015), "json.txt", false); }},
        {"Load Query of a minified JSON array of 60,015 characters, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::jsonArrayQuery(60015), "json.txt", true); }},
        {"Load Query of a dump holding a blob of 60,000 hexadecimal digits, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::dumpWithBlob(60000), "dump blob.txt", false); }},
        {"Load Query of a dump holding a blob of 60,000 hexadecimal digits, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::dumpWithBlob(60000), "dump blob.txt", true); }},
        {"Load Query of 100,000 characters of Thai (the most it takes), the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::thaiWithoutBlanks(100000), "thai most.txt", false); }},
        {"Load Query of 100,000 characters of Thai (the most it takes), the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::thaiWithoutBlanks(100000), "thai most.txt", true); }},
        {"Load Query of 500,000 ideographs of CJK Extension B (the most it takes), the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::cjkExtensionB(500000), "cjk most.txt", false); }},
        {"Load Query of 500,000 ideographs of CJK Extension B (the most it takes), the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::cjkExtensionB(500000), "cjk most.txt", true); }},
        {"Load Query of 6,578 letters of 30 combining marks each (the most it takes), the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::lettersWithMarks(6578, 30), "marks most.txt", false); }},
        {"Load Query of 6,578 letters of 30 combining marks each (the most it takes), the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::lettersWithMarks(6578, 30), "marks most.txt", true); }},
        {"Load Query of a line of runs of 200 joined by blanks (1,000,000 characters), the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::runsJoinedByBlanks(4975, 200) + " " + QString(23, u'z'), "runs200.txt", false); }},
        {"Load Query of a line of runs of 200 joined by blanks (1,000,000 characters), the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::runsJoinedByBlanks(4975, 200) + " " + QString(23, u'z'), "runs200.txt", true); }},
        {"a result cell of one letter and 49,998 combining marks, the window at its usual width", false,
         [](RowRun& run) { return markedResultCell(run, false); }},
        {"a result cell of one letter and 49,998 combining marks, the window at its narrowest", false,
         [](RowRun& run) { return markedResultCell(run, true); }},
        {"Load Query of 999,998 characters alternating a+β with a blank after every 198, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u03B2", 198)(999998), "beta blanks.txt", false); }},
        {"Load Query of 999,998 characters alternating a+β with a blank after every 198, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u03B2", 198)(999998), "beta blanks.txt", true); }},
        {"Load Query of 999,998 characters alternating a+β with no blank, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u03B2", 0)(999998), "beta.txt", false); }},
        {"Load Query of 999,998 characters alternating a+β with no blank, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u03B2", 0)(999998), "beta.txt", true); }},
        {"Load Query of 999,998 characters alternating a+क with a blank after every 198, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u0915", 198)(999998), "deva blanks.txt", false); }},
        {"Load Query of 999,998 characters alternating a+क with a blank after every 198, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u0915", 198)(999998), "deva blanks.txt", true); }},
        {"Load Query of 999,998 characters alternating a+क with no blank, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u0915", 0)(999998), "deva.txt", false); }},
        {"Load Query of 999,998 characters alternating a+क with no blank, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u0915", 0)(999998), "deva.txt", true); }},
        {"Load Query of 999,998 characters alternating a+א, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u05D0", 0)(999998), "hebrew.txt", false); }},
        {"Load Query of 999,998 characters alternating a+א, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"a", u"\u05D0", 0)(999998), "hebrew.txt", true); }},
        {"Load Query of 999,998 characters alternating 1+١, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"1", u"\u0661", 0)(999998), "digits.txt", false); }},
        {"Load Query of 999,998 characters alternating 1+١, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, alternatingLine(u"1", u"\u0661", 0)(999998), "digits.txt", true); }},
        {"Load Query of the longest line alternating a+β with a blank after every 198 the editor takes, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"a", u"\u03B2", 198), 999998), "beta blanks most.txt", false); }},
        {"Load Query of the longest line alternating a+β with a blank after every 198 the editor takes, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"a", u"\u03B2", 198), 999998), "beta blanks most.txt", true); }},
        {"Load Query of the longest line alternating a+क with no blank the editor takes, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"a", u"\u0915", 0), 999998), "deva most.txt", false); }},
        {"Load Query of the longest line alternating a+क with no blank the editor takes, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"a", u"\u0915", 0), 999998), "deva most.txt", true); }},
        {"Load Query of the longest line alternating a+א the editor takes, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"a", u"\u05D0", 0), 999998), "hebrew most.txt", false); }},
        {"Load Query of the longest line alternating a+א the editor takes, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"a", u"\u05D0", 0), 999998), "hebrew most.txt", true); }},
        {"Load Query of the longest line alternating 1+١ the editor takes, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"1", u"\u0661", 0), 999998), "digits most.txt", false); }},
        {"Load Query of the longest line alternating 1+١ the editor takes, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longestTaken(alternatingLine(u"1", u"\u0661", 0), 999998), "digits most.txt", true); }},
        {"Load Query of 10 lines of 999,999 characters, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::longLines(10, 999999), "lines 10.txt", false); }},
        {"Load Query of 10 lines of 999,999 characters, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::longLines(10, 999999), "lines 10.txt", true); }},
        {"Load Query of 40 lines of 999,999 characters, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::longLines(40, 999999), "lines 40.txt", false); }},
        {"Load Query of 40 lines of 999,999 characters, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longqueries::longLines(40, 999999), "lines 40.txt", true); }},
        {"Load Query of a line of 999,999 characters, 19,920 in lines of 80 and one of 500,001 (the most it takes in long lines), the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longLinesAround(999999, 19900, 500001), "long lines most.txt", false); }},
        {"Load Query of a line of 999,999 characters, 19,920 in lines of 80 and one of 500,001 (the most it takes in long lines), the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longLinesAround(999999, 19900, 500001), "long lines most.txt", true); }},
        {"an input method's composing text of 1,000,000 letters at the end of a run, the window at its usual width", true,
         [](RowRun& run) { return composingText(run, QString(1000000, u'w'), false); }},
        {"an input method's composing text of 1,000,000 letters at the end of a run, the window at its narrowest", true,
         [](RowRun& run) { return composingText(run, QString(1000000, u'w'), true); }},
        {"an input method's composing text of 999,998 digits alternating 1 and ١ at the end of a run, the window at its usual width", true,
         [](RowRun& run) { return composingText(run, alternatingLine(u"1", u"\u0661", 0)(999998), false); }},
        {"an input method's composing text of 999,998 digits alternating 1 and ١ at the end of a run, the window at its narrowest", true,
         [](RowRun& run) { return composingText(run, alternatingLine(u"1", u"\u0661", 0)(999998), true); }},
        {"Load Query of a line of 200,000 characters, 4,000,000 in lines of 80 and one of 200,000 (the longest lines it takes among many), the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longLinesAround(200000, 4000000, 200000), "long among many.txt", false); }},
        {"Load Query of a line of 200,000 characters, 4,000,000 in lines of 80 and one of 200,000 (the longest lines it takes among many), the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longLinesAround(200000, 4000000, 200000), "long among many.txt", true); }},
        {"Load Query of 4,000,000 characters in lines of 80 and a line of 999,999 at the end, the window at its usual width", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longLinesAround(0, 4000000, 999999), "long at the end.txt", false); }},
        {"Load Query of 4,000,000 characters in lines of 80 and a line of 999,999 at the end, the window at its narrowest", true,
         [](RowRun& run) { return loadQueryAtWidth(run, longLinesAround(0, 4000000, 999999), "long at the end.txt", true); }},
    };
    return all;
}

QString rowTitle(int n, qint64 megabytes) {
    const Row& row = rows()[static_cast<size_t>(n - 1)];
    return QStringLiteral("row %1: %2 (target ~%3)")
        .arg(n)
        .arg(QString::fromUtf8(row.what).replace(QStringLiteral("%MB"), QString::number(megabytes)),
             row.query ? QStringLiteral("1 s") : QStringLiteral("100 ms"));
}

// Runs the row in this process.
int runRow(int n, qint64 megabytes, const QString& folder) {
    std::printf("%s\n", qPrintable(rowTitle(n, megabytes)));
    std::fflush(stdout);
    Bench::BenchWindow bench(folder);
    RowRun run(bench, megabytes);
    if (!rows()[static_cast<size_t>(n - 1)].run(run)) {
        std::printf("  the row could not be set up\n");
        return 1;
    }
    std::printf("  longest stall: %.1f ms\n", run.longestMs);
    std::fflush(stdout);
    return 0;
}

// Runs the row in a child process of this benchmark, in a temporary folder, and prints what the
// row prints. A row still running after the time limit is ended; the phase it was in then reads
// "did not come back".
void runRowInChild(int n, qint64 megabytes, qint64 limitSeconds) {
    QTemporaryDir folder;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--row"), QString::number(n), QStringLiteral("--megabytes"), QString::number(megabytes),
                 QStringLiteral("--in"), folder.path()});
    QByteArray phase;
    const auto echo = [&](bool all) {
        while (child.canReadLine() || (all && child.bytesAvailable())) {
            const QByteArray line = child.readLine();
            if (line.endsWith(kUnderWay)) phase = line.chopped(sizeof kUnderWay - 1);
            else std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        }
        std::fflush(stdout);
    };
    QElapsedTimer clock;
    clock.start();
    if (!child.waitForStarted()) {
        std::printf("%s\n  could not be started\n", qPrintable(rowTitle(n, megabytes)));
        return;
    }
    while (child.state() != QProcess::NotRunning && clock.elapsed() < limitSeconds * 1000) {
        child.waitForReadyRead(100);
        echo(false);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        echo(true);
        std::printf("%s: did not come back within %lld s\n", phase.isEmpty() ? "  the row" : phase.constData(),
                    static_cast<long long>(limitSeconds));
    } else {
        echo(true);
        if (child.exitStatus() != QProcess::NormalExit) std::printf("  the row crashed\n");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Bench::WindowApp app(argc, argv);
    qint64 row = 0, limitSeconds = 60, megabytes = 10;
    QString folder;
    const qint64 rowCount = static_cast<qint64>(rows().size());
    if (!Bench::Options("long_value_bench [--row N] [--time-limit S] [--megabytes N] [--in FOLDER]")
             .number("--row", row)
             .number("--time-limit", limitSeconds, qint64{1})
             .number("--megabytes", megabytes, qint64{1})
             .text("--in", folder)
             .parse(app.arguments().mid(1)))
        return 2;
    if (row < 0 || row > rowCount) {
        std::fprintf(stderr, "--row takes 1 to %lld\n", static_cast<long long>(rowCount));
        return 2;
    }
    if (row > 0) return runRow(static_cast<int>(row), megabytes, folder);
    for (int n = 1; n <= rowCount; ++n) runRowInChild(n, megabytes, limitSeconds);
    return 0;
}
