#pragma once
// Files for tests, written under a temporary folder.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

// Writes bytes to a file under the folder (folders made as needed); returns its path, or the
// empty text when the file could not be written.
inline QString writeTestFile(const QTemporaryDir& tmp, const QString& relative, const QByteArray& bytes) {
    const QString path = tmp.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// Every file in the folder, hidden ones too, with its bytes (not those of subfolders).
inline std::map<QString, QByteArray> filesWithBytes(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        QFile file(it.next());
        files[it.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return files;
}
