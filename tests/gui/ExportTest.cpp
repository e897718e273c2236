// The export report and the export window: the exported text byte for byte with both
// separators, the file and the clipboard, a failed save and its retry, and the emptied report
// after every close.

#include "support/RecordSets.h"
#include "dialogs/WindowExport.h"
#include "engine/Projects.h"
#include "support/EngineTest.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"
#include "engine/ExportReport.h"
#include "workbench/ResultExport.h"
#include "workbench/ResultListView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace {


// Each test starts from a shown export window holding a three-row report with tab chosen, and
// tabText and csvText are the exact bytes that report must give with each separator.
class ExportWindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        window = std::make_unique<WindowExport>(session);
        // The second row's "x,y" holds the CSV separator and the third row's second cell is null,
        // and both texts below show how each comes out. The item count is set apart from the
        // report, and the "3 Items" label shows it.
        window->ExportData = ExportReport({"a", "b"}, records({"a", "b"}, {{"1", "x,y"}, {"2", "z"}, {"3", nullptr}}));
        window->ExportDataItems = 3;
        window->show();
    }
    void TearDown() override {
        window.reset();
        EngineTest::TearDown();
    }
    // Saving, a cancelled dialog, copying and the close box must each leave the report empty and
    // the count at zero. A failed save must not, which is why that test checks the count still
    // reads 3.
    void expectReportEmptied() {
        EXPECT_TRUE(window->ExportData.isEmpty());
        EXPECT_EQ(window->ExportDataItems, 0);
    }

    std::unique_ptr<WindowExport> window;
    // Tab-separated: cells as they stand, even "x,y", every line ended by CR LF, and the null cell
    // as nothing after the last tab.
    const QByteArray tabText = "a\tb\r\n1\tx,y\r\n2\tz\r\n3\t\r\n";
    // Comma-separated: only "x,y" is quoted, since it holds the separator, and the null cell is
    // again empty.
    const QByteArray csvText = "a,b\r\n1,\"x,y\"\r\n2,z\r\n3,\r\n";
};

TEST_F(ExportWindowTest, OpensWithTabAndTheCount) {
    EXPECT_EQ(window->windowTitle(), "Export Options");
    EXPECT_EQ(window->LabelItemCount->text(), "3 Items");
    EXPECT_TRUE(window->RadioButtonTAB->isChecked());
    EXPECT_FALSE(window->RadioButtonCSV->isChecked());
}

TEST_F(ExportWindowTest, SaveWritesTheFileLogsItAndCloses) {
    const QString path = tmp.filePath("out.txt");
    // The file already holds more bytes than the export, so the byte-for-byte check also shows
    // that no tail of the old content is left after the new text.
    writeFile("out.txt", "old content that is longer than the export");
    host.saveFileAnswer = path;
    window->PushButtonSave->click();
    EXPECT_EQ(readBytes(path), tabText);
    ASSERT_EQ(host.activity.size(), 1u);
    EXPECT_EQ(host.activity[0].event, "Export Saved");
    EXPECT_EQ(host.activity[0].name, "out.txt");
    EXPECT_EQ(host.activity[0].path, QDir::toNativeSeparators(path));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    expectReportEmptied();
}

TEST_F(ExportWindowTest, FailedSaveKeepsTheWindowAndRetryWithCsvWorks) {
    // A folder that does not exist makes the save fail with the system's reason in the message.
    // The window stays open and keeps its three items, so the user can try again.
    host.saveFileAnswer = tmp.filePath("missing-folder/out.txt");
    window->PushButtonSave->click();
    EXPECT_EQ(host.messages, QStringList({"Unable to save. File may already be open? (No such file or directory)"}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(host.activity.empty());
    EXPECT_EQ(window->ExportDataItems, 3);

    // Switching to CSV changes the bytes written and also the default name and filter that the
    // next save dialog offers, as the two recorded dialog calls show.
    window->RadioButtonCSV->click();
    const QString path = tmp.filePath("out.csv");
    host.saveFileAnswer = path;
    window->PushButtonSave->click();
    EXPECT_EQ(readBytes(path), csvText);
    const QStringList dialogs = host.calls.filter("chooseSaveFile: ");
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[0].contains("| Export.txt | Text (*.txt)")) << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[1].contains("| Export.csv | CSV (*.csv)")) << dialogs[1].toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.activity.size(), 1u);
    expectReportEmptied();
}

// A file size limit makes the disk take only part of the export. Both a short write and one past
// 64 KiB must leave the earlier file's bytes, no other file, the window open and the report
// unchanged.
TEST_F(ExportWindowTest, ASaveTheDiskCannotTakeKeepsTheOldFileAndTheWindow) {
    // Under 1 MiB of text: the export writes it in one write, of which the disk takes a part.
    RecordSetBuilder many(QStringList{"n", "name"});
    for (int i = 0; i < 40000; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray name = "customer " + n;
        many.appendCell(n.constData(), n.size(), false);
        many.appendCell(name.constData(), name.size(), false);
        many.finishRow();
    }
    const ExportReport large({"n", "name"}, many.finish());
    // The tab text of 40,000 rows is asserted to fall between 64 KiB and 1 MiB, so the 64 KiB
    // limit cuts it part way through.
    const qsizetype largeText = large.text(QChar(u'\t')).size();
    ASSERT_GT(largeText, 64 * 1024);
    ASSERT_LT(largeText, 1 << 20);
    const struct {
        const char* what;
        ExportReport report;
        int items;
        rlim_t limit;
    } cases[] = {
        {"three rows, of which the disk takes the first bytes only", window->ExportData, 3, 8},
        {"40,000 rows, of which the disk takes the first 64 KiB", large, 40000, 64 * 1024},
    };
    const QByteArray old = "an earlier export\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        // Each case starts again from the same earlier export, so no case can pass on the previous
        // one's file.
        const QString path = writeFile("out.txt", old);
        window->ExportData = c.report;
        window->ExportDataItems = c.items;
        host.saveFileAnswer = path;
        withFileSizeLimit(c.limit, [&] { window->PushButtonSave->click(); });
        EXPECT_EQ(host.messages, QStringList({"Unable to save. File may already be open? (File too large)"}));
        EXPECT_EQ(readBytes(path), old);
        // Hidden files are listed too, so a partly written file left beside out.txt under any name
        // would fail this check.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(host.activity.empty());
        EXPECT_EQ(window->ExportDataItems, c.items);
    }
}

TEST_F(ExportWindowTest, CancelledSaveDialogClosesWithoutWriting) {
    // An empty answer is a cancelled save dialog: the window closes with no file, no activity and
    // no message, and the report is still emptied.
    host.saveFileAnswer.clear();
    window->PushButtonSave->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(host.activity.empty());
    EXPECT_TRUE(host.messages.isEmpty());
    expectReportEmptied();
}

TEST_F(ExportWindowTest, SaveDialogStartsInDocumentsOrTheProjectsDataOutput) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    window->PushButtonSave->click();  // cancelled: the answer is empty
    ASSERT_FALSE(host.calls.isEmpty());
    EXPECT_EQ(host.calls.last(), "chooseSaveFile: Select location for file | " + documents + " | Export.txt | Text (*.txt)");

    // With a project opened under the temporary folder, a window made afterwards starts its dialog
    // in the project's "Data Output" folder instead of Documents.
    session.project.ProjectFolderParent = tmp.path();
    openProjectFolder(tmp.filePath("proj"));
    WindowExport second(session);
    second.PushButtonSave_Action();
    EXPECT_EQ(host.calls.last(), "chooseSaveFile: Select location for file | " +
                                     QDir::toNativeSeparators(tmp.filePath("proj/Data Output")) +
                                     " | Export.txt | Text (*.txt)");
}

TEST_F(ExportWindowTest, CopyPutsTheTextOnTheClipboardAndSaysSo) {
    window->RadioButtonCSV->click();
    window->PushButtonCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8(), csvText);
    EXPECT_EQ(host.messages, QStringList({"3 items exported to system clipboard. Ready to paste."}));
    EXPECT_FALSE(window->isVisible());
    expectReportEmptied();
}

TEST_F(ExportWindowTest, CloseBoxExportsNothingAndEmptiesTheReport) {
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(host.activity.empty());
    expectReportEmptied();
}

TEST_F(ExportWindowTest, MakeReportShowsTheWindowOverTheListAndEmptiesAfterwards) {
    // The fixture's window is dropped, so the only export window is the one MakeReport opens.
    window.reset();
    ResultListView list;
    list.resultModel()->setRecords(records({"k", "k"}, {{"1", "one"}, {"2", nullptr}}));

    QString label;
    bool tabChosen = false;
    QByteArray copied;
    bool emptied = false;
    // MakeReport shows the window modally and returns only once it closes, so the checks run from
    // a zero timer that fires inside that modal loop. Clicking Copy closes the window and lets
    // MakeReport return.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<WindowExport*>(QApplication::activeModalWidget());
        if (!shown) return;
        label = shown->LabelItemCount->text();
        tabChosen = shown->RadioButtonTAB->isChecked();
        shown->PushButtonCopy->click();
        copied = QGuiApplication::clipboard()->text().toUtf8();
        emptied = shown->ExportData.isEmpty() && shown->ExportDataItems == 0;
    });
    ModuleCommon::MakeReport(&list, session);
    EXPECT_EQ(label, "2 Items");
    EXPECT_TRUE(tabChosen);
    EXPECT_EQ(copied, "k\tk\r\n1\tone\r\n2\t\r\n");
    EXPECT_TRUE(emptied);
}

// BuildReport reads headings and cells from whatever model the view has. A heading with a comma is
// quoted in CSV, "~delimiter~" passes through as ordinary text, and an empty item gives an empty
// cell.
TEST(ExportReportBuild, AnyModelIsCopiedAsCells) {
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"h1", "h,2"});
    model.setItem(0, 0, new QStandardItem("a"));
    model.setItem(0, 1, new QStandardItem("b"));
    model.setItem(1, 0, new QStandardItem("~delimiter~"));
    model.setItem(1, 1, new QStandardItem(""));
    QTableView view;
    view.setModel(&model);
    const ExportReport report = ModuleCommon::BuildReport(view);
    EXPECT_EQ(report.rowCount(), 2);
    EXPECT_EQ(report.text(QChar(u',')), "h1,\"h,2\"\r\na,b\r\n~delimiter~,\r\n");
}

}  // namespace
