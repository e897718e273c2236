// A file, a folder and a table whose names turn the direction of the text after them (an
// override, an isolate left open), on the real main window: each message, confirmation and label
// that places such a name among the program's words shows it inside an isolate that ends with it,
// so the words after it read as written. An ordinary name's texts are as they always were.

#include "gui/ShellFixture.h"
#include "gui/ShownBoxes.h"
#include "support/Directions.h"

#include "engine/SQLiteDatabase.h"
#include "engine/SqlInfo.h"
#include "import/WindowImportDelimited.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListView.h"
#include "workbench/Window1.h"
#include "workbench/WorkbenchHost.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

namespace {

const QString kFsi(QChar(0x2068));

// Accepts the delimited import window with the table named `table`.
ModalDriver::Step acceptAs(const QString& table) {
    return [table](QWidget* w) {
        auto* importWindow = qobject_cast<WindowImportDelimited*>(w);
        if (!importWindow) {
            ADD_FAILURE() << "expected the delimited import window, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        importWindow->TextFieldTableName->setText(table);
        QTest::mouseClick(importWindow->PushButtonAccept, Qt::LeftButton);
    };
}

// The box texts, each by its code points beyond ASCII, for a failure message.
std::string spelled(const QString& text) {
    std::string out;
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? std::string(1, char(c.unicode())) : "<" + QString::number(c.unicode(), 16).toStdString() + ">";
    return out;
}

}  // namespace

class NamesAmongWordsTest : public ShellTest {};

TEST_F(NamesAmongWordsTest, ANamesDirectionEndsWithTheNameInMessagesAndLabels) {
    const QString pdi(QChar(0x2069));
    const struct {
        const char* what;
        QString name;
        QString closing;  // the marks that end the name's isolate; none: the name is shown as it stands
    } cases[] = {
        {"an ordinary name", QStringLiteral("sales"), QString()},
        {"an override", QStringLiteral("s\u202Eales"), pdi},
        {"an isolate left open", QStringLiteral("s\u2066ales"), pdi + pdi},
    };
    const QString wayOn = QStringLiteral(
        " by a foreign key and foreign keys are on, so replacing %1 would delete or change the rows that refer to it, or "
        "be refused: drop or change the reference, or turn foreign keys off with PRAGMA foreign_keys=OFF in the query "
        "editor, then load the file again. The file was not loaded; the table %1 was kept as it was.");
    const QString closeWayOn = QStringLiteral(
        " by a foreign key and foreign keys are on: drop or change the reference, or turn foreign keys off with PRAGMA "
        "foreign_keys=OFF in the query editor, then close the project again.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = [&](const QString& text) { return c.closing.isEmpty() ? text : kFsi + text + c.closing; };
        // SQLite's words that name it, isolated as a whole besides.
        const auto shownWords = [&](const QString& words) { return c.closing.isEmpty() ? words : kFsi + words + pdi; };
        // Each text as expected, and the program's words at its end at the line's own level.
        const auto expectShown = [](const QString& actual, const QString& expected) {
            EXPECT_TRUE(actual == expected) << spelled(actual) << "\n expected " << spelled(expected);
            EXPECT_EQ(openDirectionsAt(actual, actual.size()), QStringList()) << spelled(actual);
        };
        Window1 window;
        Session& session = window.session();
        startedWithRoot(session);
        ASSERT_TRUE(session.MyDataBase->connect());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60'000));

        // The project's folder in the footer.
        const QString project = makeFolder(c.name);
        ModuleFileProcess::SelectProjectFolder(session, project);
        expectShown(window.LabelInfo()->text(), shown(QDir::toNativeSeparators(project)));

        // A file of that name loaded into a table of that name, then loaded again.
        const QString file = writeFile(QStringLiteral("in/") + c.name + QStringLiteral(".csv"), "id,v\n1,a\n");
        std::vector<ShownBox> boxes;
        {
            ModalDriver driver;
            driver.then(acceptAs(c.name));
            ModuleFileProcess::DataFilesFromDrop(session, {file});
            driver.then(acceptAs(c.name)).then(readBox(boxes));
            ModuleFileProcess::DataFilesFromDrop(session, {file});
        }
        ASSERT_EQ(boxes.size(), 1u);
        expectShown(boxes[0].text, QStringLiteral("Replacing existing Table: ") + shown(c.name));
        ASSERT_EQ(session.MyDataBase->tableNames(), QStringList{c.name});

        // An empty file in the folder of that name.
        const QString empty = writeFile(c.name + QStringLiteral("/empty.csv"), "");
        boxes.clear();
        {
            ModalDriver driver;
            driver.then(readBox(boxes));
            ModuleFileProcess::DataFilesFromDrop(session, {empty});
        }
        ASSERT_EQ(boxes.size(), 1u);
        expectShown(boxes[0].text, shown(QDir::toNativeSeparators(empty)) + QStringLiteral(" was not processed: the file is empty"));

        // SQLite's words naming the table, in the query's error box.
        const QString quoted = SQLiteDatabase::quoteName(c.name);
        boxes.clear();
        window.TextAreaQuery()->setPlainText(QStringLiteral("INSERT INTO %1 VALUES ('x')").arg(quoted));
        {
            ModalDriver driver;
            driver.then(readBox(boxes));
            window.queryRunner()->PushButtonRunQuery_Action();
        }
        ASSERT_EQ(boxes.size(), 1u);
        expectShown(boxes[0].text, QStringLiteral("Query Error - ") +
                                       shownWords(QStringLiteral("table ") + shown(c.name) +
                                             QStringLiteral(" has 2 columns but 1 values were supplied")));

        // The label under the results: a value holding the name and a carriage return.
        window.TextAreaQuery()->setPlainText(QStringLiteral("SELECT v || char(13) || 'end' FROM %1").arg(quoted));
        session.MyDataBase->execute(QStringLiteral("UPDATE %1 SET v = '%2'").arg(quoted, c.name));
        {
            ModalDriver driver;
            window.queryRunner()->PushButtonRunQuery_Action();
            EXPECT_TRUE(driver.seen.isEmpty()) << driver.seen.join(" | ").toStdString();
        }
        ResultListView* list = window.ListboxQueryResults();
        ASSERT_EQ(list->model()->rowCount(), 1);
        list->ListboxQueryResults_MouseMove(list->visualRect(list->model()->index(0, 0)).center());
        expectShown(window.LabelSpotlight()->text(),
                    shown(c.name) + QStringLiteral("<CR>end"));

        // A table that refers to it while foreign keys are on keeps a load from replacing it...
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE UNIQUE INDEX i ON %1 (id)").arg(quoted)).ok());
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE c (x REFERENCES %1 (id))").arg(quoted)).ok());
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("PRAGMA foreign_keys=ON")).ok());
        boxes.clear();
        {
            ModalDriver driver;
            driver.then(acceptAs(c.name)).then(readBox(boxes));
            ModuleFileProcess::DataFilesFromDrop(session, {file});
        }
        ASSERT_EQ(boxes.size(), 1u);
        expectShown(boxes[0].text, shown(QDir::toNativeSeparators(file)) +
                                       QStringLiteral(" was not processed: the table c refers to ") + shown(c.name) +
                                       wayOn.arg(shown(c.name)));

        // ...and Close Project from dropping it.
        ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("INSERT INTO c VALUES ('1')")).ok());
        boxes.clear();
        {
            ModalDriver driver;
            driver.then(readBox(boxes, QStringLiteral("Close"))).then(readBox(boxes));
            EXPECT_TRUE(window._CloseProjectItem_Action());
        }
        ASSERT_EQ(boxes.size(), 2u);
        expectShown(boxes[1].text, QStringLiteral("Table ") + shown(c.name) +
                                       QStringLiteral(" was kept: FOREIGN KEY constraint failed. The table c refers to ") +
                                       shown(c.name) + closeWayOn);
        EXPECT_EQ(session.MyDataBase->tableNames(), QStringList{c.name});
    }
}

// Two tables, the name of one holding the other's: SQLite's words naming the longer show it
// isolated whole (not the shorter inside it, with the rest of the name left outside). A file name
// of two lines ended by CR LF keeps its CR LF in the message, with no isolate between CR and LF.
TEST_F(NamesAmongWordsTest, ANameHoldingAnotherAndANameOfLinesEndedByCrLfEachEndWithThemselves) {
    const QString pdi(QChar(0x2069));
    const QString shorter = QStringLiteral("s\u202Eales");
    const QString longer = shorter + QStringLiteral(" 2");
    Window1 window;
    Session& session = window.session();
    startedWithRoot(session);
    ASSERT_TRUE(session.MyDataBase->connect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60'000));
    ASSERT_TRUE(session.MyDataBase->execute(QStringLiteral("CREATE TABLE %1 (a)").arg(SQLiteDatabase::quoteName(shorter))).ok());
    ASSERT_TRUE(
        session.MyDataBase->execute(QStringLiteral("CREATE TABLE %1 (a, b)").arg(SQLiteDatabase::quoteName(longer))).ok());
    ModuleCommon::RefreshKnownTables(session);

    std::vector<ShownBox> boxes;
    window.TextAreaQuery()->setPlainText(
        QStringLiteral("INSERT INTO %1 VALUES ('x')").arg(SQLiteDatabase::quoteName(longer)));
    {
        ModalDriver driver;
        driver.then(readBox(boxes));
        window.queryRunner()->PushButtonRunQuery_Action();
    }
    ASSERT_EQ(boxes.size(), 1u);
    const QString expected = QStringLiteral("Query Error - ") + kFsi + QStringLiteral("table ") + kFsi + longer + pdi +
                             QStringLiteral(" has 2 columns but 1 values were supplied") + pdi;
    EXPECT_TRUE(boxes[0].text == expected) << spelled(boxes[0].text) << "\n expected " << spelled(expected);

    // An empty file whose name is two lines: "x" with an override, then "y.csv".
    const QString lines = QStringLiteral("x\u202E\r\ny.csv");
    const QString empty = writeFile(QStringLiteral("in/") + lines, "");
    const QString folder = QDir::toNativeSeparators(QFileInfo(empty).absolutePath()) + QDir::separator();
    boxes.clear();
    {
        ModalDriver driver;
        driver.then(readBox(boxes));
        ModuleFileProcess::DataFilesFromDrop(session, {empty});
    }
    ASSERT_EQ(boxes.size(), 1u);
    const QString shownFile = kFsi + folder + QStringLiteral("x\u202E") + pdi + QStringLiteral("\r\n") + kFsi +
                              QStringLiteral("y.csv") + pdi + QStringLiteral(" was not processed: the file is empty");
    EXPECT_TRUE(boxes[0].text == shownFile) << spelled(boxes[0].text) << "\n expected " << spelled(shownFile);
    EXPECT_EQ(openDirectionsAt(boxes[0].text, boxes[0].text.size()), QStringList()) << spelled(boxes[0].text);
}
