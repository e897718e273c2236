#pragma once
// Test fixture: a fresh session reporting to a scripted host, standard locations redirected and
// a temporary folder for files.

#include "support/TestFiles.h"
#include "engine/Session.h"
#include "support/ScriptHost.h"
#include "support/TestProjects.h"
#include "engine/SqlNames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(tmp.isValid());
    }

    // A fresh working database, connected (in memory), as the session's MyDataBase.
    std::shared_ptr<SQLiteDatabase> connectedWorkingDatabase() {
        ModuleLoadData::CreateDbObject(session);
        EXPECT_TRUE(session.MyDataBase->connect());
        return session.MyDataBase;
    }

    // The state start-up and the loading road need: the keyword list, a fresh working database,
    // and a projects root (with its "Data Sources") that is also the current folder, no project
    // open. Returns the root.
    QString startedWithProjectsRoot() {
        ModuleFileProcess::ReadSQLReservedWords(session);
        ModuleLoadData::CreateDbObject(session);
        const QString root = tmp.filePath(QStringLiteral("Ostrel Projects"));
        QDir().mkpath(root + QStringLiteral("/Data Sources"));
        TestProjects::leaveNoneOpen(session, root);
        return root;
    }

    // Makes and opens a project folder as TestProjects::open does. The footer update that comes
    // with it is taken off the host's record, so a test sees only what its own steps report.
    QString openProjectFolder(const QString& folder) {
        const qsizetype before = host.calls.size();
        const QString opened = TestProjects::open(session, folder);
        host.calls.remove(before, host.calls.size() - before);
        return opened;
    }

    // The keyword list read, and the project "Sales" made and opened under the projects root
    // "Ostrel Projects" in the temporary folder, as the tests of saving and loading databases
    // start. Returns the project's folder.
    QString openSalesProject() {
        ModuleFileProcess::ReadSQLReservedWords(session);
        session.project.ProjectFolderParent = tmp.filePath(QStringLiteral("Ostrel Projects"));
        return openProjectFolder(tmp.filePath(QStringLiteral("Ostrel Projects/Sales")));
    }

    // Writes bytes to a file under the temporary folder (folders made as needed); returns its path.
    QString writeFile(const QString& relative, const QByteArray& bytes) { return writeTestFile(tmp, relative, bytes); }

    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScriptHost host;
    Session session{&host};
    QTemporaryDir tmp;
};
