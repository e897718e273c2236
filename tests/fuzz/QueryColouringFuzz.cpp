// The query colouring's pure function on any text and word lists. Beyond not crashing: the
// tokens give the text back; the coloured ranges are in text order, never overlap, lie inside
// the text, each cover one whole token and take the kind the rules give that token.

#include "tests/fuzz/FuzzSupport.h"
#include "workbench/QueryHighlighter.h"

#include <QHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t counts = input.byte();
    QStringList keywords;
    QStringList names;
    for (int i = 0; i < (counts & 7); ++i) keywords << QString::fromStdString(input.piece(8));
    for (int i = 0; i < ((counts >> 3) & 7); ++i) names << QString::fromStdString(input.piece(12));
    const std::string rest = input.rest();
    QString text;
    if (counts & 64) {
        // Raw UTF-16 units, lone surrogates included.
        text = QString(reinterpret_cast<const QChar*>(rest.data()), static_cast<qsizetype>(rest.size() / 2));
    } else {
        text = QString::fromStdString(rest);
    }

    const QList<QueryToken> tokens = QueryTokens(text);
    QString joined;
    QHash<qsizetype, qsizetype> tokenAt;  // offset -> length
    for (const QueryToken& t : tokens) {
        fuzz::require(!t.text.isEmpty(), "no token is empty");
        fuzz::require(t.offset == joined.size(), "tokens follow one another");
        tokenAt.insert(t.offset, t.text.size());
        joined += t.text;
    }
    fuzz::require(joined == text, "the tokens give the text back");

    QStringList foldedKeywords, foldedNames;
    for (const QString& k : keywords) foldedKeywords << k.toCaseFolded();
    for (const QString& n : names) foldedNames << n.toCaseFolded();
    const QList<StyledRange> ranges = QueryColouring(text, keywords, names);
    qsizetype end = 0;
    for (const StyledRange& r : ranges) {
        fuzz::require(r.length > 0 && r.offset >= end && r.offset + r.length <= text.size(),
                      "ranges are ordered, apart and inside the text");
        end = r.offset + r.length;
        fuzz::require(tokenAt.value(r.offset, -1) == r.length, "a range covers one whole token");
        const QString t = text.mid(r.offset, r.length);
        QueryStyle expected = QueryStyle::None;
        if (foldedKeywords.contains(t.toCaseFolded())) expected = QueryStyle::Keyword;
        if (foldedNames.contains(t.toCaseFolded())) expected = QueryStyle::Name;
        if (t.startsWith(u'\'') && t.endsWith(u'\'')) expected = QueryStyle::Literal;
        fuzz::require(r.style == expected && expected != QueryStyle::None, "a range takes its token's kind", [&] { return fuzz::show(t); });
    }
    // A token that takes a kind has its range.
    qsizetype coloured = 0;
    for (const QueryToken& t : tokens) {
        const QString folded = t.text.toCaseFolded();
        const bool kind = foldedKeywords.contains(folded) || foldedNames.contains(folded) ||
                          (t.text.startsWith(u'\'') && t.text.endsWith(u'\''));
        coloured += kind;
    }
    fuzz::require(coloured == ranges.size(), "every token of a kind is coloured");
    return 0;
}
