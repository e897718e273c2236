#include "workbench/QueryHighlighter.h"
#include "workbench/QueryTextArea.h"

#include "EditorTestSupport.h"
#include "LongQueries.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

namespace {

using editortest::drawnColour;

constexpr auto K = QueryStyle::Keyword;
constexpr auto N = QueryStyle::Name;
constexpr auto L = QueryStyle::Literal;

std::string show(const QList<StyledRange>& ranges) {
    std::string s;
    for (const StyledRange& r : ranges)
        s += "{" + std::to_string(r.offset) + "," + std::to_string(r.length) + "," + std::to_string(int(r.style)) + "}";
    return s;
}

class HighlighterTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ModuleFileProcess::ReadSQLReservedWords(session);
        keywords = session.SQLReserved;
    }
    // The editor shown (so that its view has a top) with a query of 5 MB in lines, which names t.a.
    void showQueryOfMegabytes(QueryTextArea& editor) {
        session.SQLRecordNamesList = {"t.a"};
        editor.setSession(&session);
        editor.resize(800, 600);
        editor.show();
        editor.setPlainText(longqueries::queryInLines(5 * 1024 * 1024));
        QCoreApplication::processEvents();
    }
    QStringList keywords;
};

TEST_F(HighlighterTest, ColouringCases) {
    const QStringList names{"t.a", "orders.amount"};
    struct Case {
        QString text;
        QList<StyledRange> expected;
    };
    const Case cases[] = {
        {"select Select SELECT", {{0, 6, K}, {7, 6, K}, {14, 6, K}}},
        // A qualified name in any case; the bare column name stays plain.
        {"SELECT T.A, a FROM t", {{0, 6, K}, {7, 3, N}, {14, 4, K}}},
        // A literal holding a blank is one token; the comma after it separates.
        {"x = 'x y', z", {{4, 5, L}}},
        // A comma, a parenthesis or a line end cuts a literal, and the fragments stay plain.
        {"'a,b'", {}},
        {"'a(b'", {}},
        // A literal followed at once by a character that does not separate is not a literal.
        {"WHERE a='b';", {{0, 5, K}}},
        {"IN ('b')", {{0, 2, K}, {4, 3, L}}},
        // Double quotes keep blanks inside one token, which is never a literal.
        {"FROM \"my table\" WHERE", {{0, 4, K}, {16, 5, K}}},
        // An apostrophe inside a word opens a quote: blanks stop separating until the next one.
        {"/* don't select this' from", {{22, 4, K}}},
        // Tab and semicolon stay inside the token.
        {"FROM\tt", {}},
        {"FROM;", {}},
        // Keywords inside comments are coloured.
        {"/* select */", {{3, 6, K}}},
        {"'it''s'", {{0, 7, L}}},
        {"'", {{0, 1, L}}},
        // Offsets on later lines count every character before them, line ends included.
        {"/* q */\nSELECT t.a\nFROM t", {{8, 6, K}, {15, 3, N}, {19, 4, K}}},
        {"FROM\nWHERE", {{0, 4, K}, {5, 5, K}}},
        {QStringLiteral("SELECT") + QChar::ParagraphSeparator + QStringLiteral("FROM"), {{0, 6, K}, {7, 4, K}}},
        // The quote flag survives a line end.
        {"'a\nb' FROM", {{6, 4, K}}},
        {"'a\nb FROM", {}},
        // Positions count UTF-16 units, the editor's unit.
        {QString::fromUtf8("'\xC3\xA9' FROM"), {{0, 3, L}, {4, 4, K}}},
        {QString::fromUtf8("'\xF0\x9F\x98\x80' FROM"), {{0, 4, L}, {5, 4, K}}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        const QList<StyledRange> got = QueryColouring(c.text, keywords, names);
        EXPECT_EQ(got, c.expected) << c.text.toStdString() << " -> " << show(got);
    }
}

TEST_F(HighlighterTest, LaterKindsWinAndEmptyListsColourNothingOfTheirKind) {
    EXPECT_EQ(QueryColouring("x.y", {"x.y"}, {"X.Y"}), (QList<StyledRange>{{0, 3, N}}));
    EXPECT_EQ(QueryColouring("'n'", {"'n'"}, {"'n'"}), (QList<StyledRange>{{0, 3, L}}));
    EXPECT_EQ(QueryColouring("SELECT t.a 'v'", {}, {}), (QList<StyledRange>{{11, 3, L}}));
}

// Listed words of any length and letters are found, whatever the other words' lengths: one
// character, more than 64, letters beyond ASCII.
TEST_F(HighlighterTest, ListedWordsOfAnyLengthAreFound) {
    const QString long70 = QString(70, u'q') + QStringLiteral(".a");
    const struct {
        const char* what;
        QString text;
        QStringList keywords, names;
        QList<StyledRange> expected;
    } cases[] = {
        {"one character", "x , y", {"X"}, {"a.b"}, {{0, 1, K}}},
        {"a separator listed", "a , b", {","}, {}, {{2, 1, K}}},
        {"a name of 72 characters", "SELECT " + long70.toUpper() + " x", {"select"}, {long70}, {{0, 6, K}, {7, 72, N}}},
        {"one character longer than the longest listed", "SELECT " + long70 + "x", {"select"}, {long70}, {{0, 6, K}}},
        {"non-ASCII letters in any case", QStringLiteral("ÉTÉ.À été.à"), {}, {QStringLiteral("été.à")},
         {{0, 5, N}, {6, 5, N}}},
        {"one non-ASCII letter among ASCII ones", QStringLiteral("STRAẞE.X strasse.x STRAßE.x"), {},
         {QStringLiteral("Straße.x")}, {{0, 8, N}, {19, 8, N}}},
    };
    for (const auto& c : cases) {
        const QList<StyledRange> got = QueryColouring(c.text, c.keywords, c.names);
        EXPECT_EQ(got, c.expected) << c.what << " -> " << show(got);
    }
}

TEST_F(HighlighterTest, TokensGiveTheTextBack) {
    const QString texts[] = {
        "SELECT a, b FROM t WHERE (x = 'it''s a, test')\n  AND y = \"q r\"\r\n",
        "'unclosed ( quote\nover lines",
        "  leading and trailing  ",
        QStringLiteral("a") + QChar::ParagraphSeparator + QStringLiteral("b\tc;d"),
    };
    for (const QString& text : texts) {
        QString joined;
        for (const QueryToken& t : QueryTokens(text)) {
            EXPECT_EQ(t.offset, joined.size()) << text.toStdString();
            EXPECT_FALSE(t.text.isEmpty());
            joined += t.text;
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(HighlighterTest, StyleLeavesCaretSelectionScrollAndHistoryAlone) {
    session.SQLRecordNamesList = {"t.a"};
    QueryTextArea editor;
    editor.setSession(&session);
    editor.resize(400, 200);
    editor.show();
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("SELECT t.a FROM t WHERE x = 'v%1'").arg(i);
    editor.setPlainText(lines.join(QLatin1Char('\n')));
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral("\n-- end"));  // one step of undo history
    QCoreApplication::processEvents();

    QScrollBar* bar = editor.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const QTextBlock line100 = editor.document()->findBlockByNumber(100);
    QTextCursor cursor(editor.document());
    cursor.setPosition(line100.position() + 20);
    cursor.setPosition(line100.position() + 3, QTextCursor::KeepAnchor);  // made backwards
    editor.setTextCursor(cursor);
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();

    const QString textBefore = editor.toPlainText();
    const int scrollBefore = bar->value();
    const int undoBefore = editor.document()->availableUndoSteps();
    const bool modifiedBefore = editor.document()->isModified();

    editor.StyleTextForReadingBETA();
    // Every line drawn: a slice may end after the top line of the view on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.highlighter()->redrawPending(); }, 400'000));

    EXPECT_EQ(editor.toPlainText(), textBefore);
    EXPECT_EQ(editor.textCursor().anchor(), line100.position() + 20);
    EXPECT_EQ(editor.textCursor().position(), line100.position() + 3);
    EXPECT_EQ(bar->value(), scrollBefore);
    EXPECT_EQ(editor.document()->availableUndoSteps(), undoBefore);
    EXPECT_EQ(editor.document()->isModified(), modifiedBefore);

    // Line 100 reads "SELECT t.a FROM t WHERE x = 'v100'".
    const int p = line100.position();
    EXPECT_EQ(drawnColour(editor, p), QColor(0x990000));
    EXPECT_EQ(drawnColour(editor, p + 7), QColor(0x009900));
    EXPECT_EQ(drawnColour(editor, p + 11), QColor(0x990000));
    EXPECT_FALSE(drawnColour(editor, p + 16).isValid());  // the table name alone
    EXPECT_EQ(drawnColour(editor, p + 28), QColor(0x000099));
    EXPECT_EQ(drawnColour(editor, p + 33), QColor(0x000099));
}

TEST_F(HighlighterTest, ColoursStayWithTheirCharactersUntilReplaced) {
    session.SQLRecordNamesList = {"t.a"};
    QueryTextArea editor;
    editor.setSession(&session);
    editor.setPlainText("SELECT t.a");
    editor.StyleTextForReadingBETA();
    QueryHighlighter& h = *editor.highlighter();
    ASSERT_EQ(h.styleAt(0), K);
    ASSERT_EQ(h.styleAt(7), N);

    // A later run with an empty names list does not take the name colour away.
    session.SQLRecordNamesList.clear();
    editor.StyleTextForReadingBETA();
    EXPECT_EQ(h.styleAt(7), N);

    // Typing inside a coloured word keeps it coloured; typing before it stays plain.
    QTextCursor c(editor.document());
    c.setPosition(3);
    c.insertText("Z");  // "SELZECT t.a"
    c.setPosition(0);
    c.insertText("x ");  // "x SELZECT t.a"
    EXPECT_EQ(h.styleAt(0), QueryStyle::None);
    for (int i = 2; i < 9; ++i) EXPECT_EQ(h.styleAt(i), K) << i;
    EXPECT_EQ(h.styleAt(10), N);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawnColour(editor, 5), QColor(0x990000));

    // Deleting text moves the colours after it back.
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(h.styleAt(0), K);
    EXPECT_EQ(h.styleAt(8), N);

    // New text in place of the old has no colour.
    editor.setPlainText("SELECT t.a");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(h.styleAt(i), QueryStyle::None) << i;
}

// Each line is drawn in the colours its characters have.
void expectEveryLineDrawnAsColoured(const QueryTextArea& editor) {
    const QueryHighlighter& h = *editor.highlighter();
    int wrong = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid() && wrong < 5; block = block.next()) {
        QList<QTextLayout::FormatRange> expected;
        for (int i = 0; i < block.length() - 1;) {
            const QueryStyle style = h.styleAt(block.position() + i);
            int j = i + 1;
            while (j < block.length() - 1 && h.styleAt(block.position() + j) == style) ++j;
            if (style != QueryStyle::None) {
                QTextLayout::FormatRange r;
                r.start = i;
                r.length = j - i;
                r.format.setForeground(QueryStyleColour(style));
                expected << r;
            }
            i = j;
        }
        QList<QTextLayout::FormatRange> drawn = block.layout()->formats();
        const bool same = std::equal(expected.begin(), expected.end(), drawn.begin(), drawn.end(),
                                     [](const auto& a, const auto& b) {
                                         return a.start == b.start && a.length == b.length &&
                                                a.format.foreground().color() == b.format.foreground().color();
                                     });
        if (!same) {
            ++wrong;
            ADD_FAILURE() << "line " << block.blockNumber() << " \"" << block.text().left(80).toStdString()
                          << "\" is drawn in " << drawn.size() << " runs, coloured in " << expected.size();
        }
    }
}

// Style on a query of megabytes draws the lines at the top of the view at once and the others in
// slices between the window's events; lines inserted, deleted and typed meanwhile do not make it
// leave a line out. The editor is shown, so that its view has a top.
TEST_F(HighlighterTest, StyleOnAQueryOfMegabytesDrawsEveryLineWhileTheUserEdits) {
    const longqueries::HangWatchdog watchdog("Style on 5 MB");
    QueryTextArea editor;
    showQueryOfMegabytes(editor);
    QScrollBar* bar = editor.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    const QTextBlock top = editor.cursorForPosition(QPoint(0, 0)).block();
    ASSERT_GT(top.blockNumber(), 1000);

    editor.StyleTextForReadingBETA();
    // The top line of the view, at once: "SELECT t.a, t.b FROM t WHERE x = 'v<n>' …".
    EXPECT_EQ(drawnColour(editor, top.position()), QColor(0x990000));
    EXPECT_EQ(drawnColour(editor, top.position() + 7), QColor(0x009900));
    EXPECT_EQ(drawnColour(editor, top.position() + 34), QColor(0x000099));

    // Lines deleted just below the top of the view (drawn already) and at the beginning (not yet),
    // lines inserted before everything, a word typed far below.
    const auto removeLines = [&](int first, int end) {
        QTextCursor lines(editor.document()->findBlockByNumber(first));
        lines.setPosition(editor.document()->findBlockByNumber(end).position(), QTextCursor::KeepAnchor);
        lines.removeSelectedText();
    };
    removeLines(top.blockNumber() + 2, top.blockNumber() + 502);
    removeLines(10, 310);
    QTextCursor cursor(editor.document());
    cursor.insertText("-- a\n-- b\nSELECT 1\n");
    cursor.setPosition(editor.document()->findBlockByNumber(editor.document()->blockCount() - 100).position() + 3);
    cursor.insertText("xyz");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.highlighter()->redrawPending(); }, 400'000));
    expectEveryLineDrawnAsColoured(editor);
    // The colours themselves went with their characters.
    const QTextBlock first = editor.document()->findBlockByNumber(3);
    EXPECT_TRUE(first.text().startsWith("SELECT t.a")) << first.text().toStdString();
    EXPECT_EQ(editor.highlighter()->styleAt(first.position()), K);
    EXPECT_EQ(editor.highlighter()->styleAt(first.position() + 7), N);
    EXPECT_EQ(editor.highlighter()->styleAt(2 + 2), QueryStyle::None);  // "-- b" was never styled
}

// Style gives the window its thread back after a slice: when it returns, part of a query of
// megabytes is drawn and the rest waits for later slices. A second Style before the first is drawn
// (a word typed on the top line and Style pressed again) leaves no line without its colour.
TEST_F(HighlighterTest, StyleDrawsInSlicesAndASecondStyleLeavesNoLineUndrawn) {
    const longqueries::HangWatchdog watchdog("Style twice on 5 MB");
    QueryTextArea editor;
    showQueryOfMegabytes(editor);
    QTextDocument* document = editor.document();
    const auto drawnLines = [&] {
        int drawn = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            if (drawnColour(editor, block.position()) == QColor(0x990000)) ++drawn;
        return drawn;
    };
    const int lines = document->blockCount() - 1;  // the text ends with a line end

    editor.StyleTextForReadingBETA();
    const int drawnAtFirst = drawnLines();
    EXPECT_GT(drawnAtFirst, 0);
    EXPECT_LT(drawnAtFirst, lines / 2);
    EXPECT_TRUE(editor.highlighter()->redrawPending());

    QTextCursor top(document);
    top.insertText("'new' ");
    editor.StyleTextForReadingBETA();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.highlighter()->redrawPending(); }, 400'000));
    EXPECT_EQ(drawnColour(editor, 0), QColor(0x000099));
    EXPECT_EQ(drawnLines(), lines - 1);  // the top line begins with the literal now
    expectEveryLineDrawnAsColoured(editor);
}

TEST_F(HighlighterTest, TypingAtEitherEdgeOfAColouredWordGivesPlainText) {
    session.SQLRecordNamesList = {"t.a"};
    const struct {
        const char* what;
        QString text;
        int at;        // where "Z" is typed
        int word;      // first character of the coloured word after the typing
        int length;    // its length
        QueryStyle style;
    } cases[] = {
        {"just before the first character", "x SELECT y", 2, 3, 6, K},
        {"just after the last character, a blank follows", "SELECT t.a", 6, 0, 6, K},
        {"just after the last character, at the end of the text", "SELECT t.a", 10, 7, 3, N},
        {"just after the last character, a line end follows", "t.a\nFROM", 3, 0, 3, N},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QueryTextArea editor;
        editor.setSession(&session);
        editor.setPlainText(c.text);
        editor.StyleTextForReadingBETA();
        QTextCursor cursor(editor.document());
        cursor.setPosition(c.at);
        cursor.insertText("Z");
        QueryHighlighter& h = *editor.highlighter();
        EXPECT_EQ(h.styleAt(c.at), QueryStyle::None);
        for (int i = c.word; i < c.word + c.length; ++i) EXPECT_EQ(h.styleAt(i), c.style) << i;
        QCoreApplication::processEvents();
        EXPECT_FALSE(drawnColour(editor, c.at).isValid());
    }
}

}  // namespace
