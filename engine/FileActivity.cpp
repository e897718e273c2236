/*
 * Builds a file-activity row from what the file system reports for a path, and passes it on to the
 * host's list.
 */
#include "engine/FileActivity.h"


#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace FileActivity {

namespace {
QString shortDateTime(const QDateTime& t) {
    if (!t.isValid()) return QString();
    // Uses the default locale's short date and time formats; an invalid time, as QFileInfo gives
    // for a missing file, leaves the cell empty.
    const QLocale locale;
    return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(t.time(), QLocale::ShortFormat);
}
}  // namespace

FileActivityRow rowFor(const QString& path, const QString& event) {
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    QDateTime created = info.birthTime();
    if (!created.isValid()) created = modified;  // the file system keeps no creation date
    return FileActivityRow{info.fileName(), event, shortDateTime(created), shortDateTime(modified),
                           QDir::toNativeSeparators(info.absoluteFilePath())};
}

void add(EngineHost& host, const QString& path, const QString& event) { host.addFileActivityRow(rowFor(path, event)); }

}  // namespace FileActivity
