#include "engine/FileDialogs.h"

#include "engine/EngineHost.h"

#include <utility>

namespace ModuleFileProcess {

QString GetFile(EngineHost& host, const QString& folder, const QString& filter) {
    return host.chooseOpenFile(folder, QStringLiteral("Select a file"), filter);
}

QString SaveFile(EngineHost& host, const QString& name, const QString& folder, const QString& filter) {
    return host.chooseSaveFile(folder, QStringLiteral("Save as"), name, filter);
}

ChosenFile ChooseSaveTarget(EngineHost& host, const QString& name, const QString& folder, const QString& filter) {
    return host.chooseSaveTarget(folder, QStringLiteral("Save as"), name, filter);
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

namespace {

// The longest file name, in bytes, that the usual file systems take.
constexpr qsizetype kLongestFileNameBytes = 255;

bool breaksTheLine(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The UTF-8 length of the code point that begins at `i` (a surrogate pair's 4 bytes), and how many
// UTF-16 units it takes.
std::pair<qsizetype, qsizetype> utf8Length(const QString& text, qsizetype i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x80) return {1, 1};
    if (c < 0x800) return {2, 1};
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) return {4, 2};
    return {3, 1};  // a lone surrogate is written as U+FFFD
}

}  // namespace

QString ProposeQueryFileName(const QString& queryText) {
    const QString comment = ProposeQueryName(queryText);
    const QString extension = QStringLiteral(".txt");
    // On one line: each run of line ends, Tabs and other control characters becomes one blank.
    QString name;
    for (qsizetype i = 0; i < comment.size(); ++i) {
        if (!breaksTheLine(comment.at(i))) {
            name += comment.at(i);
        } else if (!name.endsWith(u' ')) {
            name += u' ';
        }
    }
    // A name that begins with a dot makes a hidden file, which the open dialog of Load Query
    // does not list: the saved query would look lost.
    qsizetype lead = 0;
    while (lead < name.size() && (name.at(lead) == u'.' || name.at(lead).isSpace())) ++lead;
    name.remove(0, lead);
    // A name the file system takes: with the extension at most 255 bytes in UTF-8, cut between
    // two characters.
    qsizetype bytes = extension.toUtf8().size();
    qsizetype kept = 0;
    while (kept < name.size()) {
        const auto [length, units] = utf8Length(name, kept);
        if (bytes + length > kLongestFileNameBytes) break;
        bytes += length;
        kept += units;
    }
    name.truncate(kept);
    while (!name.isEmpty() && name.back().isSpace()) name.chop(1);
    if (name.isEmpty()) name = QStringLiteral("Query");
    return name + extension;
}

}  // namespace ModuleFileProcess
