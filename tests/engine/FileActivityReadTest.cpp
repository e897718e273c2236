// File Activity lists a file as read ("Data Read", "DB Read") only when it was read: a name refused
// before anything was read from it (a FIFO, a socket, a folder, one no longer there, one that is no
// database) leaves no row, and the file read after it in the same queue has its own.

#include "engine/DatabaseFiles.h"
#include "engine/LoadQueue.h"
#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "support/UnixSocket.h"

#include <QDir>

namespace {

class FileActivityReadTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        startedWithProjectsRoot();
        host.batchQuestion = [] { return std::optional<bool>(false); };
    }

    // The rows File Activity was given, each as "name: event".
    QStringList rows() const {
        QStringList out;
        for (const FileActivityRow& row : host.activity) out << row.name + ": " + row.event;
        return out;
    }
};

TEST_F(FileActivityReadTest, ADataFileRefusedBeforeItWasReadIsNotListedAsRead) {
    const QString folder = tmp.filePath("in/folder.csv");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = tmp.filePath("in/fifo.csv");
    const Fifo pipe(fifo);
    ASSERT_TRUE(pipe.made());
    const QString socket = tmp.filePath("in/socket.csv");
    const UnixSocket bound(socket);
    ASSERT_TRUE(bound.made());
    const QString gone = tmp.filePath("in/gone.csv");
    const QString good = writeFile("in/good.csv", "k,v\n1,one\n");
    ModuleFileProcess::DataFilesFromDrop(session, {folder, fifo, socket, gone, good});
    EXPECT_EQ(host.messages.size(), 4) << host.messages.join(" | ").toStdString();
    EXPECT_EQ(rows(), QStringList{"good.csv: Data Read"});
}

TEST_F(FileActivityReadTest, ADatabaseThatDidNotOpenIsNotListedAsRead) {
    const QString folder = tmp.filePath("db/folder.sqlite");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = tmp.filePath("db/fifo.sqlite");
    const Fifo pipe(fifo);
    ASSERT_TRUE(pipe.made());
    const QString notADatabase = writeFile("db/text.sqlite", QByteArray("not a database at all, but text\n").repeated(40));
    for (const QString& path : {folder, fifo, notADatabase, tmp.filePath("db/gone.sqlite")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, path), CommandOutcome::Failed);
    }
    EXPECT_EQ(rows(), QStringList());

    const QString database = tmp.filePath("db/good.sqlite");
    {
        SQLiteDatabase made;
        made.setDatabaseFile(database);
        ASSERT_TRUE(made.createDatabaseFile());
        ASSERT_TRUE(made.execute("CREATE TABLE t (x)").ok());
    }
    EXPECT_EQ(DatabaseFiles::OpenDatabaseFrom(session, database), CommandOutcome::Done);
    EXPECT_EQ(rows(), QStringList{"good.sqlite: DB Read"});
}

}  // namespace
