#include "engine/Shortcut.h"

#include "engine/EngineHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ModuleFileProcess {

namespace {

QString nativeAbsolute(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath()));
}

// Puts a link to the target at linkPath, replacing an earlier link of that name. Anything else
// standing at that name (a file or a folder) is never deleted: the link is then not made.
bool writeLink(const QString& target, const QString& linkPath) {
    const QFileInfo existing(linkPath);
    if (existing.isSymLink()) {
        if (!QFile::remove(linkPath)) return false;
    } else if (existing.exists()) {
        return false;
    }
    return QFile::link(target, linkPath);
}

}  // namespace

void CreateShortcutMbs(EngineHost& host, const QString& dataFilePath, const QString& folder) {
    const QString target = nativeAbsolute(dataFilePath);
    const QString name = QFileInfo(target).fileName();
    const QDir dir(QDir::fromNativeSeparators(folder));

    // The data file already lies in the folder: it is listed there without a link.
    if (target.compare(nativeAbsolute(dir.filePath(name)), Qt::CaseInsensitive) == 0) {
        host.messageBox(QStringLiteral("Shortcut not needed."));
        return;
    }
    if (!writeLink(target, QDir::toNativeSeparators(dir.filePath(name + QStringLiteral(".lnk")))))
        host.messageBox(QStringLiteral("Failed to create shortcut."));
}

}  // namespace ModuleFileProcess
