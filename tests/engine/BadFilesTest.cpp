// Hostile data and settings files dropped on the loading road: each load ends with its message or
// with every line in the table, never with a crash or a silent partial table.

#include "engine/LoadQueue.h"
#include "engine/SqlNames.h"
#include "support/EngineTest.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"
#include "support/UnixSocket.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace ModuleFileProcess;

class BadFilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = startedWithProjectsRoot();
        host.batchQuestion = [] { return std::optional<bool>(false); };
    }

    QStringList tables() {
        QStringList names;
        if (!session.MyDataBase->isConnected()) return names;
        for (RecordCursor rs(session.MyDataBase->tableList()); !rs.eof(); rs.moveNext()) names << rs.field("tableName");
        return names;
    }
    // The first column of a query's rows.
    QStringList values(const QString& sql) {
        QStringList out;
        for (RecordCursor rs(session.MyDataBase->select(sql)); !rs.eof(); rs.moveNext()) out << rs.fieldAt(1);
        return out;
    }
    static QString notProcessed(const QString& path) { return QDir::toNativeSeparators(path) + " was not processed"; }
    QString goodFile() { return writeFile("good/good.csv", "k,v\n1,one\n2,two\n"); }

    QString root;
};

TEST_F(BadFilesTest, BinaryFilesEndNotProcessedWithoutATable) {
    QByteArray noise;
    for (int i = 0; i < 4096; ++i) noise.append(static_cast<char>((i * 7919 + i / 13) % 256));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"noise.dat", noise},
        {"zeros.dat", QByteArray(3000, '\0')},
        {"zeros_lines.dat", QByteArray(100, '\0') + "\n" + QByteArray(37, '\0') + "\n" + QByteArray(5, '\0')},
        {"utf16_noise.dat", QByteArray("\xFF\xFE") + noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        const QString path = writeFile(QStringLiteral("in/") + c.name, c.bytes);
        DataFilesFromDrop(session, {path});
        // The load ends with a message (no window of a custom file, or the table that cannot be
        // made); nothing is left half loaded.
        EXPECT_FALSE(host.messages.isEmpty());
        EXPECT_TRUE(tables().isEmpty()) << tables().join(",").toStdString();
        EXPECT_FALSE(session.batch.FileDropInProgress);
    }
}

TEST_F(BadFilesTest, NulBytesStayInsideTheirValues) {
    static const char kBytes[] = "id,text\n1,a\0b\n2,\0\n3,c\0\0d\n";
    DataFilesFromDrop(session, {writeFile("in/nul.csv", QByteArray(kBytes, sizeof kBytes - 1))});
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(values("SELECT hex(text) FROM nul ORDER BY id"), (QStringList{"610062", "00", "63000064"}));
    EXPECT_TRUE(session.sqlLog.isEmpty()) << session.sqlLog.text().toStdString();
}

TEST_F(BadFilesTest, FiftyMegabyteLineWithoutALineEndIsOneWholeRow) {
    constexpr qsizetype kLong = qsizetype(50) << 20;
    QByteArray bytes("id,text\n1,short\n2,");
    bytes.append(QByteArray(kLong, 'x'));  // the file ends inside this line
    DataFilesFromDrop(session, {writeFile("in/long.csv", bytes)});
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").left(300).toStdString();
    EXPECT_EQ(values("SELECT length(text) FROM long ORDER BY id"), (QStringList{"5", QString::number(kLong)}));
    EXPECT_EQ(values("SELECT count(*) FROM long WHERE id = '2' AND text = printf('%.*c', " + QString::number(kLong) +
                     ", 'x')"),
              QStringList{"1"});
}

TEST_F(BadFilesTest, InvalidUtf8IsReadByteForByteAndKeepsEveryRow) {
    // Not UTF-8 (a lone lead byte on line 3): every byte becomes the character of its code.
    DataFilesFromDrop(session, {writeFile("in/latin.csv", "id,name\n1,caf\xE9\n2,na\xEFve\n3,\xC3\n")});
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(values("SELECT name FROM latin ORDER BY id"),
              (QStringList{QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("na\xC3\xAFve"),
                           QString::fromUtf8("\xC3\x83")}));
}

TEST_F(BadFilesTest, SettingsFileWhoseEveryKeyIsWrongLoadsNothingAndIsKept) {
    // The fourteen keys, each misspelt: the settings file describes nothing.
    const QByteArray conf =
        "DelimiterGuesed==LA==\r\nDelimiterGuessedFieldUBnd==2\r\nFieldNameStrict==False\r\n"
        "HasHeaderAtLineZero==True\r\nHeaderLineKnow==\r\nHeadersCure==a,b,c\r\nHeaderGuessed==a,b,c\r\n"
        "HeadersIncluded==True,True,True\r\nIsFixedDefineFieldLengths==\r\nIsFixedDefineFieldNames==\r\n"
        "IsFixedDefineFieldStarts==\r\nIsFixedWide==False\r\nIsFixedWidthSz==0\r\nTableName==t\r\n";
    const QString confPath = writeFile("Ostrel Projects/Data Sources/wrong.csv.conf", conf);
    const QString data = writeFile("in/wrong.csv", "a,b,c\n1,2,3\n");
    DataFilesFromDrop(session, {data, goodFile()});
    EXPECT_TRUE(host.importWindowsShown.size() == 1u) << "only the good file asks for a window";
    ASSERT_FALSE(host.messages.isEmpty());
    EXPECT_TRUE(host.messages.contains(notProcessed(data) + ": its settings file " + QDir::toNativeSeparators(confPath) +
                                       " gives no table name (it may be empty or cut short)"))
        << host.messages.join("|").toStdString();
    EXPECT_EQ(tables(), QStringList{"good"});
    EXPECT_EQ(values("SELECT v FROM good ORDER BY k"), (QStringList{"one", "two"}));
    EXPECT_EQ(readBytes(confPath), conf);
}

// Only a regular file (or a link to one) is read: a FIFO would keep the window waiting in its open
// for a writer that never comes, a device may never end, a folder has no lines, a socket cannot be
// opened at all. Each is refused with what it is, without waiting in its open, and the queue goes
// on.
TEST_F(BadFilesTest, WhatIsNotARegularFileIsNotProcessedWithItsReasonAndTheQueueGoesOn) {
    const QString folder = tmp.filePath("in/folder.csv");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = tmp.filePath("in/x.csv");
    const Fifo pipe(fifo);
    ASSERT_TRUE(pipe.made());
    // A link to a device, and a link to itself.
    const QString device = tmp.filePath("in/null.csv");
    ASSERT_TRUE(QFile::link("/dev/null", device));
    const QString loop = tmp.filePath("in/loop.csv");
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString socket = tmp.filePath("in/sock.csv");
    const UnixSocket bound(socket);
    ASSERT_TRUE(bound.made());
    DataFilesFromDrop(session, {folder, fifo, device, loop, socket, goodFile()});
    EXPECT_EQ(host.messages, (QStringList{notProcessed(folder) + ": it is a folder",
                                          notProcessed(fifo) + ": it is not a regular file (a FIFO)",
                                          notProcessed(device) + ": it is not a regular file (a character device)",
                                          notProcessed(loop) + ": it cannot be read (Too many levels of symbolic links)",
                                          notProcessed(socket) + ": it is not a regular file (a socket)"}));
    // The FIFO was refused at once, not opened once a writer came.
    EXPECT_FALSE(pipe.aReaderWaited());
    EXPECT_EQ(host.importWindowsShown.size(), 1u);
    EXPECT_EQ(tables(), QStringList{"good"});
}

// A remembered file's settings file that is not a regular file gives no settings: the load is
// refused with the reason (its settings are not guessed anew), and the queue goes on.
TEST_F(BadFilesTest, ASettingsFileThatIsNotARegularFileRefusesItsLoadWithTheReason) {
    const QString sources = root + "/Data Sources/";
    ASSERT_TRUE(QDir().mkpath(sources + "folder.csv.conf"));
    const Fifo pipe(sources + "fifo.csv.conf");
    ASSERT_TRUE(pipe.made());
    const UnixSocket bound(sources + "sock.csv.conf");
    ASSERT_TRUE(bound.made());
    const QString inFolder = writeFile("in/folder.csv", "a,b\n1,2\n");
    const QString inFifo = writeFile("in/fifo.csv", "a,b\n1,2\n");
    const QString inSocket = writeFile("in/sock.csv", "a,b\n1,2\n");
    DataFilesFromDrop(session, {inFolder, inFifo, inSocket, goodFile()});
    EXPECT_EQ(host.messages,
              (QStringList{notProcessed(inFolder) + ": its settings file " +
                               QDir::toNativeSeparators(sources + "folder.csv.conf") + " is a folder",
                           notProcessed(inFifo) + ": its settings file " +
                               QDir::toNativeSeparators(sources + "fifo.csv.conf") + " is not a regular file (a FIFO)",
                           notProcessed(inSocket) + ": its settings file " +
                               QDir::toNativeSeparators(sources + "sock.csv.conf") + " is not a regular file (a socket)"}));
    EXPECT_FALSE(pipe.aReaderWaited());
    EXPECT_EQ(host.importWindowsShown.size(), 1u);
    EXPECT_EQ(tables(), QStringList{"good"});
}

TEST_F(BadFilesTest, UnreadableFileIsNotProcessedAndTheQueueGoesOn) {
    const QString locked = writeFile("in/locked.csv", "a,b\n1,2\n");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (QFileInfo(locked).isReadable()) GTEST_SKIP() << "this user may read unreadable files";
    DataFilesFromDrop(session, {locked, goodFile()});
    EXPECT_EQ(host.messages, QStringList{notProcessed(locked) + ": it cannot be read (Permission denied)"});
    EXPECT_EQ(tables(), QStringList{"good"});
}

}  // namespace
