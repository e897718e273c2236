// Save Database through the real main window and its file dialog: the file the save replaces is the
// one the dialog named when the user answered it. Another program, in a process of its own
// (support/SqlitePeer.h), puts its database at that name after the answer: while the "already
// exists, replace it?" question is open (a rename onto the file chosen), or as the dialog takes a
// new name (a database made there). That file is never replaced: the save says so, and the other
// program's rows are in the file.

#include "gui/ShellFixture.h"

#include "support/SqlitePeer.h"
#include "support/UnfinishedWriter.h"
#include "workbench/Window1.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <optional>

namespace {

class SaveDatabaseDialogTest : public ShellTest {};

TEST_F(SaveDatabaseDialogTest, AFileThatTookTheNameAfterTheUserAnsweredIsNeverReplaced) {
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "another program renamed its database onto the file chosen, the question open"
                              : "another program made a database where a new name was typed");
        Window1 window;
        Session& session = window.session();
        startedWithRoot(session);
        const QString project = TestProjects::open(session, QDir(root).filePath(existing ? "p1" : "p2"));
        window.show();
        ASSERT_TRUE(session.MyDataBase->connect());
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE mine (v)")).ok());
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("INSERT INTO mine VALUES ('mine')")).ok());
        const QString target = QDir(project).filePath(QStringLiteral("T.sqlite"));
        const QString theirs = QDir(project).filePath(QStringLiteral("Theirs.sqlite"));
        if (existing) {
            SqlitePeer maker(SqlitePeer::Kind::Plain, target);
            ASSERT_TRUE(maker.ok(QStringLiteral("CREATE TABLE old (v)")));
        }
        std::optional<SqlitePeer> other;
        const auto fill = [&](const QString& file) {
            other.emplace(SqlitePeer::Kind::Plain, file);
            EXPECT_TRUE(other->ok(QStringLiteral("CREATE TABLE theirs AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                                 "SELECT i + 1 FROM n WHERE i < 1000) SELECT i AS v FROM n")));
        };

        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(dialog) << w->windowTitle().toStdString();
            ModalDriver::chooseIn(dialog, target);
            // A new name: the database is made the moment the dialog has taken the answer.
            if (!existing) QObject::connect(dialog, &QDialog::accepted, dialog, [&] { fill(target); });
            static_cast<QDialog*>(dialog)->accept();
        });
        if (existing) {
            // The question about the file chosen is open: the database is renamed onto it, then Yes.
            driver.then([&](QWidget* w) {
                fill(theirs);
                EXPECT_TRUE(other->ok(QStringLiteral("rename-onto ") + target));
                ModalDriver::clickButton(QStringLiteral("&Yes"))(w);
            });
        }
        window._SaveDB_Action();

        ASSERT_TRUE(other) << "the other program never came";
        const QString at = QDir::toNativeSeparators(target);
        EXPECT_EQ(driver.seen.last(),
                  existing ? QStringLiteral("Database was not saved: ") + at +
                                 QStringLiteral(" was replaced by another file after it was chosen: that file was left "
                                                "as it is. Save again to replace it, or save under another name.")
                           : QStringLiteral("Database was not saved: ") + at +
                                 QStringLiteral(" was made after it was chosen, where there was no file of that name "
                                                "then: it was left as it is. Save again to replace it, or save under "
                                                "another name."));
        if (existing) {
            EXPECT_EQ(driver.seen.size(), 3);  // the dialog, its question, the refusal
        }
        EXPECT_EQ(tablesInFile(target), QStringList{QStringLiteral("theirs")});
        EXPECT_EQ(rowsInFile(target, QStringLiteral("theirs")).size(), 1000u);
        EXPECT_EQ(QDir(project).entryList(QDir::Files), QStringList{QStringLiteral("T.sqlite")});
        const auto mine = session.MyDataBase->select(QStringLiteral("SELECT v FROM mine"));
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine->value(0, 0), QStringLiteral("mine"));
    }
}

}  // namespace
