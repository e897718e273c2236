#include "engine/LoadQueue.h"
#include "engine/Projects.h"
#include "engine/SettingsFile.h"
#include "engine/SqlNames.h"
#include "support/AppendWhenOpened.h"
#include "support/EngineTest.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QThread>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using namespace ModuleFileProcess;

class LoadQueueTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = startedWithProjectsRoot();
    }

    void openProject(const QString& name) {
        openProjectFolder(root + "/" + name);
    }

    QString dataSources() const { return session.project.ProjectFolderSelected + "/Data Sources"; }

    qint64 count(const QString& table) {
        auto rs = session.MyDataBase->select("SELECT count(*) FROM " + table);
        return rs && rs->recordCount() == 1 ? rs->value(0, 0).toLongLong() : -1;
    }

    QStringList tables() {
        QStringList names;
        if (!session.MyDataBase->isConnected()) return names;
        for (RecordCursor rs(session.MyDataBase->tableList()); !rs.eof(); rs.moveNext())
            names << rs.field("tableName");
        return names;
    }

    QString salesCsv(const QString& folder = "in") {
        return writeFile(folder + "/sales.csv", "id,name,city\r\n1,Ann,Oslo\r\n2,Bob,Rome\r\n3,Cy,Lima\r\n");
    }

    QString root;
};

TEST_F(LoadQueueTest, OneDroppedFileGoesTheWholeRoad) {
    host.editorText = "my query";
    DataFilesFromDrop(session, {salesCsv()});
    EXPECT_EQ(host.batchQuestionsShown, 0);
    ASSERT_EQ(host.importWindowsShown.size(), 1u);
    EXPECT_EQ(host.importWindowsShown[0], ImportWindowKind::Delimited);
    EXPECT_EQ(count("sales"), 3);
    auto rs = session.MyDataBase->select("SELECT name FROM sales WHERE id = '2'");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0, 0), "Bob");
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].event, "Data Read");
    EXPECT_EQ(host.activity[0].name, "sales.csv");
    EXPECT_EQ(host.sqlRecordNamesCount, 1);
    EXPECT_EQ(host.updateSQLinfoCount, 1);
    EXPECT_EQ(host.editorText, "my query");  // a drop leaves the editor alone
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_FALSE(session.batch.FileDropInProgress);
    EXPECT_FALSE(session.batch.BatchMode);
    EXPECT_TRUE(session.batch.DataFilesToProcess.isEmpty());
    // Loading the same file again replaces the table.
    DataFilesFromDrop(session, {salesCsv()});
    EXPECT_EQ(count("sales"), 3);
    EXPECT_TRUE(host.messages.contains("Replacing existing Table: sales"));
}

TEST_F(LoadQueueTest, SettingsFileIsFoundByNameFromAnyFolderWithoutAWindow) {
    openProject("p1");
    writeFile("Ostrel Projects/p1/Data Sources/sales.csv.conf",
              "DelimiterGuessed==LA==\r\nDelimiterGuessedFieldUbound==2\r\nFieldNamesStrict==False\r\n"
              "HasHeadersAtLineZero==True\r\nHeaderLineKnown==\r\nHeadersCured==id,name,town\r\n"
              "HeadersGuessed==id,name,city\r\nHeadersInclude==True,False,True\r\nIsFixedDefineFieldsLengths==\r\n"
              "IsFixedDefineFieldsNames==\r\nIsFixedDefineFieldsStarts==\r\nIsFixedWidth==False\r\n"
              "IsFixedWidthSize==0\r\nTableNameChosen==customers\r\n");
    const QByteArray before = readBytes(dataSources() + "/sales.csv.conf");
    DataFilesFromDrop(session, {salesCsv("elsewhere/deep")});
    EXPECT_TRUE(host.importWindowsShown.empty());
    EXPECT_EQ(count("customers"), 3);
    auto rs = session.MyDataBase->select("SELECT * FROM customers LIMIT 1");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->columnNames(), (QStringList{"id", "town"}));
    EXPECT_EQ(readBytes(dataSources() + "/sales.csv.conf"), before);  // not rewritten
}

TEST_F(LoadQueueTest, WithNoProjectOpenTheRootsOwnDataSourcesIsUsed) {
    writeFile("Ostrel Projects/Data Sources/sales.csv.conf",
              "DelimiterGuessed==LA==\r\nDelimiterGuessedFieldUbound==2\r\nHasHeadersAtLineZero==True\r\n"
              "HeadersCured==a,b,c\r\nHeadersInclude==True,True,True\r\nTableNameChosen==fromroot\r\n");
    DataFilesFromDrop(session, {salesCsv()});
    EXPECT_TRUE(host.importWindowsShown.empty());
    EXPECT_EQ(count("fromroot"), 3);
}

TEST_F(LoadQueueTest, CancelLeavesTheDatabaseUntouchedAndTheNextFileLoads) {
    const QString first = salesCsv("a");
    const QString second = writeFile("b/items.csv", "code,qty\nx,1\ny,2\n");
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        if (r.DataFileName == "sales.csv") return true;  // the user cancels
        ScriptHost::acceptAsProposed(kind, r);
        return false;
    };
    host.batchQuestion = [] { return std::optional<bool>(); };  // closed with its close box: batch mode stays off
    DataFilesFromDrop(session, {first, second});
    EXPECT_EQ(host.batchQuestionsShown, 1);
    EXPECT_EQ(tables(), QStringList{"items"});
    EXPECT_EQ(count("items"), 2);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(host.activity.size(), 2u);  // the cancelled file still has its "Data Read" row
}

TEST_F(LoadQueueTest, BatchOfThreeFillsOneTableWithOneWindow) {
    const QString a = salesCsv("a");
    const QString b = writeFile("b/sales2.csv", "id,name,city\n4,Dee,Kiev\n");
    const QString c = writeFile("c/sales3.csv", "id,name,city\n5,Eve,Baku\n6,Fay,Doha\n");
    host.batchQuestion = [] { return std::optional<bool>(true); };
    DataFilesFromDrop(session, {a, b, c});
    EXPECT_EQ(host.importWindowsShown.size(), 1u);
    EXPECT_EQ(tables(), QStringList{"sales"});
    EXPECT_EQ(count("sales"), 6);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_FALSE(session.batch.BatchMode);
    EXPECT_FALSE(session.batch.DataFileForBatch);
}

TEST_F(LoadQueueTest, BatchWhoseFirstWindowIsCancelledReportsTheOthers) {
    const QString a = salesCsv("a");
    const QString b = writeFile("b/sales2.csv", "id,name,city\n4,Dee,Kiev\n");
    const QString c = writeFile("c/sales3.csv", "id,name,city\n5,Eve,Baku\n");
    host.batchQuestion = [] { return std::optional<bool>(true); };
    host.importWindow = [](ImportWindowKind, ClassDataFile&) { return true; };
    DataFilesFromDrop(session, {a, b, c});
    const QString reason = " was not processed: the batch's first file was not loaded";
    EXPECT_EQ(host.messages, (QStringList{QDir::toNativeSeparators(b) + reason, QDir::toNativeSeparators(c) + reason}));
    EXPECT_TRUE(tables().isEmpty());
}

TEST_F(LoadQueueTest, RememberWithEveryRowInWritesSettingsAndShortcut) {
    openProject("p1");
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        r.SaveRequested = true;
        return false;
    };
    const QString data = salesCsv();
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(count("sales"), 3);
    EXPECT_TRUE(QFileInfo::exists(dataSources() + "/sales.csv.conf"));
    const QFileInfo link(dataSources() + "/sales.csv.lnk");
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), QFileInfo(data).absoluteFilePath());
    // The next load of that name needs no window, and dropping the shortcut loads its target.
    host.importWindowsShown.clear();
    DataFilesFromDrop(session, {link.filePath()});
    EXPECT_TRUE(host.importWindowsShown.empty());
    EXPECT_EQ(count("sales"), 3);
}

TEST_F(LoadQueueTest, RememberWithARefusedRowWritesNothing) {
    openProject("p1");
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        r.SaveRequested = true;
        return false;
    };
    // A value longer than the database takes refuses its row.
    ASSERT_TRUE(session.MyDataBase->connect());
    sqlite3_limit(session.MyDataBase->handle(), SQLITE_LIMIT_LENGTH, 500);
    DataFilesFromDrop(session, {writeFile("sales.csv", "id,name\n1,short\n2," + QByteArray(800, 'x') + "\n")});
    EXPECT_TRUE(host.messages.contains("Columns have probably been added recently. Delete ini for table and recreate."))
        << host.messages.join("|").toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataSources() + "/sales.csv.conf"));
    EXPECT_FALSE(QFileInfo(dataSources() + "/sales.csv.lnk").isSymLink());
}

// Remember ticked, but the settings file may not be written where it belongs: the rows are in,
// and the message says so, and why the settings were not remembered.
TEST_F(LoadQueueTest, RememberWhereTheSettingsFileMayNotBeWrittenSaysWhy) {
    const struct {
        const char* name;
        // Spoils the project "p-<name>" before the drop (or while the import window is open);
        // gives the reason the message is to name.
        std::function<QString(const QString& project)> spoil;
    } cases[] = {
        {"nofolder",
         [](const QString& project) {
             EXPECT_TRUE(QDir(project + "/Data Sources").removeRecursively());
             return "the folder " + QDir::toNativeSeparators(project + "/Data Sources") + " does not exist";
         }},
        {"readonlyfolder",
         [](const QString& project) {
             // r-x for everyone: the superuser may write there, but the folder is meant read-only.
             const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
             EXPECT_TRUE(QFile::setPermissions(project + "/Data Sources", readOnly));
             return "the folder " + QDir::toNativeSeparators(project + "/Data Sources") + " may not be written to";
         }},
        {"renamed",
         [](const QString& project) {
             EXPECT_TRUE(QDir().rename(project, project + " old"));
             return "the folder " + QDir::toNativeSeparators(project + "/Data Sources") + " does not exist";
         }},
        {"readonlyconf",
         [](const QString& project) {
             // Another program leaves a read-only settings file while the import window is open.
             const QString conf = project + "/Data Sources/readonlyconf.csv.conf";
             QFile f(conf);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("TableNameChosen==theirs\r\n");
             f.close();
             EXPECT_TRUE(QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
             return "the settings file " + QDir::toNativeSeparators(conf) + " is read-only";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        const QString project = root + "/p-" + c.name;
        openProject(QString("p-") + c.name);
        const QString conf = project + "/Data Sources/" + c.name + ".csv.conf";
        const bool duringWindow = QString(c.name) == "readonlyconf";
        QString reason;
        if (!duringWindow) reason = c.spoil(project);
        host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
            ScriptHost::acceptAsProposed(kind, r);
            r.SaveRequested = true;
            if (duringWindow) reason = c.spoil(project);
            return false;
        };
        const QString data = writeFile(QString("in/") + c.name + ".csv", "id,name,city\r\n1,Ann,Oslo\r\n2,Bob,Rome\r\n");
        DataFilesFromDrop(session, {data});

        EXPECT_EQ(count(c.name), 2);
        EXPECT_EQ(host.messages, QStringList{QDir::toNativeSeparators(data) + " was loaded into table " + c.name +
                                             ", but its settings file could not be written: " + reason});
        if (duringWindow) EXPECT_EQ(readBytes(conf), "TableNameChosen==theirs\r\n");
        else EXPECT_FALSE(QFileInfo::exists(conf));
        EXPECT_FALSE(QFileInfo(project + "/Data Sources/" + c.name + ".csv.lnk").isSymLink());
        QFile::setPermissions(project + "/Data Sources",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(LoadQueueTest, UnreadableOrEmptyFilesAreNotProcessedAndTheQueueGoesOn) {
    const QString empty = writeFile("empty.csv", "");
    const QString missing = tmp.filePath("missing.csv");
    const QString good = salesCsv();
    host.batchQuestion = [] { return std::optional<bool>(); };
    DataFilesFromDrop(session, {empty, missing, good});
    EXPECT_EQ(host.messages,
              (QStringList{QDir::toNativeSeparators(empty) + " was not processed: the file is empty",
                           QDir::toNativeSeparators(missing) +
                               " was not processed: it is no longer there (No such file or directory)"}));
    EXPECT_EQ(count("sales"), 3);
}

// A new file of a header line and blank lines has no line to count its fields on: no import
// window can show it, and the message says why (a line of delimiters is a row, and shows).
TEST_F(LoadQueueTest, ANewFileOfAHeaderLineAndBlankLinesIsNotProcessedAndSaysWhy) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty_lines.csv", "a,b\r\n\r\n\r\n"},
        {"empty_lines.txt", "sku\tqty\n\n"},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        const QString file = writeFile(QStringLiteral("in/") + c.name, c.bytes);
        DataFilesFromDrop(session, {file});
        EXPECT_EQ(host.messages, QStringList{QDir::toNativeSeparators(file) +
                                             " was not processed: it holds only its header line and blank lines, no "
                                             "line to take the columns from"})
            << c.name;
    }
    EXPECT_TRUE(host.importWindowsShown.empty());
    EXPECT_TRUE(tables().isEmpty());
    // A blank line before the first row is passed over.
    DataFilesFromDrop(session, {writeFile("in/late_row.csv", "a,b\n\n1,2\n")});
    EXPECT_EQ(count("late_row"), 1) << host.messages.join("|").toStdString();
}

TEST_F(LoadQueueTest, ARememberedFileThatHasBecomeEmptyIsNotProcessedAndSaysSo) {
    writeFile("Ostrel Projects/Data Sources/sales.csv.conf",
              "DelimiterGuessed==LA==\r\nDelimiterGuessedFieldUbound==2\r\nHasHeadersAtLineZero==True\r\n"
              "HeadersCured==id,name,city\r\nHeadersInclude==True,True,True\r\nTableNameChosen==customers\r\n");
    const QString data = writeFile("in/sales.csv", "");
    const QString notProcessed = QDir::toNativeSeparators(data) + " was not processed: the file is empty";
    // No table of its name yet.
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.messages, QStringList{notProcessed});
    EXPECT_TRUE(tables().isEmpty());
    // Loaded once, then emptied: the table stays as the earlier load left it.
    salesCsv();
    host.messages.clear();
    DataFilesFromDrop(session, {data});
    ASSERT_EQ(count("customers"), 3);
    writeFile("in/sales.csv", "");
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.messages,
              QStringList{notProcessed + ". The file was not loaded; the table customers was kept as it was."});
    EXPECT_EQ(count("customers"), 3);
    EXPECT_TRUE(host.importWindowsShown.empty());
}

TEST_F(LoadQueueTest, ABatchWhoseFirstFileIsGoneBeforeItsTurnSaysSo) {
    const QString a = salesCsv("a");
    const QString b = writeFile("b/sales2.csv", "id,name,city\n4,Dee,Kiev\n");
    // The first file is deleted while the batch question is open.
    host.batchQuestion = [&] {
        QFile::remove(a);
        return std::optional<bool>(true);
    };
    DataFilesFromDrop(session, {a, b});
    EXPECT_EQ(host.messages,
              (QStringList{QDir::toNativeSeparators(a) +
                               " was not processed: it is no longer there (No such file or directory)",
                           QDir::toNativeSeparators(b) + " was not processed: the batch's first file was not loaded"}));
    EXPECT_TRUE(host.importWindowsShown.empty());
    EXPECT_TRUE(tables().isEmpty());
}

TEST_F(LoadQueueTest, AFileThatChangesWhileItIsReadIsReportedAndNotLoaded) {
    // An export still being written: the next write lands while the file is read.
    QByteArray bytes("id,name\n");
    for (int i = 0; bytes.size() < (3 << 20); ++i) bytes += QByteArray::number(i) + ",name" + QByteArray::number(i) + "\n";
    const QString growing = writeFile("in/growing.csv", bytes);
    // The load's first yield comes due at once: the yield's clock is started (or started again),
    // and more than its 50 ms go by. This comes before the change is set up, which only the load's
    // own yield makes.
    session.yield.ifDue();
    QThread::msleep(60);
    int changes = 0;
    host.onYield = [&] {
        if (changes > 0) return;
        ++changes;
        QFile f(growing);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("999999999,late\n");
    };
    host.batchQuestion = [] { return std::optional<bool>(false); };
    DataFilesFromDrop(session, {growing, salesCsv()});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.messages,
              QStringList{QDir::toNativeSeparators(growing) + " changed while it was being read and was not loaded"});
    ASSERT_EQ(host.importWindowsShown.size(), 1u);  // only for sales.csv
    EXPECT_EQ(tables(), QStringList{"sales"});
    EXPECT_EQ(count("sales"), 3);
}

TEST_F(LoadQueueTest, AFileThatChangesWhileItsWindowIsOpenIsReportedAndNotLoaded) {
    // Only the file's first lines are read before the window; the rest is read after it.
    QByteArray bytes("id,name\n");
    for (int i = 0; bytes.size() < (3 << 20); ++i) bytes += QByteArray::number(i) + ",name" + QByteArray::number(i) + "\n";
    const QString growing = writeFile("in/growing.csv", bytes);
    host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        if (r.DataFileName == "growing.csv") {
            QFile f(growing);
            EXPECT_TRUE(f.open(QIODevice::Append));
            f.write("999999999,late\n");
        }
        return false;
    };
    host.batchQuestion = [] { return std::optional<bool>(false); };
    DataFilesFromDrop(session, {growing, salesCsv()});
    EXPECT_EQ(host.messages,
              QStringList{QDir::toNativeSeparators(growing) + " changed while it was being read and was not loaded"});
    EXPECT_EQ(tables(), QStringList{"sales"});
    EXPECT_EQ(count("sales"), 3);
    EXPECT_FALSE(session.MyDataBase->inTransaction());
}

// The settings file is rewritten by another program while the load reads it: the message names
// the settings file, not the data file (which did not change), and the table stays as it was.
TEST_F(LoadQueueTest, ASettingsFileThatChangesWhileItIsReadIsNamedAndNothingIsLoaded) {
    const QByteArray settings =
        "DelimiterGuessed==LA==\r\nDelimiterGuessedFieldUbound==2\r\nHasHeadersAtLineZero==True\r\n"
        "HeadersCured==id,name,city\r\nHeadersInclude==True,True,True\r\nTableNameChosen==customers\r\n";
    const QString conf = writeFile("Ostrel Projects/Data Sources/sales.csv.conf", settings);
    const QString data = salesCsv();
    DataFilesFromDrop(session, {data});
    ASSERT_EQ(count("customers"), 3) << host.messages.join("|").toStdString();

    // New rows in the data file, and a settings file long enough (lines the reader passes over)
    // that its reading is under way when the other program's write lands.
    writeFile("in/sales.csv", "id,name,city\n7,Dee,Kiev\n8,Eve,Baku\n9,Fay,Doha\n10,Gus,Riga\n");
    QByteArray padded = settings;
    const QByteArray filler = "; kept by hand: " + QByteArray(100, '-') + "\r\n";
    while (padded.size() < (48 << 20)) padded += filler;
    ASSERT_EQ(writeFile("Ostrel Projects/Data Sources/sales.csv.conf", padded), conf);
    host.messages.clear();
    {
        AppendWhenOpened other(conf, "TableNameChosen==changed\r\n");
        ASSERT_TRUE(other.watching());
        DataFilesFromDrop(session, {data});
        EXPECT_TRUE(other.appended());
    }
    EXPECT_EQ(host.messages, QStringList{QDir::toNativeSeparators(data) + " was not loaded: its settings file " +
                                         QDir::toNativeSeparators(conf) + " changed while it was being read"});
    EXPECT_TRUE(host.importWindowsShown.empty());
    EXPECT_EQ(tables(), QStringList{"customers"});
    auto rs = session.MyDataBase->select("SELECT id FROM customers ORDER BY rowid");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->value(0, 0), "1");
    EXPECT_EQ(rs->value(2, 0), "3");
}

// A settings file that gives no table name (empty, cut short, one stray byte, or read while
// another program rewrites it in place) or ends in a setting without its value is named as the
// cause: there is no window to give a name in. Nothing is loaded, and the table named after the
// data file is said to be kept only once there is one; it stays as it was.
TEST_F(LoadQueueTest, ASettingsFileThatGivesNoTableNameIsNamedAsTheCause) {
    const QByteArray full =
        "DelimiterGuessed==LA==\r\nDelimiterGuessedFieldUbound==2\r\nFieldNamesStrict==False\r\n"
        "HasHeadersAtLineZero==True\r\nHeaderLineKnown==\r\nHeadersCured==id,name,city\r\n"
        "HeadersGuessed==id,name,city\r\nHeadersInclude==True,True,True\r\nIsFixedDefineFieldsLengths==\r\n"
        "IsFixedDefineFieldsNames==\r\nIsFixedDefineFieldsStarts==\r\nIsFixedWidth==False\r\n"
        "IsFixedWidthSize==0\r\nTableNameChosen==sales\r\n";
    const QString conf = root + "/Data Sources/sales.csv.conf";
    const QString data = salesCsv();
    const QString notProcessed = QDir::toNativeSeparators(data) + " was not processed: its settings file " +
                                 QDir::toNativeSeparators(conf);
    const QString noName = notProcessed + " gives no table name (it may be empty or cut short)";
    const struct {
        const char* what;
        QByteArray bytes;
        // What another program writes over the settings file, in place, while the drop reads the
        // data file's first lines; nothing when it leaves it alone.
        std::optional<QByteArray> rewrittenTo;
        QString message;
    } cases[] = {
        {"an empty settings file", "", std::nullopt, noName},
        {"its first 100 bytes", full.left(100), std::nullopt, noName},
        {"one stray byte", "\x1A", std::nullopt, noName},
        {"a table name of blanks only", QByteArray(full).replace("TableNameChosen==sales", "TableNameChosen==   "),
         std::nullopt, noName},
        {"cut short right after a key", full.left(full.indexOf("HeadersCured==") + 12), std::nullopt,
         notProcessed + " gives HeadersCured without a value (it may be cut short)"},
        {"rewritten in place: its first 100 bytes written so far", full, full.left(100), noName},
    };
    const QString kept = ". The file was not loaded; the table sales was kept as it was.";
    for (const bool salesThere : {false, true}) {
        if (salesThere) {
            // Loaded once with its whole settings file; the data file has new rows since.
            writeFile("Ostrel Projects/Data Sources/sales.csv.conf", full);
            DataFilesFromDrop(session, {data});
            ASSERT_EQ(count("sales"), 3) << host.messages.join("|").toStdString();
            writeFile("in/sales.csv", "id,name,city\r\n7,Dee,Kiev\r\n8,Eve,Baku\r\n");
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (salesThere ? ", with the table sales" : ", without a table"));
            host.messages.clear();
            writeFile("Ostrel Projects/Data Sources/sales.csv.conf", c.bytes);
            // The drop's first yield, while it reads the data file, comes due at once: the yield's
            // clock is started again and more than its 50 ms go by, before the rewrite is set up
            // (which only the drop's own yield makes).
            session.yield.ifDue();
            QThread::msleep(60);
            bool rewritten = false;
            host.onYield = [&] {
                if (!c.rewrittenTo || rewritten) return;
                QFile same(conf);
                ASSERT_TRUE(same.open(QIODevice::WriteOnly | QIODevice::Truncate));  // the same file, emptied
                ASSERT_EQ(same.write(*c.rewrittenTo), c.rewrittenTo->size());
                rewritten = true;
            };
            DataFilesFromDrop(session, {data});
            host.onYield = nullptr;
            EXPECT_EQ(rewritten, c.rewrittenTo.has_value());
            EXPECT_EQ(host.messages, QStringList{c.message + (salesThere ? kept : QString())});
            EXPECT_TRUE(host.importWindowsShown.empty());
            EXPECT_EQ(tables(), salesThere ? QStringList{"sales"} : QStringList());
            if (salesThere) {
                EXPECT_EQ(count("sales"), 3);
            }
            EXPECT_EQ(readBytes(conf), c.rewrittenTo.value_or(c.bytes));
        }
    }
}

TEST_F(LoadQueueTest, ASecondDropDuringALoadIsIgnored) {
    const QString other = writeFile("x/other.csv", "a,b\n1,2\n");
    host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
        DataFilesFromDrop(session, {other});  // arrives while the first file is being loaded
        DataFilesFromOpenDialog(session);   // so does the Load Data command
        ScriptHost::acceptAsProposed(kind, r);
        return false;
    };
    host.openFilesAnswer = {other};
    DataFilesFromDrop(session, {salesCsv()});
    EXPECT_EQ(host.importWindowsShown.size(), 1u);
    EXPECT_EQ(tables(), QStringList{"sales"});
    EXPECT_FALSE(host.calls.join("\n").contains("chooseOpenFiles"));
}

class ThrowingNamesHost : public ScriptHost {
public:
    bool fail = true;
    void sqlRecordNames() override {
        if (fail) {
            fail = false;
            throw std::runtime_error("names list failed");
        }
        ScriptHost::sqlRecordNames();
    }
};

TEST_F(LoadQueueTest, TheGuardIsClearAfterALoadThatThrew) {
    ThrowingNamesHost throwing;
    throwing.batchQuestion = [] { return std::optional<bool>(true); };  // batch mode is on during the load
    session.setHost(&throwing);
    EXPECT_THROW(DataFilesFromDrop(session, {salesCsv("a"), salesCsv("b")}), std::runtime_error);
    EXPECT_EQ(throwing.batchQuestionsShown, 1);
    EXPECT_FALSE(session.batch.FileDropInProgress);
    EXPECT_TRUE(session.batch.DataFilesToProcess.isEmpty());
    EXPECT_FALSE(session.batch.BatchMode);
    DataFilesFromDrop(session, {writeFile("y/next.csv", "a,b\n1,22\n")});
    EXPECT_EQ(count("next"), 1) << throwing.messages.join("|").toStdString();
    session.setHost(&host);
}

TEST_F(LoadQueueTest, LoadDataDialogSkipsIniFilesAndEmptiesTheUntouchedTemplate) {
    session.Greeting = "/* Query Name */ \n/*\nComments\n*/\n\n";
    host.editorText = session.Greeting.toUpper();  // compared without regard to letter case
    host.openFilesAnswer = {salesCsv(), writeFile("in/settings.ini", "x"), writeFile("in/setup.INI", "y")};
    DataFilesFromOpenDialog(session);
    EXPECT_TRUE(host.calls.first().startsWith("chooseOpenFiles: Select file(s) | " +
                                              QDir::toNativeSeparators(root + "/Data Sources")));
    EXPECT_EQ(host.batchQuestionsShown, 0);  // only one file was queued
    EXPECT_EQ(host.editorText, "");
    EXPECT_EQ(count("sales"), 1 * 3);
    EXPECT_EQ(host.sqlRecordNamesCount, 1);
}

TEST_F(LoadQueueTest, CancelledLoadDataDialogChangesNothing) {
    // A batch under way with a queued file: every part of it differs from what a reset would
    // leave, so a reset on the cancelled path shows.
    host.editorText = "keep";
    LoadBatch& batch = session.batch;
    batch.BatchMode = true;
    batch.DataFilesToProcess = QStringList{"/queued/second.csv"};
    batch.BatchModeIndex = 1;
    auto first = std::make_shared<ClassDataFile>();
    first->TableNameChosen = "sales";
    batch.DataFileForBatch = first;

    DataFilesFromOpenDialog(session);  // the dialog is cancelled: no file chosen

    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(host.calls[0].startsWith("chooseOpenFiles: ")) << host.calls[0].toStdString();
    EXPECT_EQ(host.sqlRecordNamesCount, 0);
    EXPECT_EQ(host.editorText, "keep");
    EXPECT_TRUE(batch.BatchMode);
    EXPECT_EQ(batch.DataFilesToProcess, QStringList{"/queued/second.csv"});
    EXPECT_EQ(batch.BatchModeIndex, 1);
    EXPECT_EQ(batch.DataFileForBatch, first);
    EXPECT_EQ(batch.DataFileForBatch->TableNameChosen, "sales");
    EXPECT_FALSE(batch.FileDropInProgress);
}

TEST_F(LoadQueueTest, AnEditedQueryStaysWhenFilesAreChosen) {
    session.Greeting = "/* Query Name */ \n";
    host.editorText = "SELECT 1";
    host.openFilesAnswer = {salesCsv()};
    DataFilesFromOpenDialog(session);
    EXPECT_EQ(host.editorText, "SELECT 1");
}

}  // namespace
