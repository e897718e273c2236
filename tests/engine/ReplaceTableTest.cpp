// A load that replaces a table, on the road a dropped file takes: the old table stays whole until
// the new one is made and every row is in; a load that fails says the file was not loaded and the
// old table was kept. Settings that cannot make a table are refused before anything changes, with
// the reason in plain words; the checks themselves, with every reason they give, are tested in
// LoadChecksTest, and Close Project's drops in CloseProjectTest.

#include "engine/LoadQueue.h"
#include "engine/SettingsFile.h"
#include "engine/SqlNames.h"
#include "engine/TableStatements.h"
#include "support/DeferredForeignKey.h"
#include "support/EngineTest.h"
#include "support/SalesSettings.h"
#include "support/FileSizeLimit.h"
#include "support/TestProjects.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace ModuleFileProcess;

class ReplaceTableTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = startedWithProjectsRoot();
        ASSERT_TRUE(session.MyDataBase->connect());
    }

    // The table "sales" as an earlier load left it: three rows.
    void loadOldSales() {
        DataFilesFromDrop(session, {writeFile("old/sales.csv", "id,name\n1,Ann\n2,Bob\n3,Cy\n")});
        ASSERT_EQ(rows("SELECT count(*) FROM sales"), QStringList{"3"});
        host.messages.clear();
        host.importWindowsShown.clear();
    }

    QStringList rows(const QString& sql) {
        QStringList out;
        auto rs = session.MyDataBase->select(sql);
        if (!rs) return {QStringLiteral("error: ") + session.MyDataBase->errorMessage()};
        for (qint64 r = 0; r < rs->recordCount(); ++r) {
            QStringList cells;
            for (qint64 c = 0; c < rs->fieldCount(); ++c) cells << rs->value(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The old table, whole: its rows, and no other table beside it.
    void expectOldSalesKept() {
        EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"1|Ann", "2|Bob", "3|Cy"}));
        EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{"sales"});
        EXPECT_FALSE(session.MyDataBase->inTransaction());
    }

    // A file of `count` rows named sales.csv, in its own folder.
    QString bigSales(int count) {
        QByteArray bytes("id,name\n");
        for (int i = 0; i < count; ++i) bytes += QByteArray::number(i) + ",name" + QByteArray::number(i) + "\n";
        return writeFile("new/sales.csv", bytes);
    }

    static QString native(const QString& path) { return QDir::toNativeSeparators(path); }

    // What the message of a file that was not loaded says, when it was to replace "sales".
    static QString notLoaded(const QString& path, const QString& reason) {
        return native(path) + " was not processed: " + reason +
               ". The file was not loaded; the table sales was kept as it was.";
    }


    // A data file with its settings file beside it in the projects root's "Data Sources".
    QString remembered(const QString& relative, const QByteArray& bytes, const ClassDataFile& settings) {
        const QString data = writeFile(relative, bytes);
        SavedSettingsWriteDataConfFile(session.project, data, settings);
        return data;
    }

    qint64 number(const QString& sql) { return rows(sql).value(0).toLongLong(); }

    // The indexes of the main database's table sales, by name.
    QStringList salesIndexes() {
        return rows("SELECT name FROM main.sqlite_master WHERE type = 'index' AND tbl_name = 'sales' ORDER BY name");
    }

    // Runs each statement on the working database.
    ::testing::AssertionResult run(const QStringList& statements) {
        for (const QString& sql : statements)
            if (const DbStatus done = session.MyDataBase->execute(sql); !done.ok())
                return ::testing::AssertionFailure() << sql.toStdString() << ": " << done.errorMessage.toStdString();
        return ::testing::AssertionSuccess();
    }

    // A working database file in place of the one in memory, empty and connected.
    void workingDatabaseFile(const QString& name) {
        auto file = std::make_shared<SQLiteDatabase>();
        file->setDatabaseFile(tmp.filePath(name));
        ASSERT_TRUE(file->createDatabaseFile());
        session.MyDataBase = file;
    }

    QString root;
};

TEST_F(ReplaceTableTest, AReplacingLoadSwapsInTheNewTableUnderTheOldName) {
    loadOldSales();
    // A view on the table keeps working once the new table has its name.
    ASSERT_TRUE(session.MyDataBase->execute("CREATE VIEW named AS SELECT name FROM sales").ok());
    // The file's name differs from the table's in letter case only: it is the same table.
    DataFilesFromDrop(session, {writeFile("new/SALES.csv", "id,name,city\n7,Dee,Oslo\n8,Eve,Rome\n")});
    EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: sales"});
    EXPECT_EQ(rows("SELECT * FROM sales ORDER BY rowid"), (QStringList{"7|Dee|Oslo", "8|Eve|Rome"}));
    EXPECT_EQ(rows("SELECT * FROM named"), (QStringList{"Dee", "Eve"}));
    EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{"SALES"});
    EXPECT_FALSE(session.MyDataBase->inTransaction());
    // A rename the user types afterwards follows SQLite's usual rule again: the view goes along.
    ASSERT_TRUE(session.MyDataBase->execute("ALTER TABLE sales RENAME TO sales2024").ok());
    EXPECT_EQ(rows("SELECT * FROM named"), (QStringList{"Dee", "Eve"}));
}

TEST_F(ReplaceTableTest, ATableWhoseNameIsQuotedOrEndsInABlankIsReplacedByItsOwnSettings) {
    const struct {
        const char* chosen;  // as typed in the import window and kept in the settings file
        const char* stored;  // the table's name in the database
    } cases[] = {{"\"q1.2024\"", "q1.2024"}, {"\"my sales\"", "my sales"}, {"sales ", "sales"}, {"[Sales]", "Sales"}};
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = QStringLiteral("quoted%1/").arg(n++);
        const QString data = remembered(folder + "sales.csv", "id,name\n1,Ann\n2,Bob\n", salesSettings(c.chosen));
        DataFilesFromDrop(session, {data});
        ASSERT_EQ(session.MyDataBase->tableNames(), QStringList{c.stored}) << host.messages.join("|").toStdString();
        host.messages.clear();
        // The same file, grown, loaded again through its settings file.
        writeFile(folder + "sales.csv", "id,name\n1,Ann\n2,Bob\n3,Cy\n");
        DataFilesFromDrop(session, {data});
        EXPECT_EQ(host.messages, QStringList{QStringLiteral("Replacing existing Table: ") + c.stored}) << c.chosen;
        EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{c.stored}) << c.chosen;
        EXPECT_EQ(number("SELECT count(*) FROM " + SQLiteDatabase::quoteName(c.stored)), 3) << c.chosen;
        SqlTableDropAll(session);
        host.messages.clear();
    }
}

// A failure of the database itself while the rows go in (here: it may not grow any further, as
// when the disk or the memory is full) is no refused row: the whole load is undone, in the working
// database in memory and in a database file alike.
TEST_F(ReplaceTableTest, ADatabaseThatFillsUpWhileTheRowsGoInKeepsTheOldTable) {
    for (const bool inFile : {false, true}) {
        SCOPED_TRACE(inFile ? "database file" : "in memory");
        if (inFile) {
            auto file = std::make_shared<SQLiteDatabase>();
            file->setDatabaseFile(tmp.filePath("work.sqlite"));
            ASSERT_TRUE(file->createDatabaseFile());
            session.MyDataBase = file;
        }
        loadOldSales();
        const qint64 pages = number("PRAGMA page_count");
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 4)).ok());
        const QString big = bigSales(50000);
        DataFilesFromDrop(session, {big});
        EXPECT_EQ(host.messages, (QStringList{"Replacing existing Table: sales",
                                              notLoaded(big, "SQLite could not write the rows (database or disk is full)")}));
        expectOldSalesKept();
        EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
        ASSERT_TRUE(session.MyDataBase->execute("PRAGMA max_page_count=1073741823").ok());
        SqlTableDropAll(session);
        host.messages.clear();
    }
}

// A file that turns out to be Windows-1252 only after its head is read again so, in a
// transaction of its own: a failure after that undoes all of it too.
TEST_F(ReplaceTableTest, AFailureAfterALateWindows1252RestartKeepsTheOldTable) {
    loadOldSales();
    QByteArray bytes("id,name\n");
    // The byte that is not UTF-8 lies well past the head the import window reads.
    for (int i = 0; i < 200000; ++i) bytes += QByteArray::number(i) + (i == 20000 ? ",caf\xE9\n" : ",name\n");
    const QString late = writeFile("late/sales.csv", bytes);
    // Room for some 60,000 rows: the restart comes first, then the database is full.
    ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("PRAGMA max_page_count=%1").arg(number("PRAGMA page_count") + 80)).ok());
    DataFilesFromDrop(session, {late});
    EXPECT_EQ(host.messages, (QStringList{"Replacing existing Table: sales",
                                          notLoaded(late, "SQLite could not write the rows (database or disk is full)")}));
    expectOldSalesKept();
}

// A transaction the user began in the query editor and that cannot be committed (a deferred
// foreign key not yet met): the load cannot have a transaction of its own and makes nothing.
TEST_F(ReplaceTableTest, ALoadThatCannotBeginItsOwnTransactionIsRefusedBeforeItMakesAnything) {
    loadOldSales();
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE((DeferredForeignKey{"parent", "child", {}}.breakIn(db)));
    const QString data = bigSales(20000);
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.messages,
              QStringList{notLoaded(data, "the working database has an open transaction that cannot be committed "
                                          "(FOREIGN KEY constraint failed); end it with COMMIT or ROLLBACK in the query "
                                          "editor first")});
    // The user's transaction is left to the user, with nothing of the load in it.
    EXPECT_TRUE(db.inTransaction());
    EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"1|Ann", "2|Bob", "3|Cy"}));
    EXPECT_EQ(db.tableNames(), (QStringList{"sales", "parent", "child"}));
    EXPECT_EQ(rows("SELECT pid FROM child"), QStringList{"5"});
    ASSERT_TRUE(db.execute("ROLLBACK").ok());
    EXPECT_EQ(rows("SELECT count(*) FROM child"), QStringList{"0"});
}

// The load's own COMMIT fails (here the connection's commit hook turns it down): everything is
// rolled back and said so.
TEST_F(ReplaceTableTest, ALoadWhoseCommitFailsKeepsTheOldTable) {
    loadOldSales();
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("CREATE UNIQUE INDEX sales_id ON sales(id)").ok());
    int commits = 0;
    sqlite3_commit_hook(
        db.handle(),
        [](void* counter) {
            ++*static_cast<int*>(counter);
            return 1;
        },
        &commits);
    const QString data = writeFile("new/sales.csv", "id,name\n7,Dee\n");
    DataFilesFromDrop(session, {data});
    sqlite3_commit_hook(db.handle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(host.messages, (QStringList{"Replacing existing Table: sales",
                                          notLoaded(data, "SQLite could not keep the rows (constraint failed)")}));
    expectOldSalesKept();
    EXPECT_EQ(salesIndexes(), QStringList{"sales_id"});
}

// A remembered file that no longer fits its settings (a column more or less, only its header line
// left) would replace the table with an empty one: it is refused, and the message says why.
TEST_F(ReplaceTableTest, AReplaceWithNoRowThatFitsIsRefusedAndSaysWhy) {
    const auto unchanged = [](ClassDataFile&) {};
    const auto oneColumn = [](ClassDataFile& s) {
        s.DelimiterGuessedFieldUbound = 0;
        s.HeadersCured = s.HeadersGuessed = QStringList{"id"};
        s.HeadersInclude = {true};
    };
    const struct {
        const char* what;
        QByteArray bytes;
        QString reason;
        std::function<void(ClassDataFile&)> edit;
    } cases[] = {
        {"a column more", "id,name,city\n7,Dee,Oslo\n8,Eve,Rome\n9,Fay,Lima,x\n",
         "none of its 3 lines can go into the table: the settings expect 2 fields, but 2 lines have 3 fields and 1 line "
         "has 4 fields",
         unchanged},
        {"a column less", "id\n7\n", "its one line cannot go into the table: the settings expect 2 fields, but 1 line has 1 field",
         unchanged},
        {"only the header line", "id,name\n", "the file holds only its header line, no row to replace the table with",
         unchanged},
        // An empty line, or one of blanks only, fits the settings of one column yet holds no row.
        {"only blank lines", "id\n\n   \n", "none of its 2 lines can go into the table: 2 lines are blank", oneColumn},
        {"a blank line and a column more", "id\n\n7,8\n",
         "none of its 2 lines can go into the table: the settings expect 1 field, but 1 line has 2 fields and 1 line is "
         "blank",
         oneColumn},
        // A fixed-width line of blanks is cut into fields of blanks: blank all the same.
        {"fixed width, only a line of blanks", "id name\n        \n", "its one line cannot go into the table: 1 line is blank",
         [](ClassDataFile& s) {
             s.IsFixedWidth = true;
             s.IsFixedDefineFieldsStarts = {1, 4};
             s.IsFixedDefineFieldsLengths = {3, 5};
         }},
        {"one column, one empty line", "id\n\n", "its one line cannot go into the table: 1 line is blank", oneColumn},
        // More than three numbers of fields: the three most common are named, the others summed.
        {"five numbers of fields", "id,name\n1\n1,2,3\n1,2,3\n1,2,3,4\n1,2,3,4\n1,2,3,4\n1,2,3,4,5\n1,2,3,4,5,6\n",
         "none of its 8 lines can go into the table: the settings expect 2 fields, but 3 lines have 4 fields, 2 lines have "
         "3 fields, 1 line has 1 field and 2 lines have other numbers of fields",
         unchanged},
        {"repeated header lines", "id,name\nid,name\nID,Name\n",
         "none of its 2 lines can go into the table: 2 lines repeat the header line",
         [](ClassDataFile& s) { s.HeaderLineKnown = "id,name"; }},
    };
    loadOldSales();
    for (const auto& c : cases) {
        host.messages.clear();
        ClassDataFile settings = salesSettings();
        c.edit(settings);
        const QString data = remembered("changed/sales.csv", c.bytes, settings);
        DataFilesFromDrop(session, {data});
        EXPECT_TRUE(host.importWindowsShown.empty()) << c.what;
        EXPECT_EQ(host.messages, (QStringList{"Replacing existing Table: sales", notLoaded(data, c.reason)})) << c.what;
        expectOldSalesKept();
    }
    // Into a new table, a file of only its header line still makes the table, without rows.
    host.messages.clear();
    DataFilesFromDrop(session, {remembered("fresh/fresh.csv", "id,name\n", salesSettings("fresh"))});
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM fresh"), QStringList{"0"});
}

// A line that holds a delimiter and nothing else is a row of empty values, on a new table's road
// and on a replacing one alike: the second drop of the same file replaces the table with the same
// rows, where only a line that is empty or holds only blanks counts as blank.
TEST_F(ReplaceTableTest, ALineOfOnlyDelimitersIsARowOfEmptyValuesWhetherTheLoadIsNewOrReplaces) {
    const struct {
        const char* what;
        const char* name;
        QByteArray bytes;
        QStringList rows;
    } cases[] = {
        {"a Tab file whose row is one Tab", "stock.txt", "sku\tqty\r\n\t\r\n", {"|"}},
        {"a CSV whose only row is a comma", "pairs.csv", "a,b\r\n,\r\n", {"|"}},
        {"rows that leave their last column empty", "orders.csv", "id,name\n7,\n8,\n", {"7|", "8|"}},
    };
    for (const auto& c : cases) {
        const QString table = QString::fromLatin1(c.name).section('.', 0, 0);
        const QString file = writeFile(QStringLiteral("rows/") + c.name, c.bytes);
        host.messages.clear();
        DataFilesFromDrop(session, {file});
        EXPECT_TRUE(host.messages.isEmpty()) << c.what << ": " << host.messages.join("|").toStdString();
        EXPECT_EQ(rows("SELECT * FROM " + table + " ORDER BY rowid"), c.rows) << c.what;
        DataFilesFromDrop(session, {file});
        EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: " + table}) << c.what;
        EXPECT_EQ(rows("SELECT * FROM " + table + " ORDER BY rowid"), c.rows) << c.what;
    }
}

// Settings whose lists do not agree (as a settings file edited by hand or by an older version may
// hold) are refused before anything changes, with the reason. Delimited and fixed-width settings,
// and numbers a settings file holds out of range, each on the road from their settings file; the
// other reasons of the check are in LoadChecksTest.
TEST_F(ReplaceTableTest, SettingsWhoseListsDisagreeAreRefusedBeforeAnythingChanges) {
    const struct {
        const char* what;
        std::function<void(ClassDataFile&)> edit;
        QString reason;
    } cases[] = {
        {"fewer names than include entries", [](ClassDataFile& s) { s.HeadersCured = QStringList{"id"}; },
         "its settings do not agree with each other: 1 column name, 2 include entries and 2 fields to a line"},
        {"an included column that no line has",
         [](ClassDataFile& s) {
             s.HeadersCured << "city";
             s.HeadersInclude << true;
         },
         "its settings do not agree with each other: 3 column names, 3 include entries and 2 fields to a line"},
        {"fixed width: three names for two starts",
         [](ClassDataFile& s) {
             s.IsFixedWidth = true;
             s.IsFixedDefineFieldsStarts = {1, 4};
             s.IsFixedDefineFieldsLengths = {3, 4};
             s.HeadersCured = QStringList{"id", "name", "city"};
             s.HeadersInclude = {true, true, true};
         },
         "its settings do not agree with each other: 3 column names, 3 include entries, 2 field starts and 2 lengths"},
        // Numbers a settings file gives are checked before anything counts with them.
        {"the largest field count a number can hold",
         [](ClassDataFile& s) { s.DelimiterGuessedFieldUbound = std::numeric_limits<qint64>::max(); },
         "its settings do not fit: they give 9223372036854775808 fields to a line, where a line holds 1 to 2147483647"},
        {"a negative field count", [](ClassDataFile& s) { s.DelimiterGuessedFieldUbound = -5; },
         "its settings do not fit: they give -4 fields to a line, where a line holds 1 to 2147483647"},
        {"fixed width: a start of 0",
         [](ClassDataFile& s) {
             s.IsFixedWidth = true;
             s.IsFixedDefineFieldsStarts = {1, 0};
             s.IsFixedDefineFieldsLengths = {3, 4};
         },
         "its fixed-width settings do not fit: field 2 starts at 0 and is 4 long, where starts and lengths lie between 1 "
         "and 2147483647"},
        {"fixed width: the largest length a number can hold",
         [](ClassDataFile& s) {
             s.IsFixedWidth = true;
             s.IsFixedDefineFieldsStarts = {1, 4};
             s.IsFixedDefineFieldsLengths = {3, std::numeric_limits<qint64>::max()};
         },
         "its fixed-width settings do not fit: field 2 starts at 4 and is 9223372036854775807 long, where starts and "
         "lengths lie between 1 and 2147483647"},
    };
    loadOldSales();
    for (const auto& c : cases) {
        host.messages.clear();
        ClassDataFile settings = salesSettings();
        c.edit(settings);
        const QString data = remembered("disagree/sales.csv", "id,name\n7,Dee\n8,Eve\n", settings);
        DataFilesFromDrop(session, {data});
        EXPECT_EQ(host.messages, QStringList{notLoaded(data, c.reason)}) << c.what;
        expectOldSalesKept();
    }
}

// A number in a settings file past what any integer holds is refused as it is written there, not
// as the clamped number the program could count with.
TEST_F(ReplaceTableTest, ANumberPastTheIntegerRangeInASettingsFileIsQuotedAsTheFileHoldsIt) {
    const struct {
        const char* what;
        QByteArray line;
        QString reason;
    } cases[] = {
        {"a field count", "DelimiterGuessedFieldUbound==99999999999999999999\r\n",
         "its settings do not fit: its settings file gives DelimiterGuessedFieldUbound as 99999999999999999999, far "
         "more than any line holds"},
        {"a negative field count", "DelimiterGuessedFieldUbound==-99999999999999999999\r\n",
         "its settings do not fit: its settings file gives DelimiterGuessedFieldUbound as -99999999999999999999, far "
         "more than any line holds"},
        {"a field start", "IsFixedWidth==True\r\nIsFixedDefineFieldsStarts==1,123456789012345678901234\r\n",
         "its settings do not fit: its settings file gives IsFixedDefineFieldsStarts as 123456789012345678901234, far "
         "more than any line holds"},
        {"a length", "IsFixedWidth==True\r\nIsFixedDefineFieldsLengths==3, 99999999999999999999.5\r\n",
         "its settings do not fit: its settings file gives IsFixedDefineFieldsLengths as 99999999999999999999.5, far "
         "more than any line holds"},
        // The largest number an integer holds is read as written, and refused for what it says.
        {"the largest field count an integer holds", "DelimiterGuessedFieldUbound==9223372036854775807\r\n",
         "its settings do not fit: they give 9223372036854775808 fields to a line, where a line holds 1 to 2147483647"},
        {"the largest field start an integer holds",
         "IsFixedWidth==True\r\nIsFixedDefineFieldsStarts==1,9223372036854775807\r\nIsFixedDefineFieldsLengths==3,4\r\n",
         "its fixed-width settings do not fit: field 2 starts at 9223372036854775807 and is 4 long, where starts and "
         "lengths lie between 1 and 2147483647"},
        {"the largest length an integer holds",
         "IsFixedWidth==True\r\nIsFixedDefineFieldsStarts==1,4\r\nIsFixedDefineFieldsLengths==3,9223372036854775807\r\n",
         "its fixed-width settings do not fit: field 2 starts at 4 and is 9223372036854775807 long, where starts and "
         "lengths lie between 1 and 2147483647"},
        // One and two past it are past the range.
        {"a field count one past the range", "DelimiterGuessedFieldUbound==9223372036854775808\r\n",
         "its settings do not fit: its settings file gives DelimiterGuessedFieldUbound as 9223372036854775808, far "
         "more than any line holds"},
        {"a field count two past the range", "DelimiterGuessedFieldUbound==9223372036854775809\r\n",
         "its settings do not fit: its settings file gives DelimiterGuessedFieldUbound as 9223372036854775809, far "
         "more than any line holds"},
        {"a field start one past the range", "IsFixedWidth==True\r\nIsFixedDefineFieldsStarts==1,9223372036854775808\r\n",
         "its settings do not fit: its settings file gives IsFixedDefineFieldsStarts as 9223372036854775808, far "
         "more than any line holds"},
        {"a length two past the range", "IsFixedWidth==True\r\nIsFixedDefineFieldsLengths==3,9223372036854775809\r\n",
         "its settings do not fit: its settings file gives IsFixedDefineFieldsLengths as 9223372036854775809, far "
         "more than any line holds"},
    };
    loadOldSales();
    for (const auto& c : cases) {
        host.messages.clear();
        const QString data = remembered("huge/sales.csv", "id,name\n7,Dee\n8,Eve\n", salesSettings());
        QFile conf(SettingsFilePath(session.project, data));
        ASSERT_TRUE(conf.open(QIODevice::Append));
        ASSERT_EQ(conf.write(c.line), c.line.size());
        conf.close();
        DataFilesFromDrop(session, {data});
        EXPECT_EQ(host.messages, QStringList{notLoaded(data, c.reason)}) << c.what;
        expectOldSalesKept();
    }
}

// Every statement of a load names a table of the main database: TEMP tables of the table's name or
// of the name it is built under, and a user's table of that name, are left as they are.
TEST_F(ReplaceTableTest, TablesOfTheSameNameInTempOrInTheWayAreLeftAlone) {
    const struct {
        const char* what;
        const char* create;
        const char* table;
    } cases[] = {
        {"a TEMP table named as the table being replaced", "CREATE TEMP TABLE sales (mine varchar)", "temp.sales"},
        {"a TEMP table named as the table being built", "CREATE TEMP TABLE ostrel_loading_1 (mine varchar)",
         "temp.ostrel_loading_1"},
        {"a table of the user's named as the table being built", "CREATE TABLE ostrel_loading_1 (mine varchar)",
         "main.ostrel_loading_1"},
        {"a table of the user's named as the table being built, in capitals",
         "CREATE TABLE OSTREL_LOADING_1 (mine varchar)", "main.OSTREL_LOADING_1"},
    };
    loadOldSales();
    for (const auto& c : cases) {
        host.messages.clear();
        SQLiteDatabase& db = *session.MyDataBase;
        ASSERT_TRUE(db.execute(c.create).ok()) << c.what;
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO %1 VALUES ('my row')").arg(c.table)).ok()) << c.what;
        DataFilesFromDrop(session, {writeFile("new/sales.csv", "id,name\n7,Dee\n8,Eve\n")});
        EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: sales"}) << c.what;
        EXPECT_EQ(rows("SELECT id, name FROM main.sales ORDER BY rowid"), (QStringList{"7|Dee", "8|Eve"})) << c.what;
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM %1").arg(c.table)), QStringList{"my row"}) << c.what;
        EXPECT_EQ(rows("SELECT count(*) FROM main.sqlite_master WHERE name LIKE 'ostrel_loading%'"),
                  QStringList{QString(c.table).startsWith("main.") ? "1" : "0"})
            << c.what;
        ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE %1").arg(c.table)).ok());
    }
}

// A new table is made, filled and listed in the main database though a TEMP table has its name.
TEST_F(ReplaceTableTest, ANewTableBesideATempTableOfItsNameGoesIntoTheMainDatabase) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("CREATE TEMP TABLE fresh (mine varchar)").ok());
    ASSERT_TRUE(db.execute("INSERT INTO temp.fresh VALUES ('my row')").ok());
    DataFilesFromDrop(session, {writeFile("new/fresh.csv", "id,name\n7,Dee\n8,Eve\n")});
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(rows("SELECT id, name FROM main.fresh ORDER BY rowid"), (QStringList{"7|Dee", "8|Eve"}));
    EXPECT_EQ(rows("SELECT * FROM temp.fresh"), QStringList{"my row"});
    EXPECT_EQ(db.columnNames("fresh"), (QStringList{"id", "name"}));
}

// The working connection refuses the load's insert for the database as a whole (an authorizer
// denies it) while the transaction stays open: no refused row, the load is undone.
TEST_F(ReplaceTableTest, AnInsertRefusedForTheWholeDatabaseUndoesTheLoad) {
    loadOldSales();
    // The create's own check of its insert is let through; the insert that writes the rows is not.
    int inserts = 0;
    sqlite3_set_authorizer(
        session.MyDataBase->handle(),
        [](void* counter, int action, const char* table, const char*, const char*, const char*) {
            const bool building = table && std::string_view(table).starts_with("ostrel_loading");
            return action == SQLITE_INSERT && building && ++*static_cast<int*>(counter) > 1 ? SQLITE_DENY : SQLITE_OK;
        },
        &inserts);
    const QString data = writeFile("new/sales.csv", "id,name\n7,Dee\n8,Eve\n");
    DataFilesFromDrop(session, {data});
    sqlite3_set_authorizer(session.MyDataBase->handle(), nullptr, nullptr);
    ASSERT_GT(inserts, 1);
    EXPECT_EQ(host.messages, (QStringList{"Replacing existing Table: sales",
                                          notLoaded(data, "SQLite could not write the rows (not authorized)")}));
    expectOldSalesKept();
}

// A row whose refusal makes SQLite end the transaction itself (a trigger's RAISE(ROLLBACK)) takes
// the rows before it along: the message says the load was undone, not that rows stay pending.
TEST_F(ReplaceTableTest, ARefusedRowThatEndsTheTransactionUndoesTheLoadAndSaysSo) {
    const QString first = writeFile("batch/sales.csv", "id,name\n7,Dee\n");
    const QString second = writeFile("batch/sales-2.csv", "id,name\n8,Eve\n9,Fay\n10,Gus\n");
    host.batchQuestion = [] { return std::optional<bool>(true); };
    // Once the batch's first file has made the table, a trigger refuses the id 9 by a rollback.
    bool armed = false;
    host.onUpdateSQLinfo = [&] {
        if (armed) return;
        armed = true;
        ASSERT_TRUE(session.MyDataBase
                        ->execute("CREATE TRIGGER no_nine BEFORE INSERT ON sales WHEN NEW.id = '9' "
                                  "BEGIN SELECT RAISE(ROLLBACK, 'id 9 is taken'); END")
                        .ok());
    };
    DataFilesFromDrop(session, {first, second});
    EXPECT_EQ(host.messages, QStringList{native(second) + " was not processed: SQLite refused a row and undid the whole "
                                                          "load (id 9 is taken)"});
    EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), QStringList{"7|Dee"});
    EXPECT_FALSE(session.MyDataBase->inTransaction());
}

// The table a file replaces is found as SQLite compares names: ASCII letters in either case alike,
// every other letter as it is, and the whole name.
TEST_F(ReplaceTableTest, TheTableToReplaceIsFoundAsSQLiteComparesNames) {
    const struct {
        const char* existing;
        const char* chosen;
        bool replaced;
    } cases[] = {
        {"zones", "ZONES", true},   {"AbYz", "aByZ", true}, {"Été", "été", false},
        {"sal", "sales", false},    {"sales", "sal", false}, {"ßtraße", "ßTRAßE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + " / " + c.chosen);
        SQLiteDatabase& db = *session.MyDataBase;
        const QString existing = QString::fromUtf8(c.existing);
        const QString chosen = QString::fromUtf8(c.chosen);
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE %1 (id varchar)").arg(SQLiteDatabase::quoteName(existing))).ok());
        host.messages.clear();
        ClassDataFile settings = salesSettings(SQLiteDatabase::quoteName(chosen));
        DataFilesFromDrop(session, {remembered("case/data.csv", "id,name\n7,Dee\n", settings)});
        if (c.replaced) {
            EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: " + existing});
            EXPECT_EQ(db.tableNames(), QStringList{chosen});
        } else {
            EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
            EXPECT_EQ(db.tableNames(), (QStringList{existing, chosen}));
        }
        for (const QString& table : db.tableNames()) ASSERT_TRUE(db.execute("DROP TABLE " + SQLiteDatabase::quoteName(table)).ok());
    }
}

// Once the new table is kept, a later step that fails does not say the old one was kept.
TEST_F(ReplaceTableTest, AFailureAfterTheSwapIsKeptDoesNotSayTheOldTableWasKept) {
    loadOldSales();
    host.onUpdateSQLinfo = [] { throw std::runtime_error("the overview could not be read"); };
    const QString data = writeFile("new/sales.csv", "id,name\n7,Dee\n");
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.messages, (QStringList{"Replacing existing Table: sales", native(data) + " was not processed"}));
    EXPECT_EQ(rows("SELECT id, name FROM sales"), QStringList{"7|Dee"});
}

TEST_F(ReplaceTableTest, TheMemoryOfAReplacedTableIsGivenBack) {
    const auto pages = [&] { return rows("PRAGMA page_count").value(0).toLongLong(); };
    const qint64 empty = pages();
    DataFilesFromDrop(session, {bigSales(50000)});
    const qint64 full = pages();
    ASSERT_GT(full, empty + 50);
    // Replaced by a small table: the big one's pages do not stay with the database.
    DataFilesFromDrop(session, {writeFile("small/sales.csv", "id,name\n1,Ann\n")});
    EXPECT_EQ(rows("SELECT count(*) FROM sales"), QStringList{"1"});
    EXPECT_EQ(rows("PRAGMA freelist_count"), QStringList{"0"});
    EXPECT_LE(pages(), empty + 3);
}

TEST_F(ReplaceTableTest, AReloadWhoseFileChangesWhileItIsReadKeepsTheOldTable) {
    loadOldSales();
    const QString growing = bigSales(200000);
    int changes = 0;
    std::atomic<bool> changed{false};
    host.onYield = [&] {
        if (changes > 0 || host.messages.isEmpty()) return;  // once the load has begun
        ++changes;
        QFile f(growing);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("999999999,late\n");
        f.close();
        changed = true;
    };
    // The rows wait at the first one until the file has changed (the window yields meanwhile):
    // their reading, which runs a few batches ahead of them at most, is then still far from the
    // file's end, where it looks at the file again.
    sqlite3_update_hook(
        session.MyDataBase->handle(),
        [](void* changed, int, const char*, const char*, sqlite3_int64) {
            const QDeadlineTimer limit(120000);  // only ends a hung test
            while (!static_cast<std::atomic<bool>*>(changed)->load() && !limit.hasExpired()) QThread::msleep(1);
        },
        &changed);
    DataFilesFromDrop(session, {growing});
    sqlite3_update_hook(session.MyDataBase->handle(), nullptr, nullptr);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.messages, (QStringList{"Replacing existing Table: sales",
                                          native(growing) + " changed while it was being read and was not loaded; "
                                                            "the table sales was kept as it was."}));
    expectOldSalesKept();
}

TEST_F(ReplaceTableTest, AReloadWhoseCreateSqliteRefusesKeepsTheOldTable) {
    loadOldSales();
    // The working database takes no table of three columns.
    sqlite3_limit(session.MyDataBase->handle(), SQLITE_LIMIT_COLUMN, 2);
    const QString wider = writeFile("new/sales.csv", "id,name,city\n7,Dee,Oslo\n");
    DataFilesFromDrop(session, {wider});
    ASSERT_EQ(host.messages.size(), 2) << host.messages.join("|").toStdString();
    EXPECT_EQ(host.messages[0], "Replacing existing Table: sales");
    EXPECT_EQ(host.messages[1], native(wider) + " was not processed: SQLite did not make the table (too many columns "
                                                "on sales). The file was not loaded; the table sales was kept as it was.");
    expectOldSalesKept();
}

TEST_F(ReplaceTableTest, ABatchWhoseFirstFileCannotBeLoadedKeepsTheOldTableAndAddsNothing) {
    loadOldSales();
    sqlite3_limit(session.MyDataBase->handle(), SQLITE_LIMIT_COLUMN, 2);
    const QString first = writeFile("new/sales.csv", "id,name,city\n7,Dee,Oslo\n");
    const QString second = writeFile("new/sales-2.csv", "id,name,city\n9,Fay,Lima\n");
    host.batchQuestion = [] { return std::optional<bool>(true); };
    DataFilesFromDrop(session, {first, second});
    ASSERT_EQ(host.messages.size(), 3) << host.messages.join("|").toStdString();
    EXPECT_TRUE(host.messages[1].startsWith(native(first) + " was not processed: SQLite did not make the table"));
    EXPECT_EQ(host.messages[2], native(second) + " was not processed: the batch's first file was not loaded");
    expectOldSalesKept();
}

// Settings read from a settings file that cannot make one table: a name of another database (whose
// table of that name is left alone), no name, a column SQLite does not take, a replace of "sales"
// (which says the table was kept). Nothing is made, in the main database or in TEMP.
TEST_F(ReplaceTableTest, SettingsThatCannotMakeOneTableAreRefusedBeforeAnythingChanges) {
    loadOldSales();
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE victim (id varchar, name varchar)").ok());
    const struct {
        const char* table;
        QStringList columns;
        QString reason;
    } cases[] = {
        {"main.victim", {"id", "name"},
         "the table name \"main.victim\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it"},
        {"temp.loaded", {"id", "name"},
         "the table name \"temp.loaded\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it"},
        // Nothing can be given a name here: the settings file is what gives none.
        {"", {"id", "name"},
         "its settings file " + native(root + "/Data Sources/sales.csv.conf") +
             " gives no table name (it may be empty or cut short)"},
        {"sales", {"id", "select"},
         "the column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out"},
        {"sales", {"id", "ID"},
         "the table cannot be made with these columns (duplicate column name: ID): please rename or leave out the "
         "columns it names"},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        ClassDataFile settings;
        settings.DelimiterGuessed = ",";
        settings.DelimiterGuessedFieldUbound = 1;
        settings.HasHeadersAtLineZero = true;
        settings.HeadersCured = c.columns;
        settings.HeadersGuessed = QStringList{"id", "name"};
        settings.HeadersInclude = {true, true};
        settings.TableNameChosen = c.table;
        const QString data = writeFile("conf/sales.csv", "id,name\n7,Dee\n");
        SavedSettingsWriteDataConfFile(session.project, data, settings);
        DataFilesFromDrop(session, {data});
        EXPECT_TRUE(host.importWindowsShown.empty()) << c.table;
        // A load that was to replace "sales", or whose settings file names no table (the table
        // named after sales.csv is then the one it would have replaced), says that table was kept.
        const QString kept = QString(c.table) == "sales" || QString(c.table).isEmpty()
                                 ? ". The file was not loaded; the table sales was kept as it was."
                                 : "";
        EXPECT_EQ(host.messages, QStringList{native(data) + " was not processed: " + c.reason + kept}) << c.table;
        EXPECT_EQ(rows("SELECT count(*) FROM victim"), QStringList{"0"}) << c.table;
        EXPECT_EQ(rows("SELECT count(*) FROM temp.sqlite_master"), QStringList{"0"}) << c.table;
        EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"1|Ann", "2|Bob", "3|Cy"}))
            << c.table;
    }
}

// The counts are told in words that fit them: one field start or length, or several.
TEST_F(ReplaceTableTest, FixedWidthSettingsWithMoreStartsThanLengthsAreRefusedWhateverTheHeadHolds) {
    const struct {
        QList<qint64> starts;
        QList<qint64> lengths;
        QString reason;
    } cases[] = {
        {{1, 4}, {3}, "its fixed-width settings give 2 field starts but only 1 length"},
        {{1}, {}, "its fixed-width settings give 1 field start but only 0 lengths"},
        {{1, 4, 9}, {3, 5}, "its fixed-width settings give 3 field starts but only 2 lengths"},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        ClassDataFile settings;
        settings.IsFixedWidth = true;
        settings.HasHeadersAtLineZero = true;
        settings.IsFixedDefineFieldsStarts = c.starts;
        settings.IsFixedDefineFieldsLengths = c.lengths;
        for (qsizetype i = 0; i < c.starts.size(); ++i) {
            settings.HeadersCured << QStringLiteral("c%1").arg(i + 1);
            settings.HeadersInclude << true;
        }
        settings.TableNameChosen = "edge";
        // The head holds the header line only: no line to cut yet, but lines may follow it.
        const QString data = writeFile("fixed/edge.txt", "ID NAME\n");
        SavedSettingsWriteDataConfFile(session.project, data, settings);
        DataFilesFromDrop(session, {data});
        EXPECT_EQ(host.messages, QStringList{native(data) + " was not processed: " + c.reason});
        EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
    }
}

TEST_F(ReplaceTableTest, ASettingsFileThatCannotBeWrittenIsSaidSoAndTheRowsStay) {
    TestProjects::open(session, root + "/p1");
    const QString data = writeFile("in/sales.csv", "id,name\n1,Ann\n2,Bob\n");
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        r.SaveRequested = true;
        return false;
    };
    {
        // The disk is full by the time the settings file is written: the rows are in already (the
        // working database is in memory).
        const FileSizeLimit full(8);
        DataFilesFromDrop(session, {data});
    }
    ASSERT_EQ(host.messages.size(), 1) << host.messages.join("|").toStdString();
    EXPECT_TRUE(host.messages[0].startsWith(native(data) + " was loaded into table sales, but its settings file could "
                                                           "not be written: "))
        << host.messages[0].toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM sales"), QStringList{"2"});
    EXPECT_FALSE(session.MyDataBase->inTransaction());
}

// The reason a replace of sales is refused with while foreign keys are on and the tables named
// refer to sales.
QString referredToReason(const QString& referring, bool several = false) {
    return QStringLiteral("the ") + (several ? "tables " : "table ") + referring + (several ? " refer" : " refers") +
           " to sales by a foreign key and foreign keys are on, so replacing sales would delete or change the rows "
           "that refer to it, or be refused: drop or change " +
           (several ? "the references" : "the reference") +
           ", or turn foreign keys off with PRAGMA foreign_keys=OFF in the query editor, then load the file again";
}

// While foreign keys are on, dropping the old table deletes its rows first, which reaches into
// the tables that refer to it (their rows deleted or emptied, or the drop or the commit refused):
// a replace of a table another table refers to is refused before anything changes. A table that
// refers only to itself, foreign keys off and a load into a new table go on.
TEST_F(ReplaceTableTest, AReplaceOfATableOtherTablesReferToWhileForeignKeysAreOnIsRefused) {
    const QString orders = "CREATE TABLE orders (oid, sid REFERENCES sales(id) %1)";
    const QStringList twoOrders{"INSERT INTO orders VALUES (10, '1')", "INSERT INTO orders VALUES (11, '2')"};
    const struct {
        const char* what;
        bool foreignKeys;
        QStringList statements;  // after sales with its unique index on id is made
        const char* file;        // the file dropped
        QString refusal;         // empty: the load goes on
    } cases[] = {
        {"on delete cascade", true, QStringList{orders.arg("ON DELETE CASCADE")} + twoOrders, "sales.csv",
         referredToReason("orders")},
        {"deferred", true, QStringList{orders.arg("DEFERRABLE INITIALLY DEFERRED")} + twoOrders, "sales.csv",
         referredToReason("orders")},
        {"no action", true, QStringList{orders.arg("")} + twoOrders, "sales.csv", referredToReason("orders")},
        {"on delete set null", true, QStringList{orders.arg("ON DELETE SET NULL")} + twoOrders, "sales.csv",
         referredToReason("orders")},
        {"the reference in capitals, no row yet", true,
         {"CREATE TABLE Orders (oid, sid REFERENCES SALES(id) ON DELETE CASCADE)"}, "sales.csv",
         referredToReason("Orders")},
        {"two tables, one of them also referring to itself", true,
         QStringList{orders.arg("ON DELETE CASCADE"),
                     "CREATE TABLE returns (rid PRIMARY KEY, sid REFERENCES sales(id), prior REFERENCES returns(rid))",
                     "INSERT INTO returns VALUES (20, '3', NULL)"} +
             twoOrders,
         "sales.csv", referredToReason("orders and returns", true)},
        {"a table referring only to itself", true,
         {"ALTER TABLE sales ADD COLUMN boss REFERENCES sales(id)", "UPDATE sales SET boss = '1' WHERE id = '2'"},
         "sales.csv", {}},
        {"foreign keys off", false, QStringList{orders.arg("ON DELETE CASCADE")} + twoOrders, "sales.csv", {}},
        {"a load into a new table", true, QStringList{orders.arg("ON DELETE CASCADE")} + twoOrders, "fresh.csv", {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleLoadData::CreateDbObject(session);
        ASSERT_TRUE(session.MyDataBase->connect());
        loadOldSales();
        ASSERT_TRUE(run({"CREATE UNIQUE INDEX sales_id ON sales(id)",
                         QStringLiteral("PRAGMA foreign_keys=%1").arg(c.foreignKeys ? "ON" : "OFF")}));
        ASSERT_TRUE(run(c.statements));
        // The rows of the tables that may refer to sales.
        const auto referring = [&] {
            QStringList held;
            for (const QString& table : {QStringLiteral("orders"), QStringLiteral("returns")})
                if (session.MyDataBase->tableNames().contains(table, Qt::CaseInsensitive))
                    held << table + ": " + rows("SELECT * FROM " + table + " ORDER BY rowid").join(", ");
            return held;
        };
        const QStringList before = referring();
        const QString data = writeFile(QStringLiteral("fk%1/").arg(n++) + c.file, "id,name\n7,Dee\n8,Eve\n");
        DataFilesFromDrop(session, {data});
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(host.messages, QStringList{notLoaded(data, c.refusal)});
            EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"1|Ann", "2|Bob", "3|Cy"}));
            EXPECT_EQ(salesIndexes(), QStringList{"sales_id"});
            EXPECT_EQ(rows("SELECT count(*) FROM main.sqlite_master WHERE name LIKE 'ostrel%'"), QStringList{"0"});
        } else if (QString(c.file) == "sales.csv") {
            EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: sales"});
            EXPECT_EQ(rows("SELECT * FROM sales ORDER BY rowid"), (QStringList{"7|Dee", "8|Eve"}));
        } else {
            EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
            EXPECT_EQ(rows("SELECT * FROM fresh ORDER BY rowid"), (QStringList{"7|Dee", "8|Eve"}));
            EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"1|Ann", "2|Bob", "3|Cy"}));
        }
        // The rows that refer to sales are exactly as they were.
        EXPECT_EQ(referring(), before);
        EXPECT_FALSE(session.MyDataBase->inTransaction());
        EXPECT_EQ(rows("PRAGMA foreign_keys"), QStringList{c.foreignKeys ? "1" : "0"});
    }
}

// Every road that replaces a table checks the working database first: a remembered file with its
// settings file, and the first file of a batch (whose later files then are not loaded either).
TEST_F(ReplaceTableTest, EveryRoadThatReplacesATableIsRefusedWhileAnotherTableRefersToIt) {
    loadOldSales();
    ASSERT_TRUE(run({"CREATE UNIQUE INDEX sales_id ON sales(id)", "PRAGMA foreign_keys=ON",
                     "CREATE TABLE orders (oid, sid REFERENCES sales(id) ON DELETE CASCADE)",
                     "INSERT INTO orders VALUES (10, '1')", "INSERT INTO orders VALUES (11, '2')"}));
    const auto expectAllKept = [&] {
        EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"1|Ann", "2|Bob", "3|Cy"}));
        EXPECT_EQ(salesIndexes(), QStringList{"sales_id"});
        EXPECT_EQ(rows("SELECT oid, sid FROM orders ORDER BY oid"), (QStringList{"10|1", "11|2"}));
        EXPECT_EQ(session.MyDataBase->tableNames(), (QStringList{"sales", "orders"}));
    };

    const QString conf = remembered("conf/sales.csv", "id,name\n7,Dee\n", salesSettings());
    DataFilesFromDrop(session, {conf});
    EXPECT_TRUE(host.importWindowsShown.empty());
    EXPECT_EQ(host.messages, QStringList{notLoaded(conf, referredToReason("orders"))});
    expectAllKept();

    host.messages.clear();
    const QString first = writeFile("batch/sales.csv", "id,name\n7,Dee\n");
    const QString second = writeFile("batch/sales-2.csv", "id,name\n8,Eve\n");
    host.batchQuestion = [] { return std::optional<bool>(true); };
    DataFilesFromDrop(session, {first, second});
    EXPECT_EQ(host.messages,
              (QStringList{notLoaded(first, referredToReason("orders")),
                           native(second) + " was not processed: the batch's first file was not loaded"}));
    expectAllKept();
}

// Without a journal SQLite cannot roll back: a replace that then failed (here its commit, turned
// down by the connection's commit hook) would leave the new rows in and the user's index gone while
// saying the table was kept. Such a replace is refused before anything changes, in memory and in
// a working file, each with the mode that turns its journal back on; a new table is still made.
TEST_F(ReplaceTableTest, AReplaceWithoutAJournalIsRefusedBeforeAnythingChanges) {
    const struct {
        const char* what;
        const char* file;  // the working database file; none: in memory
        QString reason;
    } cases[] = {
        {"in memory", nullptr,
         "the working database keeps no journal (journal_mode is OFF), so a replace that failed could not be undone: "
         "turn the journal back on with PRAGMA journal_mode=MEMORY in the query editor, then load the file again"},
        {"a working file", "work.sqlite",
         "the working database keeps no journal (journal_mode is OFF), so a replace that failed could not be undone: "
         "turn the journal back on with PRAGMA journal_mode=DELETE in the query editor, then load the file again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file) workingDatabaseFile(c.file);
        loadOldSales();
        ASSERT_TRUE(run({"CREATE UNIQUE INDEX sales_id ON sales(id)"}));
        ASSERT_EQ(rows("PRAGMA main.journal_mode=OFF"), QStringList{"off"});
        SQLiteDatabase& db = *session.MyDataBase;
        sqlite3_commit_hook(db.handle(), [](void*) { return 1; }, nullptr);
        const QString data = writeFile(QStringLiteral("nojournal/%1/sales.csv").arg(c.file ? "file" : "memory"),
                                       "id,name\n7,Dee\n8,Eve\n");
        DataFilesFromDrop(session, {data});
        sqlite3_commit_hook(db.handle(), nullptr, nullptr);
        EXPECT_EQ(host.messages, QStringList{notLoaded(data, c.reason)});
        expectOldSalesKept();
        EXPECT_EQ(salesIndexes(), QStringList{"sales_id"});
        EXPECT_EQ(rows("PRAGMA main.journal_mode"), QStringList{"off"});

        // A load into a new table replaces nothing: it goes on.
        host.messages.clear();
        DataFilesFromDrop(session, {writeFile("nojournal/fresh.csv", "id,name\n7,Dee\n")});
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
        EXPECT_EQ(rows("SELECT id, name FROM fresh"), QStringList{"7|Dee"});
    }
}

// A replace turns SQLite's former rename rule on for its rename only: afterwards the rule is as
// the user had it, on or off.
TEST_F(ReplaceTableTest, AReplaceLeavesTheFormerRenameRuleAsTheUserHadIt) {
    loadOldSales();
    for (const char* setting : {"1", "0", "1"}) {
        SCOPED_TRACE(setting);
        host.messages.clear();
        ASSERT_TRUE(run({QStringLiteral("PRAGMA legacy_alter_table=%1").arg(setting)}));
        DataFilesFromDrop(session, {writeFile("rule/sales.csv", "id,name\n7,Dee\n")});
        EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: sales"});
        EXPECT_EQ(rows("SELECT id, name FROM sales"), QStringList{"7|Dee"});
        EXPECT_EQ(rows("PRAGMA legacy_alter_table"), QStringList{setting});
    }
}

// Another connection holds the working database file locked: the list of tables cannot be read,
// so whether the file replaces a table is not known. The load is refused with SQLite's reason and
// makes nothing; once the lock is let go, the table is as it was.
TEST_F(ReplaceTableTest, AListOfTablesThatCannotBeReadRefusesTheLoad) {
    workingDatabaseFile("locked.sqlite");
    loadOldSales();
    ASSERT_TRUE(run({"CREATE UNIQUE INDEX sales_id ON sales(id)"}));
    SQLiteDatabase other;
    other.setDatabaseFile(tmp.filePath("locked.sqlite"));
    ASSERT_TRUE(other.connect());
    ASSERT_TRUE(other.execute("BEGIN EXCLUSIVE").ok()) << other.errorMessage().toStdString();
    const QString data = writeFile("locked/sales.csv", "id,name\n7,Dee\n8,Eve\n");
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.messages,
              QStringList{notLoaded(data, "SQLite could not read the list of tables (database is locked)")});
    ASSERT_TRUE(other.execute("ROLLBACK").ok());
    expectOldSalesKept();
    EXPECT_EQ(salesIndexes(), QStringList{"sales_id"});
    // The file loads once the lock is gone.
    host.messages.clear();
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: sales"});
    EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"7|Dee", "8|Eve"}));
}

// While the list of tables cannot be read, only a table the working database had is said to be
// kept: a load into a new table says the file was not loaded with SQLite's reason and nothing
// more. The empty-file road, which looks for the table to replace on its own, says the same.
TEST_F(ReplaceTableTest, AListOfTablesThatCannotBeReadSaysOnlyATableThatIsThereWasKept) {
    workingDatabaseFile("locked.sqlite");
    loadOldSales();
    const QString locked = "SQLite could not read the list of tables (database is locked)";
    const QString kept = ". The file was not loaded; the table sales was kept as it was.";
    const QString fresh = writeFile("locked/fresh.csv", "id,name\n7,Dee\n");
    const QString rememberedNew = remembered("locked/fresh2.csv", "id,name\n7,Dee\n", salesSettings("fresh2"));
    const QString emptyForSales = remembered("locked/emptied.csv", "", salesSettings("sales"));
    const QString emptyForNew = remembered("locked/nothing.csv", "", salesSettings("nothing"));
    SQLiteDatabase other;
    other.setDatabaseFile(tmp.filePath("locked.sqlite"));
    ASSERT_TRUE(other.connect());
    ASSERT_TRUE(other.execute("BEGIN EXCLUSIVE").ok()) << other.errorMessage().toStdString();
    const struct {
        const char* what;
        QString data;
        QString message;
    } cases[] = {
        {"a new table, through the import window", fresh, native(fresh) + " was not processed: " + locked},
        {"a new table, from its settings file", rememberedNew, native(rememberedNew) + " was not processed: " + locked},
        {"an empty file whose settings name sales", emptyForSales, native(emptyForSales) + " was not processed: " + locked + kept},
        {"an empty file whose settings name a new table", emptyForNew, native(emptyForNew) + " was not processed: " + locked},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        DataFilesFromDrop(session, {c.data});
        EXPECT_EQ(host.messages, QStringList{c.message}) << c.what;
    }
    ASSERT_TRUE(other.execute("ROLLBACK").ok());
    expectOldSalesKept();
}

}  // namespace

namespace {

// SQLite's own count of the memory it holds, turned on before SQLite starts (the program turns it
// off, which SQLite refuses once it runs). Each test runs in a process of its own.
class ReplaceMemoryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
        ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1), SQLITE_OK);
        ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
        startedWithProjectsRoot();
        ASSERT_TRUE(session.MyDataBase->connect());
    }

    qint64 tableBytes(const QString& table) {
        auto rs = session.MyDataBase->select(
            QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name = '%1'").arg(table));
        return rs && rs->recordCount() == 1 ? rs->value(0, 0).toLongLong() : -1;
    }
};

// While a table is replaced, the working database holds the old and the new table and not a
// third copy of the old one (as a journal of its overwritten pages would be).
TEST_F(ReplaceMemoryTest, AReplaceHoldsTheOldAndTheNewTableAndNoMore) {
    // Larger than one step of the release of free pages that follows the replace (16 MiB), whose
    // own journal is bounded by that step.
    QByteArray bytes("id,name,city,note\n");
    for (int i = 0; i < 500000; ++i)
        bytes += QByteArray::number(i) + ",name" + QByteArray::number(i) + ",a city of some length,a note of some "
                                                                            "length too\n";
    const QString data = writeFile("mem/sales.csv", bytes);
    ModuleFileProcess::DataFilesFromDrop(session, {data});
    const qint64 table = tableBytes("sales");
    ASSERT_GT(table, 32 << 20);
    sqlite3_int64 before = 0;
    sqlite3_int64 peak = 0;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &before, &peak, 1), SQLITE_OK);
    ModuleFileProcess::DataFilesFromDrop(session, {data});
    sqlite3_int64 now = 0;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0), SQLITE_OK);
    ASSERT_EQ(host.messages, QStringList{"Replacing existing Table: sales"});
    // The new table, as large as the old one, one step of the release (16 MiB of moved pages) and
    // a little besides (statements, the schema, the map of the pages) is what the replace may add
    // at its peak.
    EXPECT_LT(peak - before, table + (16 << 20) + table / 10)
        << "peak added " << (peak - before) << " for a table of " << table;
    // The old table's memory is given back afterwards.
    EXPECT_LT(now - before, table / 10) << "kept " << (now - before);
}

}  // namespace
