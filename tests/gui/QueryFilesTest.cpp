#include "workbench/QueryFiles.h"
#include "workbench/QueryTextArea.h"

#include "engine/FileDialogs.h"
#include "engine/Projects.h"
#include "engine/SQLiteDatabase.h"
#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "support/UnixSocket.h"
#include "support/FileSizeLimit.h"
#include "support/Directions.h"
#include "support/QtPrinters.h"
#include "ui/EditorText.h"
#include "workbench/QueryHighlighter.h"

#include "EditorTestSupport.h"
#include "LongQueries.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QStringEncoder>
#include <QTest>
#include <stdexcept>

namespace {

using editortest::drawnColour;

class QueryFilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        editor.setSaveStatusLabel(&label);
    }
    // Loads the query file at `path` into the editor, which held "before": the editor then holds
    // `text` and File Activity names the file, or, where the load is refused with `says`, the
    // editor and File Activity are as they were and the words give the file and the reason.
    void expectLoaded(const QString& path, const QString& text, const QString& says) {
        host.messages.clear();
        host.activity.clear();
        editor.setPlainText("before");
        const CommandOutcome outcome = QueryFiles::LoadQueryFrom(session, editor, path);
        QCoreApplication::processEvents();  // shown and laid out
        if (says.isEmpty()) {
            EXPECT_EQ(outcome, CommandOutcome::Done);
            EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").left(300).toStdString();
            EXPECT_TRUE(editor.toPlainText() == text) << editor.toPlainText().size() << " units";
            EXPECT_EQ(host.activity.size(), 1u);
        } else {
            EXPECT_EQ(outcome, CommandOutcome::Failed);
            const QString expected = "Can't load " + QDir::toNativeSeparators(path) + ": " + says;
            EXPECT_EQ(host.messages.size(), 1);
            EXPECT_TRUE(host.messages.value(0) == expected) << host.messages.value(0).left(300).toStdString();
            EXPECT_EQ(editor.toPlainText(), "before");
            EXPECT_TRUE(host.activity.empty());
        }
    }
    void openProject() {
        session.project.ProjectFolderParent = tmp.filePath("Ostrel Projects");
        openProjectFolder(tmp.filePath("Ostrel Projects/Sales"));
    }

    QueryTextArea editor;
    QLabel label;
};

TEST_F(QueryFilesTest, LoadedQueryIsSavedAgainByteForByte) {
    const QByteArray files[] = {
        "/* Monthly */\nSELECT a,\n  b\n\nFROM t\n\n",
        "SELECT 1",
        "/* q */\r\nSELECT 'x'\r\n\r\nFROM \"t\"\r\n",
        "a\rb\r",
        "\tTabs\tand 'quotes' \"too\"\n",
        "\xEF\xBB\xBF/* with mark */\nSELECT 1\n",
        "/* Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 */\nSELECT 1\n",
        "",
    };
    int i = 0;
    for (const QByteArray& bytes : files) {
        const QString in = writeFile(QStringLiteral("in%1.txt").arg(i), bytes);
        const QString out = tmp.filePath(QStringLiteral("out%1.txt").arg(i));
        ++i;
        EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, in), CommandOutcome::Done);
        EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, out), CommandOutcome::Done);
        EXPECT_EQ(readBytes(out), bytes) << bytes.toStdString();
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

// A query file that is not UTF-8 is read as Windows-1252, as a data file is: the euro sign,
// curly quotes and dashes another editor wrote read as written, a byte the code page leaves
// undefined keeps its own code, and Save Query writes the same characters back as UTF-8.
TEST_F(QueryFilesTest, AWindows1252QueryFileReadsAsWrittenAndIsSavedAsUtf8) {
    const struct {
        const char* what;
        char byte;
        QString character;
    } cases[] = {
        {"euro sign", '\x80', QStringLiteral("€")},
        {"left double quote", '\x93', QStringLiteral("“")},
        {"right double quote", '\x94', QStringLiteral("”")},
        {"en dash", '\x96', QStringLiteral("–")},
        {"e acute", '\xE9', QStringLiteral("é")},
        {"undefined byte 81", '\x81', QString(QChar(0x81))},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString in = writeFile(QStringLiteral("in%1.txt").arg(i), QByteArray("/* a") + c.byte + "b */\r\nSELECT 1\r\n");
        const QString out = tmp.filePath(QStringLiteral("out%1.txt").arg(i));
        ++i;
        EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, in), CommandOutcome::Done) << c.what;
        EXPECT_EQ(editor.toPlainText(), "/* a" + c.character + "b */\nSELECT 1\n") << c.what;
        EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, out), CommandOutcome::Done) << c.what;
        EXPECT_EQ(readBytes(out), ("/* a" + c.character + "b */\r\nSELECT 1\r\n").toUtf8()) << c.what;
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

// The query as loaded from a Windows-1252 file finds the characters it shows.
TEST_F(QueryFilesTest, AQueryLoadedFromAWindows1252FileFindsTheCharactersItShows) {
    const std::shared_ptr<SQLiteDatabase> db = connectedWorkingDatabase();
    ASSERT_TRUE(db);
    db->execute(QStringLiteral("CREATE TABLE t (v varchar)"));
    db->execute(QStringLiteral("INSERT INTO t VALUES ('€ 5'), ('E 5'), ('“new” – café'), ('\"new\" - cafe')"));
    ASSERT_FALSE(db->error());
    const QString path = writeFile("Queries/Prices.txt", "/* Prices in \x80 */\r\n"
                                                         "SELECT count(*) FROM t\r\n"
                                                         "WHERE v LIKE '%\x80%' OR v = '\x93new\x94 \x96 caf\xE9'\r\n");
    ASSERT_EQ(QueryFiles::LoadQueryFrom(session, editor, path), CommandOutcome::Done);
    const std::shared_ptr<const RecordSet> result = db->select(editor.toPlainText());
    ASSERT_TRUE(result) << db->errorMessage().toStdString();
    ASSERT_EQ(result->recordCount(), 1);
    EXPECT_EQ(result->value(0, 0), "2");
}

// A file with a byte-order mark is read without it: UTF-16 (little- or big-endian) as spreadsheets
// and some editors write it, and UTF-8. Save Query writes the text as UTF-8; a file that had
// UTF-8's mark keeps it.
TEST_F(QueryFilesTest, AFileWithAByteOrderMarkIsReadWithoutIt) {
    const QString text = QStringLiteral("/* Zoë € 😀 */\r\nSELECT 'x'\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        QString loaded;
    } cases[] = {
        {"UTF-16 little-endian", "\xFF\xFE" + QStringEncoder(QStringConverter::Utf16LE).encode(text),
         QStringLiteral("/* Zoë € 😀 */\nSELECT 'x'\n")},
        {"UTF-16 big-endian", "\xFE\xFF" + QStringEncoder(QStringConverter::Utf16BE).encode(text),
         QStringLiteral("/* Zoë € 😀 */\nSELECT 'x'\n")},
        {"UTF-8", "\xEF\xBB\xBF" + text.toUtf8(), QStringLiteral("/* Zoë € 😀 */\nSELECT 'x'\n")},
        {"UTF-8 mark before Windows-1252 bytes", "\xEF\xBB\xBF/* caf\xE9 */\nSELECT 1\n",
         QStringLiteral("/* café */\nSELECT 1\n")},
    };
    int i = 0;
    for (const auto& c : cases) {
        const QString in = writeFile(QStringLiteral("in%1.txt").arg(i), c.bytes);
        const QString out = tmp.filePath(QStringLiteral("out%1.txt").arg(i));
        ++i;
        EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, in), CommandOutcome::Done) << c.what;
        EXPECT_EQ(editor.toPlainText(), c.loaded) << c.what;
        EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, out), CommandOutcome::Done) << c.what;
        QString saved = c.loaded;
        if (c.bytes.contains('\r')) saved.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const QByteArray mark = c.bytes.startsWith("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";
        EXPECT_EQ(readBytes(out), mark + saved.toUtf8()) << c.what;
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(QueryFilesTest, EditorWorksWithLineFeedsWhateverTheFileUses) {
    const QString path = writeFile("q.txt", "SELECT a\r\nFROM t\r\n");
    QueryFiles::LoadQueryFrom(session, editor, path);
    EXPECT_EQ(editor.toPlainText(), "SELECT a\nFROM t\n");
    EXPECT_EQ(editor.queryForSavedStateAwareness(), "SELECT a\nFROM t\n");

    // An edited query keeps the file's line end on its way out.
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText("WHERE 1\n");
    const QString out = tmp.filePath("q2.txt");
    QueryFiles::SaveQueryTo(session, editor, out);
    EXPECT_EQ(readBytes(out), QByteArray("SELECT a\r\nFROM t\r\nWHERE 1\r\n"));
}

TEST_F(QueryFilesTest, LoadMarksSavedUntilTheNextEdit) {
    editor.setPlainText("old text");
    const QString path = writeFile("Queries/Totals.txt", "SELECT 1\n");
    EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, path), CommandOutcome::Done);
    EXPECT_EQ(editor.toPlainText(), "SELECT 1\n");
    EXPECT_EQ(editor.queryForSavedStateAwareness(), "SELECT 1\n");
    EXPECT_EQ(label.text(), "Saved");
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].name, "Totals.txt");
    EXPECT_EQ(host.activity[0].event, "Query Read");
    EXPECT_EQ(host.activity[0].path, QDir::toNativeSeparators(path));

    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, "x");
    EXPECT_EQ(label.text(), "Unsaved");
}

TEST_F(QueryFilesTest, LoadOfAnEmptyFileEmptiesTheEditor) {
    editor.setPlainText("something");
    EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, writeFile("empty.txt", "")), CommandOutcome::Done);
    EXPECT_EQ(editor.toPlainText(), "");
    EXPECT_EQ(label.text(), "Saved");
}

// Only a regular file is read: a folder cannot be, and a FIFO would keep the window waiting in its
// open for a writer. Each is refused with what it is, and the editor keeps its text.
TEST_F(QueryFilesTest, MissingFileChangesNothingAndWhatIsNotARegularFileIsNotRead) {
    editor.setPlainText("keep");
    EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, tmp.filePath("missing.txt")), CommandOutcome::Done);
    EXPECT_TRUE(host.calls.isEmpty());

    const QString folder = tmp.filePath("folder.txt");
    QDir().mkpath(folder);
    const QString fifo = tmp.filePath("fifo.txt");
    const Fifo pipe(fifo);
    ASSERT_TRUE(pipe.made());
    const QString socket = tmp.filePath("socket.txt");
    const UnixSocket listening(socket);
    ASSERT_TRUE(listening.made());
    EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, folder), CommandOutcome::Failed);
    EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, fifo), CommandOutcome::Failed);
    EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, socket), CommandOutcome::Failed);
    EXPECT_EQ(host.messages, (QStringList{"Can't read: " + QDir::toNativeSeparators(folder) + " is a folder",
                                          "Can't read: " + QDir::toNativeSeparators(fifo) +
                                              " is not a regular file (a FIFO)",
                                          "Can't read: " + QDir::toNativeSeparators(socket) +
                                              " is not a regular file (a socket)"}))
        << host.messages.join(" | ").toStdString();
    EXPECT_EQ(editor.toPlainText(), "keep");
    EXPECT_TRUE(host.activity.empty());
}

TEST_F(QueryFilesTest, SaveWritesTheTextAndMarksSaved) {
    editor.setPlainText("/* Query Name */ \n/*\nComments\n*/\n\n");
    const QString path = tmp.filePath("Query Name.txt");
    EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, path), CommandOutcome::Done);
    EXPECT_EQ(readBytes(path), QByteArray("/* Query Name */ \n/*\nComments\n*/\n\n"));
    EXPECT_EQ(label.text(), "Saved");
    EXPECT_EQ(editor.queryForSavedStateAwareness(), editor.toPlainText());
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].event, "Query Saved");
    EXPECT_EQ(host.activity[0].name, "Query Name.txt");

    // Saving over the file replaces it whole.
    editor.setPlainText("x");
    EXPECT_EQ(label.text(), "Unsaved");
    QueryFiles::SaveQueryTo(session, editor, path);
    EXPECT_EQ(readBytes(path), QByteArray("x"));
}

TEST_F(QueryFilesTest, FailedSaveIsReportedAndChangesNothing) {
    editor.setPlainText("SELECT 1");
    EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, tmp.filePath("no such folder/q.txt")), CommandOutcome::Failed);
    EXPECT_EQ(host.messages, QStringList{"Couldn't write (No such file or directory)"});
    EXPECT_EQ(label.text(), "Unsaved");
    EXPECT_EQ(editor.queryForSavedStateAwareness(), "");
    EXPECT_TRUE(host.activity.empty());
}

TEST_F(QueryFilesTest, ReadOnlyFileIsNotReplaced) {
    const QString path = writeFile("locked.txt", "old");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    if (QFileInfo(path).isWritable()) GTEST_SKIP() << "this user may write read-only files";
    editor.setPlainText("new");
    EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, path), CommandOutcome::Failed);
    EXPECT_EQ(host.messages, QStringList{"Couldn't write (the file is read-only)"});
    EXPECT_EQ(readBytes(path), QByteArray("old"));
    EXPECT_EQ(label.text(), "Unsaved");
}

TEST_F(QueryFilesTest, ASaveTheDiskCannotTakeKeepsTheSavedQuery) {
    const QByteArray saved = "/* Totals */\nSELECT sum(amount) FROM sales\n";
    const QString path = writeFile("Queries/Totals.txt", saved);
    QueryFiles::LoadQueryFrom(session, editor, path);
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText("WHERE region = 'North'\n");
    host.activity.clear();

    // The disk takes the file's first bytes only.
    EXPECT_EQ(withFileSizeLimit(16, [&] { return QueryFiles::SaveQueryTo(session, editor, path); }),
              CommandOutcome::Failed);
    EXPECT_EQ(host.messages, QStringList{"Couldn't write (File too large)"});
    EXPECT_EQ(readBytes(path), saved);
    EXPECT_EQ(QDir(tmp.filePath("Queries")).entryList(QDir::Files | QDir::Hidden), QStringList{"Totals.txt"});
    EXPECT_EQ(label.text(), "Unsaved");
    EXPECT_TRUE(host.activity.empty());
}

TEST_F(QueryFilesTest, CommandsNeedAnOpenProject) {
    editor.setPlainText("SELECT 1");
    EXPECT_EQ(QueryFiles::LoadQuery(session, editor), CommandOutcome::Refused);
    EXPECT_EQ(QueryFiles::SaveQuery(session, editor), CommandOutcome::Refused);
    EXPECT_EQ(host.calls, (QStringList{"messageBox: Select a Project Folder first",
                                       "messageBox: Select a Project Folder first"}));
    EXPECT_EQ(editor.toPlainText(), "SELECT 1");
    EXPECT_EQ(label.text(), "Unsaved");
}

// A query of megabytes is loaded whole, in lines of any length up to the million characters the
// editor lays out in good time, with runs of characters without a place to break the line of any
// length within them (the editor wraps such a run anywhere); a file with a longer line (an INSERT or
// a blob literal of megabytes on one line) is refused with the reason, and the editor stays as it
// was. The editor is shown, so that what is loaded is laid out.
TEST_F(QueryFilesTest, ALongQueryIsLoadedWholeOrRefusedWithTheReason) {
    using longqueries::queryInLines;
    using longqueries::queryOnOneLine;
    const QString x50000(50000, u'x');
    // "SELECT '" and "'" around letters outside the basic plane: a run of 50,000 characters in
    // 99,998 UTF-16 units.
    QString wide = QStringLiteral("SELECT '");
    for (int i = 0; i < 50000 - 2; ++i) wide += QStringLiteral("𝐀");
    wide += QLatin1Char('\'');
    const QString oneLine = queryOnOneLine(5 * 1024 * 1024);
    const QString blob = longqueries::hexBlobInsert(5 * 1024 * 1024);
    const QString limit = " characters, and the query editor takes lines of at most 1,000,000 characters";
    const QString x999999(999999, u'x');
    const struct {
        const char* what;
        QByteArray bytes;
        QString refusal;  // empty: loaded
    } cases[] = {
        {"5 MB in lines of 80 characters", queryInLines(5 * 1024 * 1024).toUtf8(), {}},
        {"5 MB on one line", oneLine.toUtf8(),
         "line 1 holds " + longqueries::grouped(oneLine.size()) +
             " characters, and the query editor takes lines of at most 1,000,000 characters"},
        {"a run of 50,000 characters", ("/* a */\n" + x50000 + "\nSELECT 1\n").toUtf8(), {}},
        {"a run of 50,000 characters in 99,998 UTF-16 units", wide.toUtf8(), {}},
        {"a run of 50,000 characters ended by CR LF", ("/* a */\r\n" + x50000 + "\r\nSELECT 1\r\n").toUtf8(), {}},
        {"a run of 50,001 characters", ("/* a */\nSELECT 1\n" + x50000 + "x\nSELECT 2\n").toUtf8(), {}},
        {"a run of 999,999 characters after lines ended by CR LF",
         ("/* a */\r\nSELECT 1\r\n" + x999999 + "\r\nSELECT 2\r\n").toUtf8(), {}},
        {"a run of 1,000,001 characters after lines ended by CR LF",
         ("/* a */\r\nSELECT 1\r\n" + x999999 + "xx\r\nSELECT 2\r\n").toUtf8(), "line 3 holds 1,000,001" + limit},
        {"a run of 1,000,001 characters after a lone CR", ("/* a */\r" + x999999 + "xx").toUtf8(),
         "line 2 holds 1,000,001" + limit},
        {"a blob of 5 MB on one line", blob.toUtf8(), "line 1 holds " + longqueries::grouped(blob.size()) + limit},
    };
    editor.resize(800, 600);
    editor.show();
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const longqueries::HangWatchdog watchdog(c.what);
        const QString in = writeFile(QStringLiteral("in%1.txt").arg(i), c.bytes);
        const QString out = tmp.filePath(QStringLiteral("out%1.txt").arg(i));
        ++i;
        host.messages.clear();
        editor.setPlainText("kept");
        editor.setFileLineEnd("\r\n");
        editor.setFileByteOrderMark(true);
        const QString savedBefore = editor.queryForSavedStateAwareness();
        const QString labelBefore = label.text();

        const CommandOutcome outcome = QueryFiles::LoadQueryFrom(session, editor, in);
        QCoreApplication::processEvents();  // shown and laid out
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(outcome, CommandOutcome::Done);
            EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").left(300).toStdString();
            QString expected = QString::fromUtf8(c.bytes);
            expected.replace("\r\n", "\n");
            EXPECT_TRUE(editor.toPlainText() == expected) << editor.toPlainText().size() << " characters";
            EXPECT_EQ(label.text(), "Saved");
            EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, out), CommandOutcome::Done);
            EXPECT_TRUE(readBytes(out) == c.bytes);
        } else {
            EXPECT_EQ(outcome, CommandOutcome::Failed);
            EXPECT_EQ(host.messages, QStringList{"Can't load " + QDir::toNativeSeparators(in) + ": " + c.refusal});
            EXPECT_TRUE(editor.toPlainText() == "kept") << editor.toPlainText().size() << " characters";
            EXPECT_TRUE(editor.queryForSavedStateAwareness() == savedBefore);
            EXPECT_EQ(label.text(), labelBefore);
            EXPECT_EQ(editor.fileLineEnd(), "\r\n");
            EXPECT_TRUE(editor.fileByteOrderMark());
        }
    }
}

// Query files with long ordinary lines load whole and are listed in File Activity: IN lists of
// 26,518 and 107,918 characters, a dump whose INSERT holds a text of 37,831 characters, a saved
// query two of whose lines were joined (34,893 characters), a blob literal of 100,000 hexadecimal
// digits, a minified JSON array of 60,015 characters and a dump holding a blob of 60,000 digits. A
// file with a line of more than a million characters is refused with the line it is on (the lines
// before it end in CR LF), and neither the editor nor File Activity changes.
TEST_F(QueryFilesTest, QueryFilesWithLongOrdinaryLinesLoadAndOneWithALongRunIsRefused) {
    const struct {
        const char* what;
        QString text;
        qsizetype longestLine;
    } loaded[] = {
        {"an IN list of numbers", longqueries::inListOfNumbers(26518), 26518},
        {"an IN list of codes", longqueries::inListOfCodes(107918), 107918},
        {"a dump with a long text", longqueries::dumpWithLongText(37831), 37831 + 31},
        {"a saved query with two lines joined", longqueries::savedQueryWithJoinedLines(34893), 34893},
        {"a blob literal", "/* The report */\n" + longqueries::hexBlobInsert(100000) + "\n", 100043},
        {"a minified JSON array", longqueries::jsonArrayQuery(60015), 60015},
        {"a dump holding a blob", longqueries::dumpWithBlob(60000), 60043},
    };
    editor.resize(800, 600);
    editor.show();
    int i = 0;
    for (const auto& c : loaded) {
        SCOPED_TRACE(c.what);
        qsizetype longest = 0;
        for (const QString& line : c.text.split(u'\n')) longest = std::max(longest, line.size());
        ASSERT_EQ(longest, c.longestLine);  // the fixture has the shape it is meant to have
        const QString path = writeFile(QStringLiteral("Queries/long%1.txt").arg(i++), c.text.toUtf8());
        host.activity.clear();
        editor.setPlainText("before");
        EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, path), CommandOutcome::Done);
        QCoreApplication::processEvents();  // shown and laid out
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").left(300).toStdString();
        EXPECT_TRUE(editor.toPlainText() == c.text) << editor.toPlainText().size() << " characters";
        ASSERT_EQ(host.activity.size(), 1u);
        EXPECT_EQ(host.activity[0].event, "Query Read");
    }

    // What the editor cannot lay out in good time: a line too long as a whole.
    const struct {
        const char* what;
        QString text;
        QString says;
    } refused[] = {
        {"an IN list of a million characters", "/* The report */\r\n" + longqueries::inListOfCodes(1000001) + "\r\n",
         ": line 2 holds 1,000,001 characters, and the query editor takes lines of at most 1,000,000 characters"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile("Queries/refused.txt", c.text.toUtf8());
        host.activity.clear();
        host.messages.clear();
        editor.setPlainText("before");
        editor.markSaved();
        EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, path), CommandOutcome::Failed);
        EXPECT_EQ(host.messages, QStringList{"Can't load " + QDir::toNativeSeparators(path) + c.says});
        EXPECT_EQ(editor.toPlainText(), "before");
        EXPECT_EQ(label.text(), "Saved");
        EXPECT_TRUE(host.activity.empty());
    }
}

// The shapes that held the window: each is loaded when the editor lays it out in good time (at any
// width, wrapped anywhere where a line holds a long run without a blank), and refused with what
// makes it slow otherwise: a character with more than 30 combining marks, or a line that costs
// more than a million plain characters' worth to lay out, its characters counted once each.
TEST_F(QueryFilesTest, EachShapeThatHeldTheWindowIsLoadedOrRefusedByWhatItCosts) {
    using namespace longqueries;
    const QString slower = " plain ones (ideographs, emoji, Thai and combining marks take longer), and the query "
                           "editor takes lines of at most 1,000,000 plain characters";
    const QString marks = ", and the query editor takes at most 30 on one character";
    const QString changes = " plain ones (ideographs, emoji, Thai, combining marks and changes of script or direction "
                            "between neighbouring characters take longer), and the query editor takes lines of at most "
                            "1,000,000 plain characters";
    const struct {
        const char* what;
        QString text;
        QString says;  // empty: loaded
    } cases[] = {
        {"20 runs of 49,999 joined by blanks", runsJoinedByBlanks(20, 49999), {}},
        {"20 letters of 49,998 marks each", lettersWithMarks(20, 49998),
         "line 1 holds a character with 49,998 combining marks" + marks},
        {"one letter of 49,998 marks", "SELECT '\n" + letterWithMarks(49998) + "'", 
         "line 2 holds a character with 49,998 combining marks" + marks},
        {"1,000 letters of 30 marks each", lettersWithMarks(1000, 30), {}},
        {"999,999 characters of Thai", thaiWithoutBlanks(999999),
         "line 1 holds 999,999 characters that take as long to lay out as 9,999,990" + slower},
        {"100,000 characters of Thai", thaiWithoutBlanks(100000), {}},
        {"999,999 ideographs of CJK Extension B", cjkExtensionB(999999),
         "line 1 holds 999,999 characters that take as long to lay out as 1,999,998" + slower},
        {"500,000 ideographs of CJK Extension B", cjkExtensionB(500000), {}},
        {"a run of 49,999 characters", QString(49999, u'w'), {}},
        {"a run of 999,999 characters", QString(999999, u'w'), {}},
        {"ab- repeated on a line of 999,999", QStringLiteral("ab-").repeated(333333), {}},
        {"a minified JSON array", jsonArrayQuery(60015), {}},
        {"a dump holding a blob", dumpWithBlob(60000), {}},
        // Qt lays out a new item at every change of script or direction: each costs 8 plain
        // characters beside the characters.
        {"999,998 characters of a and β in turn", alternating("a", QStringLiteral("β"), 999998),
         "line 1 holds 999,998 characters that take as long to lay out as 8,999,974" + changes},
        {"the same with a blank after every 198", alternating("a", QStringLiteral("β"), 999998, 198),
         "line 1 holds 999,998 characters that take as long to lay out as 8,959,774" + changes},
        {"999,998 characters of a and क in turn", alternating("a", QStringLiteral("क"), 999998),
         "line 1 holds 999,998 characters that take as long to lay out as 8,999,974" + changes},
        {"999,998 characters of a and א in turn", alternating("a", QStringLiteral("א"), 999998),
         "line 1 holds 999,998 characters that take as long to lay out as 8,999,974" + changes},
        {"999,998 digits of 1 and ١ in turn", alternating("1", QStringLiteral("١"), 999998),
         "line 1 holds 999,998 characters that take as long to lay out as 8,999,974" + changes},
        {"111,112 characters of a and β in turn (the most it takes)", alternating("a", QStringLiteral("β"), 111112), {}},
        {"111,112 digits of 1 and ١ in turn", alternating("1", QStringLiteral("١"), 111112), {}},
    };
    editor.resize(400, 300);
    editor.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HangWatchdog watchdog(c.what);
        expectLoaded(writeFile("shape.txt", c.text.toUtf8()), c.text, c.says);
    }
}

// The whole query is bounded too: Load Query takes at most 6,000,000 characters, lines that each
// cost more than 100,000 plain characters' worth at most 1,500,000 together (a load lays out those
// at the top and the end of the text whole), and a line of more than 200,000 only beside at most
// 20,000 characters in the other lines (Ctrl+End lays out the lines before the last one by one); it
// refuses more with the size, whether 10 lines of 999,999 characters (10 MB, which held the window
// 1.6 to 2.7 s), short lines, two lines of 999,999 among short ones, or a line of 999,999 at the end
// of 4,000,000 characters of short lines. A paste that would pass a bound is refused with the size it
// would leave, and one that keeps within it goes in. A refusal leaves the editor and File Activity
// as they were.
TEST_F(QueryFilesTest, TheWholeQueryIsBoundedOnLoadAndPaste) {
    using namespace longqueries;
    const HangWatchdog watchdog("a query of megabytes loaded and pasted");
    editor.setSession(&session);
    editor.resize(400, 300);
    editor.show();
    const QString inLines = queryInLines(kMostEditorCharacters).left(kMostEditorCharacters);
    const struct {
        const char* what;
        QString text;
        QString says;  // empty: loaded
    } cases[] = {
        {"10 lines of 999,999 characters", longLines(10, 999999),
         "the query holds 9,999,999 characters, and the query editor takes at most 6,000,000 characters in all"},
        {"6,000,001 characters in lines of 80", inLines + "x",
         "the query holds 6,000,001 characters, and the query editor takes at most 6,000,000 characters in all"},
        {"6,000,000 characters in lines of 80", inLines, {}},
        {"6 lines of 999,999 characters", longLines(6, 999999),
         "the query holds 6 lines that each take as long to lay out as more than 100,000 plain characters, as long "
         "as 5,999,994 together, and the query editor takes at most 1,500,000 in such lines"},
        {"two lines of 999,999 among short ones", "SELECT 1\n" + longLines(1, 999999) + "\n" +
                                                     queryInLines(80000) + longLines(1, 999999) + "\nSELECT 2",
         "the query holds 2 lines that each take as long to lay out as more than 100,000 plain characters, as long "
         "as 1,999,998 together, and the query editor takes at most 1,500,000 in such lines"},
        {"a line of 999,999 and one of 500,002 among 4,000,000 characters of short lines",
         "SELECT 1\n" + longLines(1, 999999) + "\n" + queryInLines(4000000) + longLines(1, 500002),
         "the query holds 2 lines that each take as long to lay out as more than 100,000 plain characters, as long "
         "as 1,500,001 together, and the query editor takes at most 1,500,000 in such lines"},
        {"a line of 999,999 and one of 500,001 among 19,920 characters of short lines",
         "SELECT 1\n" + longLines(1, 999999) + "\n" + queryInLines(19900) + longLines(1, 500001), {}},
        {"4,000,000 characters of short lines and a line of 999,999 at the end",
         "SELECT 1\n" + queryInLines(4000000) + longLines(1, 999999),
         "the query holds a line that takes as long to lay out as 999,999 plain characters and 3,950,008 characters "
         "in its other lines, and the query editor takes a line of more than 200,000 plain characters only where "
         "the other lines hold at most 20,000 characters"},
        {"4,000,000 characters of short lines between two lines of 200,000",
         "SELECT 1\n" + longLines(1, 200000) + "\n" + queryInLines(4000000) + longLines(1, 200000), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectLoaded(writeFile("Queries/whole.txt", c.text.toUtf8()), c.text, c.says);
    }

    // A paste into a query of 5,999,990 characters.
    editor.setPlainText(inLines.left(kMostEditorCharacters - 10));
    editor.moveCursor(QTextCursor::End);
    host.messages.clear();
    QGuiApplication::clipboard()->setText(QString(11, u'y'));
    editor.paste();
    EXPECT_EQ(host.messages, QStringList{"Can't paste: the query would hold 6,000,001 characters, and the query editor "
                                         "takes at most 6,000,000 characters in all"});
    EXPECT_EQ(editor.document()->characterCount() - 1, kMostEditorCharacters - 10);
    host.messages.clear();
    QGuiApplication::clipboard()->setText(QString(10, u'y'));
    editor.paste();
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").left(300).toStdString();
    EXPECT_EQ(editor.document()->characterCount() - 1, kMostEditorCharacters);
    EXPECT_TRUE(editor.toPlainText().endsWith(QString(10, u'y')));

    // A paste among 19,990 characters beside a line of 999,999.
    const QString beside = longLines(1, 999999) + "\n" + QString(19990, u'x');
    editor.setPlainText(beside);
    editor.moveCursor(QTextCursor::End);
    host.messages.clear();
    QGuiApplication::clipboard()->setText(QString(11, u'y'));
    editor.paste();
    EXPECT_EQ(host.messages,
              QStringList{"Can't paste: the query would hold a line that takes as long to lay out as 999,999 plain "
                          "characters and 20,001 characters in its other lines, and the query editor takes a line of "
                          "more than 200,000 plain characters only where the other lines hold at most 20,000 "
                          "characters"});
    EXPECT_TRUE(editor.toPlainText() == beside);
    host.messages.clear();
    QGuiApplication::clipboard()->setText(QString(10, u'y'));
    editor.paste();
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(" | ").left(300).toStdString();
    EXPECT_TRUE(editor.toPlainText() == beside + QString(10, u'y'));
}

// A query of 5 MB in lines, loaded, is coloured by Style down to its last line, takes typing, and
// Save Query writes it back byte for byte.
TEST_F(QueryFilesTest, AQueryOfMegabytesIsColouredTypedInAndSavedByteForByte) {
    const longqueries::HangWatchdog watchdog("load, Style, type and save 5 MB");
    ModuleFileProcess::ReadSQLReservedWords(session);
    session.SQLRecordNamesList = {"t.a"};
    editor.setSession(&session);
    editor.resize(800, 600);
    editor.show();
    const QByteArray bytes = longqueries::queryInLines(5 * 1024 * 1024).toUtf8();
    const QString in = writeFile("Queries/Big.txt", bytes);
    ASSERT_EQ(QueryFiles::LoadQueryFrom(session, editor, in), CommandOutcome::Done);
    QCoreApplication::processEvents();

    editor.StyleTextForReadingBETA();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.highlighter()->redrawPending(); }, 400'000));
    // Every line reads "SELECT t.a, t.b FROM t WHERE x = 'v<n>' …".
    const QTextDocument* document = editor.document();
    const int lastLine = document->blockCount() - 2;  // the text ends with a line end
    for (const int line : {0, 1, lastLine / 3, lastLine / 2, lastLine - 1, lastLine}) {
        const int p = document->findBlockByNumber(line).position();
        EXPECT_EQ(drawnColour(editor, p), QColor(0x990000)) << line;
        EXPECT_EQ(drawnColour(editor, p + 7), QColor(0x009900)) << line;
        EXPECT_FALSE(drawnColour(editor, p + 12).isValid()) << line;  // t.b is not a known name
        EXPECT_EQ(drawnColour(editor, p + 34), QColor(0x000099)) << line;
    }

    QTextCursor middle(document->findBlockByNumber(lastLine / 2));
    editor.setTextCursor(middle);
    QTest::keyClicks(&editor, "z");
    EXPECT_EQ(label.text(), "Unsaved");
    EXPECT_EQ(document->findBlockByNumber(lastLine / 2).text().left(7), "zSELECT");
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(label.text(), "Saved");

    const QString out = tmp.filePath("Queries/Big copy.txt");
    ASSERT_EQ(QueryFiles::SaveQueryTo(session, editor, out), CommandOutcome::Done);
    EXPECT_TRUE(readBytes(out) == bytes);
    EXPECT_TRUE(host.messages.isEmpty());
}

// Runs the whole commands through the engine's file dialogs (scripted by the host).
TEST_F(QueryFilesTest, SaveProposesTheFirstCommentInQueriesAndLoadReadsItBack) {
    openProject();
    const QString queries = ModuleFileProcess::ProjectSubfolder(session.project, "Queries");
    editor.setPlainText("/* Query Name */ \nSELECT 1\n");
    host.saveFileAnswer = QDir(queries).filePath("Query Name.txt");
    EXPECT_EQ(QueryFiles::SaveQuery(session, editor), CommandOutcome::Done);
    ASSERT_FALSE(host.calls.isEmpty());
    EXPECT_TRUE(host.calls[0].startsWith("chooseSaveFile: ")) << host.calls[0].toStdString();
    EXPECT_TRUE(host.calls[0].contains(" | Query Name.txt | ")) << host.calls[0].toStdString();
    EXPECT_TRUE(host.calls[0].contains(queries)) << host.calls[0].toStdString();
    EXPECT_EQ(readBytes(host.saveFileAnswer), QByteArray("/* Query Name */ \nSELECT 1\n"));

    editor.setPlainText("other");
    host.openFileAnswer = host.saveFileAnswer;
    EXPECT_EQ(QueryFiles::LoadQuery(session, editor), CommandOutcome::Done);
    EXPECT_EQ(editor.toPlainText(), "/* Query Name */ \nSELECT 1\n");
    EXPECT_EQ(label.text(), "Saved");

    // Cancelled dialogs change nothing.
    host.calls.clear();
    host.openFileAnswer.clear();
    host.saveFileAnswer.clear();
    editor.setPlainText("edited");
    EXPECT_EQ(QueryFiles::LoadQuery(session, editor), CommandOutcome::Done);
    EXPECT_EQ(QueryFiles::SaveQuery(session, editor), CommandOutcome::Done);
    EXPECT_EQ(editor.toPlainText(), "edited");
    EXPECT_EQ(label.text(), "Unsaved");
    EXPECT_TRUE(host.messages.isEmpty());
}

// A query without a leading comment, saved with the suggested name, is listed by Load Query's
// dialog (a name beginning with a dot would be hidden there).
TEST_F(QueryFilesTest, AQueryWithoutACommentIsSavedUnderAVisibleName) {
    openProject();
    const QString queries = ModuleFileProcess::ProjectSubfolder(session.project, "Queries");
    editor.setPlainText("SELECT count(*) FROM t");
    host.saveFileAnswer = QDir(queries).filePath("Query.txt");
    EXPECT_EQ(QueryFiles::SaveQuery(session, editor), CommandOutcome::Done);
    ASSERT_FALSE(host.calls.isEmpty());
    EXPECT_TRUE(host.calls[0].contains(" | Query.txt | ")) << host.calls[0].toStdString();
    EXPECT_EQ(QDir(queries).entryList(QDir::Files), QStringList{"Query.txt"});
    EXPECT_EQ(readBytes(host.saveFileAnswer), QByteArray("SELECT count(*) FROM t"));
}

}  // namespace

// A query file whose name turns the direction of the text after it (an override): every message of
// Load Query that names it shows it inside an isolate that ends with it, so the words after the
// name read as written, as Load Data's do. The file is neither read nor listed.
TEST_F(QueryFilesTest, AFileNameThatTurnsDirectionEndsWithTheNameInLoadQuerysWords) {
    const QString fsi(QChar(0x2068));
    const QString pdi(QChar(0x2069));
    const QString turned = QStringLiteral("q\u202Eevil");
    const QString folder = tmp.filePath(turned + "-folder.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = tmp.filePath(turned + "-fifo.txt");
    const Fifo pipe(fifo);
    ASSERT_TRUE(pipe.made());
    const QString overlong = writeFile(turned + "-long.txt", QByteArray(kLongestEditorLineToLayOut + 1, 'x'));
    const struct {
        QString path;
        QString says;  // the message's beginning, the name isolated
    } cases[] = {
        {folder, "Can't read: " + fsi + QDir::toNativeSeparators(folder) + pdi + " is a folder"},
        {fifo, "Can't read: " + fsi + QDir::toNativeSeparators(fifo) + pdi + " is not a regular file (a FIFO)"},
        {overlong, "Can't load " + fsi + QDir::toNativeSeparators(overlong) + pdi + ": line 1 holds 1,000,001 characters"},
    };
    editor.setPlainText("keep");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        host.messages.clear();
        EXPECT_EQ(QueryFiles::LoadQueryFrom(session, editor, c.path), CommandOutcome::Failed);
        ASSERT_EQ(host.messages.size(), 1);
        const QString& message = host.messages.first();
        EXPECT_TRUE(message.startsWith(c.says)) << message.left(200).toStdString();
        // From the name's end on, nothing it opened is open.
        EXPECT_EQ(openDirectionsAt(message, message.indexOf(pdi) + 1), QStringList()) << message.left(200).toStdString();
        EXPECT_EQ(openDirectionsAt(message, message.size()), QStringList());
    }
    EXPECT_EQ(editor.toPlainText(), "keep");
    EXPECT_TRUE(host.activity.empty());
}
