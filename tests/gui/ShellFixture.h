#pragma once
// Fixture of the application-shell tests: fresh module state, file types registered, a clean
// application-data and Documents folder (both under the temporary home of the test run), a
// projects root in a temporary folder, and a recorder for every address the program opens.

#include "support/TestFiles.h"
#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "engine/Projects.h"
#include "engine/SqlNames.h"
#include "engine/ImportFilePresets.h"
#include "gui/ModalDriver.h"
#include "support/QtPrinters.h"
#include "support/TestProjects.h"
#include "workbench/FileTypes1.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

// Records the addresses handed to the desktop (folders and web pages) instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The texts of a row of a list, one per column.
inline QStringList rowTexts(QTreeWidget* list, int row) {
    QStringList texts;
    QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c) texts << item->text(c);
    return texts;
}

// A drag's data carrying the files (local paths) and web addresses ("http...").
inline std::unique_ptr<QMimeData> filesMime(const QStringList& paths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString& p : paths) list << (p.startsWith(QStringLiteral("http")) ? QUrl(p) : QUrl::fromLocalFile(p));
    mime->setUrls(list);
    return mime;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        FileTypes1::_Initialize();
        ASSERT_TRUE(tmp.isValid());
        QDir(appData()).removeRecursively();
        QDir(documents()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(documents()));
        root = tmp.filePath(QStringLiteral("Ostrel Projects"));
        ASSERT_TRUE(QDir().mkpath(root));
        for (const char* scheme : {"file", "http", "https"}) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");
    }

    void TearDown() override {
        for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // The state the opening leaves when the preferences name `root` (no project open), without
    // running the opening itself.
    void startedWithRoot(Session& session) {
        using namespace ModuleFileProcess;
        TestProjects::leaveNoneOpen(session, root);
        ReadSQLReservedWords(session);
        ModuleLoadData::CreateDbObject(session);
    }

    // Points the session at the preferences file in the application-data folder's "Ostrel", as the
    // opening does (the folder made); returns that folder.
    static QString usePreferencesFolder(Session& session) {
        const QString folder = QDir(appData()).filePath(QStringLiteral("Ostrel"));
        QDir().mkpath(folder);
        session.project.PreferencesFolder = folder;
        session.project.PreferencesFile = QDir(folder).filePath(QStringLiteral("ProjectFolderParent.ini"));
        return folder;
    }

    static QString appData() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString makeFolder(const QString& relative) {
        const QString path = tmp.filePath(relative);
        QDir().mkpath(path);
        return path;
    }
    QString writeFile(const QString& relative, const QByteArray& bytes) { return writeTestFile(tmp, relative, bytes); }

    QTemporaryDir tmp;
    QString root;
    UrlRecorder urls;
    // The session of the tests that need no main window (a window brings its own).
    Session session;
};
