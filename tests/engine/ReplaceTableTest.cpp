// A load that replaces a table, on the road a dropped file takes: the old table stays whole until
// the new one is made and every row is in; a load that fails says the file was not loaded and the
// old table was kept. Settings that cannot make a table are refused before anything changes, with
// the reason in plain words.

#include "engine/LoadQueue.h"
#include "engine/SettingsFile.h"
#include "engine/TableStatements.h"
#include "support/EngineTest.h"
#include "support/TestProjects.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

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

    QString root;
};

TEST_F(ReplaceTableTest, AReplacingLoadSwapsInTheNewTableUnderTheOldName) {
    loadOldSales();
    // A view on the table keeps working once the new table has its name.
    ASSERT_TRUE(session.MyDataBase->execute("CREATE VIEW named AS SELECT name FROM sales").ok());
    DataFilesFromDrop(session, {writeFile("new/sales.csv", "id,name,city\n7,Dee,Oslo\n8,Eve,Rome\n")});
    EXPECT_EQ(host.messages, QStringList{"Replacing existing Table: sales"});
    EXPECT_EQ(rows("SELECT * FROM sales ORDER BY rowid"), (QStringList{"7|Dee|Oslo", "8|Eve|Rome"}));
    EXPECT_EQ(rows("SELECT * FROM named"), (QStringList{"Dee", "Eve"}));
    EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{"sales"});
    EXPECT_FALSE(session.MyDataBase->inTransaction());
}

TEST_F(ReplaceTableTest, TheMemoryOfAReplacedOrDroppedTableIsGivenBack) {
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
    // A second big load, then Close Project's drop of every table.
    DataFilesFromDrop(session, {bigSales(50000)});
    ASSERT_GT(pages(), empty + 50);
    SqlTableDropAll(session);
    EXPECT_EQ(rows("PRAGMA freelist_count"), QStringList{"0"});
    EXPECT_LE(pages(), empty + 1);
}

TEST_F(ReplaceTableTest, AReloadWhoseFileChangesWhileItIsReadKeepsTheOldTable) {
    loadOldSales();
    const QString growing = bigSales(200000);
    int changes = 0;
    host.onYield = [&] {
        if (changes > 0 || host.messages.isEmpty()) return;  // once the load has begun
        ++changes;
        QFile f(growing);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("999999999,late\n");
    };
    session.yield.ifDue();
    QThread::msleep(60);
    DataFilesFromDrop(session, {growing});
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

TEST_F(ReplaceTableTest, SettingsThatCannotMakeOneTableAreRefusedBeforeAnythingChanges) {
    loadOldSales();
    ASSERT_TRUE(session.MyDataBase->execute("CREATE TABLE victim (id varchar, name varchar)").ok());
    const struct {
        const char* table;
        QStringList columns;
        QString reason;
    } cases[] = {
        {"main.victim", {"id", "name"},
         "The table name \"main.victim\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it."},
        {"temp.loaded", {"id", "name"},
         "The table name \"temp.loaded\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it."},
        {"\"x\".sales", {"id", "name"},
         "The table name \"\"x\".sales\" holds a \".\" outside quotes, which SQLite reads as the name of another "
         "database: please choose a name without it."},
        {"", {"id", "name"}, "The table has no name: please give it one."},
        {"sales", {"id", "select"},
         "The column name \"select\" cannot be used (near \"select\": syntax error): please rename the column or leave "
         "it out."},
        {"sales", {"id", "ID"},
         "The table cannot be made with these columns (duplicate column name: ID): please rename or leave out the "
         "columns it names."},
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
        // A load that was to replace "sales" says that table was kept.
        const QString kept = QString(c.table) == "sales" ? " The file was not loaded; the table sales was kept as it was." : "";
        EXPECT_EQ(host.messages, QStringList{native(data) + " was not processed: " + c.reason + kept}) << c.table;
        EXPECT_EQ(rows("SELECT count(*) FROM victim"), QStringList{"0"}) << c.table;
        EXPECT_EQ(rows("SELECT count(*) FROM temp.sqlite_master"), QStringList{"0"}) << c.table;
        EXPECT_EQ(rows("SELECT id, name FROM sales ORDER BY rowid"), (QStringList{"1|Ann", "2|Bob", "3|Cy"}))
            << c.table;
    }
}

TEST_F(ReplaceTableTest, TableNamesWithADotInsideQuotesAreOneName) {
    for (const QString name : {"\"q1.2024\"", "[q1.2024]", "'q1.2024'", "`q1.2024`", "\"a\"\".b\""})
        EXPECT_EQ(TableCreateProblem(name, {"id"}), QString()) << name.toStdString();
    EXPECT_EQ(TableCreateProblem("a", {}), "No column is included: please include at least one column.");
    QStringList wide;
    for (int i = 0; i < 2001; ++i) wide << QStringLiteral("c%1").arg(i);
    EXPECT_EQ(TableCreateProblem("a", wide),
              "The table would have 2001 columns; SQLite takes at most 2,000 in one table: please leave some out.");
    wide.removeLast();
    EXPECT_EQ(TableCreateProblem("a", wide), QString());
}

TEST_F(ReplaceTableTest, FixedWidthSettingsWithMoreStartsThanLengthsAreRefusedWhateverTheHeadHolds) {
    ClassDataFile settings;
    settings.IsFixedWidth = true;
    settings.HasHeadersAtLineZero = true;
    settings.IsFixedDefineFieldsStarts = {1, 4};
    settings.IsFixedDefineFieldsLengths = {3};
    settings.HeadersCured = {"id", "name"};
    settings.HeadersInclude = {true, true};
    settings.TableNameChosen = "edge";
    // The head holds the header line only: no line to cut yet, but lines may follow it.
    const QString data = writeFile("fixed/edge.txt", "ID NAME\n");
    SavedSettingsWriteDataConfFile(session.project, data, settings);
    DataFilesFromDrop(session, {data});
    EXPECT_EQ(host.messages, QStringList{native(data) + " was not processed: its fixed-width settings give 2 field "
                                                        "starts but only 1 lengths"});
    EXPECT_TRUE(session.MyDataBase->tableNames().isEmpty());
}

TEST_F(ReplaceTableTest, ASettingsFileThatCannotBeWrittenIsSaidSoAndTheRowsStay) {
    TestProjects::open(session, root + "/p1");
    const QString data = writeFile("in/sales.csv", "id,name\n1,Ann\n2,Bob\n");
    // Where the settings file should go stands a folder: writing it fails after the rows are in.
    ASSERT_TRUE(QDir().mkpath(session.project.ProjectFolderSelected + "/Data Sources/sales.csv.conf"));
    host.importWindow = [](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        r.SaveRequested = true;
        return false;
    };
    DataFilesFromDrop(session, {data});
    ASSERT_EQ(host.messages.size(), 1) << host.messages.join("|").toStdString();
    EXPECT_TRUE(host.messages[0].startsWith(native(data) + " was loaded into table sales, but its settings file could "
                                                           "not be written: "))
        << host.messages[0].toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM sales"), QStringList{"2"});
    EXPECT_FALSE(session.MyDataBase->inTransaction());
}

TEST_F(ReplaceTableTest, ShadowTablesOfAFullTextTableAreNotListedAndCloseProjectDropsAllQuietly) {
    SQLiteDatabase& db = *session.MyDataBase;
    ASSERT_TRUE(db.execute("CREATE VIRTUAL TABLE ft USING fts5(body)").ok());
    ASSERT_TRUE(db.execute("INSERT INTO ft (body) VALUES ('a quick fox')").ok());
    ASSERT_TRUE(db.execute("CREATE TABLE plain (a varchar)").ok());
    EXPECT_EQ(db.tableNames(), (QStringList{"ft", "plain"}));
    SqlTableDropAll(session);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("|").toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master"), QStringList{"0"});
}

}  // namespace
