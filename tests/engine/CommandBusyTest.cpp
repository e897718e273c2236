// The loading road's two doors are shut while a command other than a load runs (Save Database
// waiting for a lock, Load Database, Close Project, the overview's reads): nothing is read or
// asked, and the working database is not touched; once the command has ended they open again.

#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "support/EngineTest.h"

namespace {

using namespace ModuleFileProcess;

class CommandBusyTest : public EngineTest {};

TEST_F(CommandBusyTest, NeitherDoorLoadsWhileACommandRunsAndBothDoAfterIt) {
    const QString root = startedWithProjectsRoot();
    openProjectFolder(root + "/p");
    const QString csv = writeFile("in/sales.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n");
    host.openFilesAnswer = {csv};
    {
        const CommandWhileAlive command(session);
        EXPECT_TRUE(session.busy());
        EXPECT_FALSE(session.busyLoading());  // the command's own steps still run
        DataFilesFromDrop(session, {csv});
        DataFilesFromOpenDialog(session);
        EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(" | ").toStdString();
        EXPECT_TRUE(host.importWindowsShown.empty());
        EXPECT_TRUE(session.batch.DataFilesToProcess.isEmpty());
        EXPECT_FALSE(session.MyDataBase->isConnected());
    }
    EXPECT_FALSE(session.busy());
    DataFilesFromDrop(session, {csv});
    DataFilesFromOpenDialog(session);
    EXPECT_EQ(host.importWindowsShown.size(), 2u);
    ASSERT_EQ(host.activity.size(), 2u);
    EXPECT_EQ(host.activity[0].event, "Data Read");
}

}  // namespace
