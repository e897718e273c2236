#pragma once
// Test fixture: a fresh session reporting to a scripted host, standard locations redirected and
// a temporary folder for files.

#include "support/TestFiles.h"
#include "engine/Session.h"
#include "support/ScriptHost.h"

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
