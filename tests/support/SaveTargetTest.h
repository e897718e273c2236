#pragma once
// What the tests of Save Database onto an existing file share: an open project with a working
// database of two rows, the target file's name in it, and another program's database to put there.

#include "support/EngineTest.h"
#include "support/SaveRefusals.h"
#include "support/UnfinishedWriter.h"
#include "support/WorkingDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QString>

class SaveTargetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        project = openSalesProject();
        testsupport::makeWorkingDatabase(session, {{"sales", {"id", "amount"}, {{"1", "9.50"}, {"2", "12"}}}});
        target = QDir(project).filePath("T.sqlite");
        at = QDir::toNativeSeparators(target);
    }

    // A database file of another program's: table "old" with one row, in the journal mode given,
    // closed (nothing left beside it).
    static void makeOldFile(const QString& path, const char* journalMode = "DELETE") {
        OtherConnection other(path);
        ASSERT_TRUE(other.run((QByteArray("PRAGMA journal_mode=") + journalMode).constData()));
        ASSERT_TRUE(other.run("CREATE TABLE old (v); INSERT INTO old VALUES ('before')"));
    }

    QString project;
    QString target;
    QString at;  // the target as the messages name it
};
