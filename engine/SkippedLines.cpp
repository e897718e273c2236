#include "engine/SkippedLines.h"

#include "engine/TextLines.h"

#include <QRegularExpression>

const QString& SkippedLines::marker() {
    static const QString text = QStringLiteral("Skipped - Columns <>");
    return text;
}

void SkippedLines::add(std::string_view line) {
    if (++count_ <= kLoggedInFull) {
        log_.append(reason_);
        log_.append(TextLines::toQString(line));
    }
}

void SkippedLines::finish() {
    if (finished_) return;
    finished_ = true;
    if (count_ > kLoggedInFull) {
        log_.append(reason_);
        log_.append(furtherLines(count_ - kLoggedInFull));
    }
}

QString SkippedLines::furtherLines(qint64 n) { return QString::number(n) + QStringLiteral(" further lines skipped"); }

qint64 SkippedLines::countIn(const QStringList& logLines) {
    static const QRegularExpression further(QStringLiteral("\\A([0-9]+) further lines skipped\\z"));
    qint64 n = 0;
    for (qsizetype i = 0; i < logLines.size(); ++i) {
        if (logLines[i] != marker()) continue;
        const QRegularExpressionMatch m =
            i + 1 < logLines.size() ? further.match(logLines[i + 1]) : QRegularExpressionMatch();
        n += m.hasMatch() ? m.captured(1).toLongLong() : 1;
        ++i;  // the entry after a marker is its line
    }
    return n;
}
