/*
 * Scans the query's lines for declaration comments, parses each into a name and a value, and
 * replaces every occurrence of the name in the whole text, one declaration after another in line
 * order, so a later declaration sees what earlier ones wrote. Before any replacement that
 * lengthens the text, it counts the occurrences and checks the result against ConstantsTextLimit.
 */
#include "engine/QueryConstants.h"

#include "engine/ShownName.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace ModuleQueryProcess {

namespace {

// Occurrences of `name` in `text`, found from left to right without overlap, as the replacement
// finds them.
qsizetype occurrences(const QString& text, const QString& name) {
    qsizetype n = 0;
    // Searching on from the end of each match counts as replace does: "aa" in "aaaa" counts 2, not
    // 3.
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(name, at + name.size(), Qt::CaseSensitive))
        ++n;
    return n;
}

QString tooLargeMessage(const QString& name, qsizetype limit) {
    return QStringLiteral("Query not run: the constant \"%1\" would make the query text longer than %2 characters. "
                          "Check whether its value holds its own name.")
        .arg(ShownName(name), QString::number(limit));
}

}  // namespace

qsizetype ConstantsTextLimit(qsizetype inputLength) {
    constexpr qsizetype kFactor = 100;
    constexpr qsizetype kLeast = qsizetype(1) << 20;
    constexpr qsizetype kMost = qsizetype(16) << 20;
    // Comparing with kMost / kFactor before multiplying keeps inputLength * 100 from overflowing;
    // 50,000 characters scale to 5,000,000.
    const qsizetype scaled = inputLength > kMost / kFactor ? kMost : inputLength * kFactor;
    // An input of 100 characters gives 10,000, raised to 1 Mi; an input above 16 Mi keeps its own
    // length as the limit.
    return std::max(inputLength, std::clamp(scaled, kLeast, kMost));
}

ConstantsOutcome PreprocessConstants(const QString& query) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n|\u2029"));
    const qsizetype limit = ConstantsTextLimit(query.size());
    QString text = query;
    const QStringList lines = query.split(lineEnd);
    for (const QString& line : lines) {
        if (!line.contains(QStringLiteral("/*"))) continue;
        if (!line.contains(QStringLiteral("Declare"), Qt::CaseInsensitive)) continue;
        QString body = line;
        body.remove(body.indexOf(QStringLiteral("/*")), 2);
        if (const qsizetype d = body.indexOf(QStringLiteral("Declare"), 0, Qt::CaseInsensitive); d >= 0) body.remove(d, 7);
        if (const qsizetype e = body.indexOf(QStringLiteral("*/")); e >= 0) body.remove(e, 2);
        body.remove(QLatin1Char(' '));
        const QStringList parts = body.split(QLatin1Char('='));
        if (parts.size() != 2) continue;
        const QString& name = parts.at(0);
        const QString& value = parts.at(1);
        if (name.isEmpty()) continue;  // an empty name stands for nothing to replace
        // The size the replacement would give is known before it is made, so a runaway text is
        // never built.
        if (value.size() > name.size()) {
            const qsizetype growth = value.size() - name.size();
            const qsizetype room = limit - text.size();
            const qsizetype count = occurrences(text, name);
            // Tests count * growth > room by division, so the product cannot overflow.
            if (count > room / growth) return ConstantsOutcome{QString(), tooLargeMessage(name, limit)};
        }
        text.replace(name, value, Qt::CaseSensitive);
    }
    return ConstantsOutcome{text, QString()};
}

}  // namespace ModuleQueryProcess
