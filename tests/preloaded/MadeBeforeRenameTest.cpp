// A file another program makes while a save is about to rename its copy onto a name where there
// was none. Run with tests/preload preloaded (CTest does that): a test's function runs just before
// each rename (tests/preload/BeforeRename.h), as that other program.
#include "engine/DatabaseFiles.h"

#include "support/EngineTest.h"
#include "support/QtPrinters.h"
#include "support/SaveRefusals.h"
#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"
#include "support/WorkingDatabase.h"

#include <dlfcn.h>
#include <functional>
#include <optional>

using namespace testsupport;

namespace {

// While it lives, `act` runs just before every rename, with the name renamed onto.
class BeforeRename {
public:
    using Call = void (*)(const char*, void*);
    explicit BeforeRename(std::function<void(const QString&)> act) : act_(std::move(act)) {
        set_ = reinterpret_cast<void (*)(Call, void*)>(dlsym(RTLD_DEFAULT, "ostrelBeforeRename"));
        if (set_) set_(&BeforeRename::call, this);
    }
    ~BeforeRename() {
        if (set_) set_(nullptr, nullptr);
    }
    BeforeRename(const BeforeRename&) = delete;
    BeforeRename& operator=(const BeforeRename&) = delete;
    bool active() const { return set_ != nullptr; }

private:
    static void call(const char* to, void* self) { static_cast<BeforeRename*>(self)->act_(QString::fromLocal8Bit(to)); }
    std::function<void(const QString&)> act_;
    void (*set_)(Call, void*) = nullptr;
};

class MadeBeforeRenameTest : public EngineTest {};

// The save found no file of that name; another program makes one before the rename (a SQLite
// program opening a new database makes the file at once). That file is never replaced unasked: it
// is taken like any file that was there. While that program holds it locked (filling it), the save
// is refused as the file being in use, and its rows land; once it has let go, the save replaces it.
TEST_F(MadeBeforeRenameTest, AFileMadeBeforeTheRenameIsTakenLikeAnyFile) {
    const QString project = openSalesProject();
    makeWorkingDatabase(session, {{"sales", {"id", "amount"}, {{"1", "9.50"}, {"2", "12"}}}});
    const QString target = QDir(project).filePath("T.sqlite");
    const QString at = QDir::toNativeSeparators(target);
    for (const bool holds : {true, false}) {
        SCOPED_TRACE(holds ? "the other program holds it locked" : "the other program has let go");
        for (const QString& name : QDir(project).entryList(QDir::Files)) QFile::remove(QDir(project).filePath(name));
        host.messages.clear();
        std::optional<SqlitePeer> other;
        bool made = false;
        {
            BeforeRename maker([&](const QString& to) {
                if (made || QFileInfo(to).fileName() != "T.sqlite") return;
                made = true;
                other.emplace(SqlitePeer::Kind::Plain, target);
                ASSERT_TRUE(other->ok("BEGIN IMMEDIATE"));
                ASSERT_TRUE(other->ok("CREATE TABLE theirs (v)"));
                ASSERT_TRUE(other->ok("INSERT INTO theirs VALUES ('theirs')"));
                if (!holds) {
                    ASSERT_TRUE(other->ok("COMMIT"));
                    other->quit();
                }
            });
            ASSERT_TRUE(maker.active()) << "run with tests/preload preloaded";
            const CommandOutcome outcome = DatabaseFiles::SaveDatabaseTo(session, target);
            ASSERT_TRUE(made);
            if (holds) {
                EXPECT_EQ(outcome, CommandOutcome::Failed);
                EXPECT_EQ(host.messages,
                          QStringList{"Database was not saved: " + at + SaveRefusals::kLocked});
            } else {
                EXPECT_EQ(outcome, CommandOutcome::Done);
                EXPECT_EQ(host.messages, QStringList{"Save completed"});
            }
        }
        if (holds) {
            EXPECT_TRUE(other->ok("COMMIT"));
            other->quit();
            EXPECT_EQ(tablesInFile(target), QStringList{"theirs"});
            EXPECT_EQ(rowsInFile(target, "theirs"), std::vector<QStringList>{{"theirs"}});
        } else {
            EXPECT_EQ(tablesInFile(target), QStringList{"sales"});
        }
        EXPECT_EQ(QDir(project).entryList(QDir::Files), QStringList{"T.sqlite"});
    }
}

}  // namespace
