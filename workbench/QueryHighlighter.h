#pragma once
// Colouring of the query text for reading (the "Style" button).
//
// The text is cut into tokens: a blank ends a token unless it stands inside quotes, and a line
// end, "(", ")" and "," always end one. Every character lands in exactly one token, so the tokens
// joined together give the text back. A token that equals a keyword (letter case ignored) takes
// the keyword colour, one that equals a qualified name "table.column" of the names list the name
// colour, and one that begins and ends with an apostrophe the literal colour; a later kind wins.
// The in-quote flag is one flag for both quote characters and is flipped by each of them.
//
// The colours are kept per character and drawn through a QSyntaxHighlighter, so colouring never
// changes the text, the caret, the selection, the scroll position or the undo history. A run
// only adds colours: a token that matches nothing keeps what an earlier run gave it, and colours
// stay with their characters while the user edits around them.
//
// A query may be megabytes long. A run colours the whole text at once (a pass over it that takes
// little time), but redraws its lines in short slices: first those from the top of the editor's
// view on, then the rest between the window's events, so that the window never waits for tens of
// thousands of lines to be redrawn. Edits made meanwhile are followed.

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <vector>

enum class QueryStyle : quint8 { None = 0, Keyword, Name, Literal };

struct StyledRange {
    qsizetype offset = 0;  // in UTF-16 units of the text, the editor's unit of positions
    qsizetype length = 0;
    QueryStyle style = QueryStyle::None;
    bool operator==(const StyledRange&) const = default;
};

struct QueryToken {
    qsizetype offset = 0;
    QString text;
};

// The tokens of the text, in order.
QList<QueryToken> QueryTokens(const QString& text);

// The coloured ranges of the text, one per coloured token, in text order.
QList<StyledRange> QueryColouring(const QString& text, const QStringList& keywords, const QStringList& names);

// Keyword 0x990000, qualified column name 0x009900, quoted literal 0x000099.
QColor QueryStyleColour(QueryStyle style);

class QueryHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit QueryHighlighter(QTextDocument* document);

    // Colours the document's whole text with the given lists. The lines whose colours changed are
    // redrawn from the one holding `firstShown` (the top of the editor's view) on: as many as one
    // slice of time takes at once, the rest in later slices.
    void styleText(const QStringList& keywords, const QStringList& names, int firstShown = 0);
    // The colour kind of the character at a document position (None outside the text).
    QueryStyle styleAt(int position) const;
    // Whether lines coloured by the last run still wait for their slice to be redrawn.
    bool redrawPending() const { return !pending_.isEmpty(); }

protected:
    void highlightBlock(const QString& text) override;

private:
    // Document positions [from, to) whose lines wait to be redrawn.
    struct Span {
        qsizetype from = 0;
        qsizetype to = 0;
    };

    void followContentsChange(int position, int removed, int added);
    void redrawSlice();

    // One entry per character of the document (QTextDocument::characterCount()).
    std::vector<QueryStyle> styles_;
    // In the order they are redrawn.
    QList<Span> pending_;
    QTimer nextSlice_;
    // While a slice redraws: its clock, the end of the span it works on and the end of the last
    // line redrawn.
    bool inSlice_ = false;
    QElapsedTimer slice_;
    qsizetype sliceEnd_ = 0;
    qsizetype reached_ = 0;
};
