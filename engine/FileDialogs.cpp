#include "engine/FileDialogs.h"

#include "engine/ModuleState.h"

namespace ModuleFileProcess {

QString GetFile(const QString& folder, const QString& filter) {
    return Engine::host().chooseOpenFile(folder, QStringLiteral("Select a file"), filter);
}

QString SaveFile(const QString& name, const QString& folder, const QString& filter) {
    return Engine::host().chooseSaveFile(folder, QStringLiteral("Save as"), name, filter);
}

QString ProposeQueryName(const QString& queryText) {
    const qsizetype open = queryText.indexOf(QLatin1String("/*"));
    const qsizetype close = queryText.indexOf(QLatin1String("*/"));
    // No comment that opens before it closes: nothing to propose.
    if (open < 0 || close < open + 2) return {};

    QString name = queryText.mid(open + 2, close - open - 2).trimmed();
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('"'), QLatin1Char('?'),
                          QLatin1Char('*')})
        name.remove(c);
    return name;
}

}  // namespace ModuleFileProcess
