#include "workbench/QueryHighlighter.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace {

// How long one slice of redrawing may hold the window.
constexpr qint64 kSliceNs = 20'000'000;

bool isLineEnd(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Calls `take(offset, length)` for each token of the text, in order.
template <class Take>
void forEachToken(QStringView text, Take&& take) {
    qsizetype start = 0;
    bool inQuote = false;
    auto endToken = [&](qsizetype at) {
        if (at > start) take(start, at - start);
        start = at;
    };
    const QChar* chars = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = chars[i];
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
}

// The keyword and name lists, case-folded, and the kind a token takes from them. A text holds
// millions of tokens: one of ASCII characters is folded into a buffer that is used again, and
// is not looked up at all when no listed word has its length (folding keeps an ASCII text's
// length): the blanks and commas between the words, for one.
class WordKinds {
public:
    WordKinds(const QStringList& keywords, const QStringList& names) {
        add(keywords, keywords_);
        add(names, names_);
    }

    QueryStyle kindOf(QStringView token) {
        // A lone apostrophe both begins and ends with one.
        if (token.front() == u'\'' && token.back() == u'\'') return QueryStyle::Literal;
        if (keywords_.isEmpty() && names_.isEmpty()) return QueryStyle::None;
        const QString* folded = &scratch_;
        QString other;
        if (isAscii(token)) {
            if (!mayHaveLength(token.size())) return QueryStyle::None;
            scratch_.resize(token.size());
            QChar* out = scratch_.data();
            for (qsizetype i = 0; i < token.size(); ++i) {
                const char16_t c = token[i].unicode();
                out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
            }
        } else {
            other = token.toString().toCaseFolded();
            folded = &other;
        }
        if (names_.contains(*folded)) return QueryStyle::Name;
        if (keywords_.contains(*folded)) return QueryStyle::Keyword;
        return QueryStyle::None;
    }

private:
    static bool isAscii(QStringView text) {
        for (QChar c : text)
            if (c.unicode() >= 0x80) return false;
        return true;
    }
    bool mayHaveLength(qsizetype length) const {
        return length < kShort ? (shortLengths_ >> length) & 1u : length <= longest_;
    }
    void add(const QStringList& words, QSet<QString>& set) {
        set.reserve(words.size());
        for (const QString& w : words) {
            const QString folded = w.toCaseFolded();
            set.insert(folded);
            if (folded.size() < kShort) shortLengths_ |= quint64(1) << folded.size();
            longest_ = std::max(longest_, folded.size());
        }
    }

    static constexpr qsizetype kShort = 64;
    quint64 shortLengths_ = 0;  // bit n: a listed word of n units (n < kShort)
    QSet<QString> keywords_;
    QSet<QString> names_;
    qsizetype longest_ = 0;
    QString scratch_;
};

}  // namespace

QList<QueryToken> QueryTokens(const QString& text) {
    QList<QueryToken> tokens;
    forEachToken(text, [&](qsizetype offset, qsizetype length) {
        tokens.append(QueryToken{offset, text.mid(offset, length)});
    });
    return tokens;
}

QList<StyledRange> QueryColouring(const QString& text, const QStringList& keywords, const QStringList& names) {
    WordKinds kinds(keywords, names);
    QList<StyledRange> ranges;
    const QStringView view(text);
    forEachToken(view, [&](qsizetype offset, qsizetype length) {
        const QueryStyle style = kinds.kindOf(view.sliced(offset, length));
        if (style != QueryStyle::None) ranges.append(StyledRange{offset, length, style});
    });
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
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this, &QueryHighlighter::redrawSlice);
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

    // Lines still waiting to be redrawn keep their place in the text. The changed lines themselves
    // are redrawn by the highlighter at once.
    const auto follow = [&](qsizetype x) {
        if (x <= position) return x;
        if (x >= qsizetype(position) + removed) return x + added - removed;
        return qsizetype(position) + added;
    };
    for (Span& span : pending_) {
        span.from = follow(span.from);
        span.to = follow(span.to);
    }
}

void QueryHighlighter::styleText(const QStringList& keywords, const QStringList& names, int firstShown) {
    const QString text = document()->toPlainText();
    if (styles_.size() < static_cast<size_t>(text.size())) styles_.resize(static_cast<size_t>(text.size()), QueryStyle::None);
    // Only the lines whose colours change need redrawing: from the first to the last changed character.
    qsizetype changedFrom = text.size();
    qsizetype changedTo = 0;
    for (const StyledRange& r : QueryColouring(text, keywords, names)) {
        const auto first = styles_.begin() + r.offset;
        const auto last = first + r.length;
        if (std::all_of(first, last, [&](QueryStyle s) { return s == r.style; })) continue;
        std::fill(first, last, r.style);
        changedFrom = std::min(changedFrom, r.offset);
        changedTo = std::max(changedTo, r.offset + r.length);
    }
    if (changedFrom >= changedTo) return;
    // From the top of the view to the end of the change, then from its beginning to the top of the
    // view; lines an earlier run left waiting follow.
    const qsizetype top = std::clamp<qsizetype>(document()->findBlock(firstShown).position(), changedFrom, changedTo);
    pending_ = QList<Span>{Span{top, changedTo}, Span{changedFrom, top}} + pending_;
    redrawSlice();
}

void QueryHighlighter::redrawSlice() {
    slice_.start();
    while (!pending_.isEmpty()) {
        const qsizetype from = pending_.front().from;
        if (from < pending_.front().to) {
            // One pass of the highlighter from the span's first line on: each line redrawn in it
            // asks for the next (highlightBlock), until the span or the slice's time is used up.
            sliceEnd_ = pending_.front().to;
            reached_ = from;
            inSlice_ = true;
            rehighlightBlock(document()->findBlock(static_cast<int>(from)));
            inSlice_ = false;
            Span& span = pending_.front();
            span.from = std::max(from, reached_);
            // Time is up before the span's end: the rest in the next slice.
            if (span.from > from && span.from < span.to) break;
        }
        pending_.removeFirst();
    }
    if (!pending_.isEmpty()) nextSlice_.start();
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
    if (inSlice_) {
        // A changed state makes the highlighter go on with the next line in the same pass: one
        // pass redraws many lines at the cost of one (a pass per line would cost a layout update
        // each). Outside a slice the state never changes, so an edit redraws only its own lines.
        reached_ = base + currentBlock().length();
        if (reached_ < sliceEnd_ && slice_.nsecsElapsed() < kSliceNs)
            setCurrentBlockState(currentBlockState() == 1 ? 0 : 1);
    }
}
