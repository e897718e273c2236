#include "engine/QueryConstants.h"

#include <QRegularExpression>
#include <QStringList>

namespace ModuleQueryProcess {

QString PreprocessConstants(const QString& query) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n|\u2029"));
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
        if (parts.at(0).isEmpty()) continue;  // an empty name stands for nothing to replace
        text.replace(parts.at(0), parts.at(1), Qt::CaseSensitive);
    }
    return text;
}

}  // namespace ModuleQueryProcess
