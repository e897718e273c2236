#pragma once
// Files for tests, written under a temporary folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Writes bytes to a file under the folder (folders made as needed); returns its path, or the
// empty text when the file could not be written.
inline QString writeTestFile(const QTemporaryDir& tmp, const QString& relative, const QByteArray& bytes) {
    const QString path = tmp.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}
