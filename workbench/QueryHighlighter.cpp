#include "workbench/QueryHighlighter.h"

#include <QSet>
#include <QTextDocument>
#include <algorithm>

namespace {

bool isLineEnd(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

QSet<QString> foldedSet(const QStringList& words) {
    QSet<QString> set;
    set.reserve(words.size());
    for (const QString& w : words) set.insert(w.toCaseFolded());
    return set;
}

}  // namespace

QList<QueryToken> QueryTokens(const QString& text) {
    QList<QueryToken> tokens;
    qsizetype start = 0;
    bool inQuote = false;
    auto endToken = [&](qsizetype at) {
        if (at > start) tokens.append(QueryToken{start, text.mid(start, at - start)});
        start = at;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"') {
            inQuote = !inQuote;
        } else if (c == u' ') {
            if (inQuote) continue;
            endToken(i);
            endToken(i + 1);
        } else if (isLineEnd(c) || c == u'(' || c == u')' || c == u',') {
            // These always separate, inside quotes too; the quote flag keeps its value.
            endToken(i);
            endToken(i + 1);
        }
    }
    endToken(text.size());
    return tokens;
}

QList<StyledRange> QueryColouring(const QString& text, const QStringList& keywords, const QStringList& names) {
    const QSet<QString> keywordSet = foldedSet(keywords);
    const QSet<QString> nameSet = foldedSet(names);
    QList<StyledRange> ranges;
    for (const QueryToken& token : QueryTokens(text)) {
        const QString& t = token.text;
        QueryStyle style = QueryStyle::None;
        if (!keywordSet.isEmpty() || !nameSet.isEmpty()) {
            const QString folded = t.toCaseFolded();
            if (keywordSet.contains(folded)) style = QueryStyle::Keyword;
            if (nameSet.contains(folded)) style = QueryStyle::Name;
        }
        // A lone apostrophe both begins and ends with one.
        if (t.startsWith(u'\'') && t.endsWith(u'\'')) style = QueryStyle::Literal;
        if (style != QueryStyle::None) ranges.append(StyledRange{token.offset, t.size(), style});
    }
    return ranges;
}

QColor QueryStyleColour(QueryStyle style) {
    switch (style) {
        case QueryStyle::Keyword: return QColor(153, 0, 0);
        case QueryStyle::Name: return QColor(0, 153, 0);
        case QueryStyle::Literal: return QColor(0, 0, 153);
        case QueryStyle::None: break;
    }
    return QColor();
}

QueryHighlighter::QueryHighlighter(QTextDocument* document) : QSyntaxHighlighter(static_cast<QObject*>(document)) {
    styles_.assign(static_cast<size_t>(document->characterCount()), QueryStyle::None);
    // Connected before the document is attached, so the colours have followed an edit before
    // the highlighter redraws the edited blocks.
    connect(document, &QTextDocument::contentsChange, this, &QueryHighlighter::followContentsChange);
    setDocument(document);
}

void QueryHighlighter::followContentsChange(int position, int removed, int added) {
    const auto size = static_cast<qsizetype>(styles_.size());
    const qsizetype at = std::clamp<qsizetype>(position, 0, size);
    const qsizetype cut = std::clamp<qsizetype>(removed, 0, size - at);
    styles_.erase(styles_.begin() + at, styles_.begin() + at + cut);
    // Characters typed inside a coloured token take its colour, as styled text does; typed at
    // either edge they stay plain.
    QueryStyle inherited = QueryStyle::None;
    if (at > 0 && at < static_cast<qsizetype>(styles_.size()) && styles_[at - 1] == styles_[at]) inherited = styles_[at];
    if (added > 0) styles_.insert(styles_.begin() + at, static_cast<size_t>(added), inherited);
    // The document reports some changes at its end one character long; keep one entry per character.
    styles_.resize(static_cast<size_t>(document()->characterCount()), QueryStyle::None);
}

void QueryHighlighter::styleText(const QStringList& keywords, const QStringList& names) {
    const QString text = document()->toPlainText();
    if (styles_.size() < static_cast<size_t>(text.size())) styles_.resize(static_cast<size_t>(text.size()), QueryStyle::None);
    for (const StyledRange& r : QueryColouring(text, keywords, names))
        std::fill_n(styles_.begin() + r.offset, r.length, r.style);
    rehighlight();
}

QueryStyle QueryHighlighter::styleAt(int position) const {
    if (position < 0 || static_cast<size_t>(position) >= styles_.size()) return QueryStyle::None;
    return styles_[static_cast<size_t>(position)];
}

void QueryHighlighter::highlightBlock(const QString& text) {
    const qsizetype base = currentBlock().position();
    const qsizetype end = std::min<qsizetype>(text.size(), static_cast<qsizetype>(styles_.size()) - base);
    qsizetype i = 0;
    while (i < end) {
        const QueryStyle style = styles_[static_cast<size_t>(base + i)];
        qsizetype j = i + 1;
        while (j < end && styles_[static_cast<size_t>(base + j)] == style) ++j;
        if (style != QueryStyle::None) setFormat(static_cast<int>(i), static_cast<int>(j - i), QueryStyleColour(style));
        i = j;
    }
}
