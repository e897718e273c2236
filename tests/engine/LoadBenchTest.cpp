// The load benchmark's stand-in for the user interface takes the program's own road.

#include "bench/BenchSupport.h"
#include "support/EngineTest.h"

namespace {

using LoadBenchTest = EngineTest;

// The tables of the working database (none while it is not connected).
QStringList tableNames(Session& session) {
    return session.MyDataBase->isConnected() ? session.MyDataBase->tableNames() : QStringList();
}

TEST_F(LoadBenchTest, AFileWithoutAWindowEndsAsNotProcessedWithNoTable) {
    const struct {
        const char* what;
        QByteArray bytes;
        ImportWindowKind kind;
    } cases[] = {
        {"fixed width", "0001ab\n0002cd\n", ImportWindowKind::FixedWidth},
        {"no header line", "1,2\n30,4\n", ImportWindowKind::Custom},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = writeFile(QStringLiteral("data%1.txt").arg(n++), c.bytes);
        host.importWindowsShown.clear();
        const Bench::Loaded loaded = Bench::loadThroughEngine(session, host, file, tmp.path());
        ASSERT_EQ(host.importWindowsShown.size(), 1u) << c.what;
        EXPECT_EQ(host.importWindowsShown[0], c.kind) << c.what;
        EXPECT_TRUE(loaded.table.isEmpty()) << c.what;
        EXPECT_EQ(loaded.messages, QStringList{QDir::toNativeSeparators(file) + " was not processed"}) << c.what;
        EXPECT_TRUE(tableNames(session).isEmpty()) << c.what;
    }
}

TEST_F(LoadBenchTest, CountsTheSkippedLinesBesideTheRowsInserted) {
    // Past the lines the delimiter guess looks at, 1,500 lines of one field.
    QByteArray bytes("a,b\n");
    for (int i = 0; i < 200; ++i) bytes += "1,2\n";
    for (int i = 0; i < 1500; ++i) bytes += "1,2\nwrong\n";
    session.sqlLog.append("Skipped - Columns <>");  // an earlier file's entry is not counted
    session.sqlLog.append("x");
    const Bench::Loaded loaded = Bench::loadThroughEngine(session, host, writeFile("skips.csv", bytes), tmp.path());
    EXPECT_EQ(loaded.table, "skips");
    EXPECT_EQ(loaded.columns, 2);
    EXPECT_EQ(loaded.linesSkipped, 1500);
    auto rs = session.MyDataBase->select("SELECT count(*) FROM skips");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0, 0), "1700");
}

TEST_F(LoadBenchTest, DumpedCellsKeepTheirTabsAndLineBreaksApartFromTheBoundaries) {
    EXPECT_EQ(Bench::dumpCell("plain"), "plain");
    EXPECT_EQ(Bench::dumpCell("a\tb\nc\r\nd\\e"), "a\\tb\\nc\\r\\nd\\\\e");
    EXPECT_EQ(Bench::dumpCell("\\t"), "\\\\t");  // a backslash and t is not a Tab
}

}  // namespace
