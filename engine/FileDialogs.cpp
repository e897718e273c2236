#include "engine/FileDialogs.h"

#include "engine/EngineHost.h"

namespace ModuleFileProcess {

QString GetFile(EngineHost& host, const QString& folder, const QString& filter) {
    return host.chooseOpenFile(folder, QStringLiteral("Select a file"), filter);
}

QString SaveFile(EngineHost& host, const QString& name, const QString& folder, const QString& filter) {
    return host.chooseSaveFile(folder, QStringLiteral("Save as"), name, filter);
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

QString ProposeQueryFileName(const QString& queryText) {
    QString name = ProposeQueryName(queryText);
    // A name that begins with a dot makes a hidden file, which the open dialog of Load Query
    // does not list: the saved query would look lost.
    qsizetype lead = 0;
    while (lead < name.size() && (name.at(lead) == u'.' || name.at(lead).isSpace())) ++lead;
    name.remove(0, lead);
    if (name.isEmpty()) name = QStringLiteral("Query");
    return name + QStringLiteral(".txt");
}

}  // namespace ModuleFileProcess
