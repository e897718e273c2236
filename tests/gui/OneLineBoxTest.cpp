// Every one-line box of the program, in the windows that hold one, given a line longer than Qt's
// default 32,767 characters: it takes the whole line; given one longer than it takes, it keeps
// its text and says why.
#include "ui/OneLineBox.h"

#include "dialogs/WindowNewProject.h"
#include "dialogs/WindowReplaceDialog.h"
#include "engine/ImportFilePresets.h"
#include "gui/ImportShownTexts.h"
#include "gui/ModalDriver.h"
#include "import/ImportWidgets.h"
#include "import/WindowImportCustom.h"
#include "import/WindowImportDelimited.h"
#include "import/WindowImportFixedWidth.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

ClassDataFile delimitedRecord() {
    ClassDataFile r;
    r.DataFileName = QStringLiteral("people.csv");
    r.FileLines = {"id,name", "1,Ann"};
    r.DelimiterGuessed = QStringLiteral(",");
    r.DelimiterGuessedFieldUbound = 1;
    r.HasHeadersAtLineZero = true;
    r.HeadersCured = r.HeadersGuessed = {QStringLiteral("id"), QStringLiteral("name")};
    r.HeadersExclude = {false, false};
    return r;
}

ClassDataFile fixedRecord() {
    ClassDataFile r;
    r.DataFileName = QStringLiteral("fixed.txt");
    r.FileLines = {"AB  C   12"};
    r.IsFixedWidth = true;
    r.IsFixedWidthSize = 10;
    return r;
}

// The line pasted into the box, over what was in it, as Edit > Paste (or Ctrl+V) does.
void pasteOver(QLineEdit* box, const QString& line) {
    QApplication::clipboard()->setText(line);
    box->selectAll();
    box->paste();
}

const QString kLine = QStringLiteral("start ") + QString(40000, QLatin1Char('v')) + QStringLiteral(" end");

// Each box takes a line of 40,000 characters whole; a line past the longest it takes leaves it as
// it was, and a message box says how long the line would have been. The box `keeper` keeps such a
// line as its value instead, shown by its length and beginning.
void expectWholeOrRefused(QWidget* window, const QList<QLineEdit*>& boxes, const QLineEdit* keeper = nullptr) {
    const QString tooLong(OneLineBox::kLongestBoxText + 1, QLatin1Char('w'));
    ASSERT_FALSE(boxes.isEmpty());
    for (QLineEdit* each : boxes) {
        SCOPED_TRACE(each->objectName().toStdString() + " of " + window->metaObject()->className());
        const QPointer<QLineEdit> box(each);
        pasteOver(box, kLine);
        EXPECT_PRED_FORMAT2(ImportShown::SameText, kLine, box->text());
        ModalDriver driver;
        pasteOver(box, tooLong);
        if (box == keeper) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->text() == ImportShown::asShown(tooLong); }, 60000));
            EXPECT_TRUE(driver.seen.isEmpty());
            continue;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.seen.isEmpty(); }, 60000));
        EXPECT_TRUE(driver.seen.value(0).contains(QStringLiteral("200,001 characters"))) << driver.seen.value(0).toStdString();
        // An editor in a list closes as the message box takes the focus; the list then holds what
        // it held.
        if (box) {
            EXPECT_PRED_FORMAT2(ImportShown::SameText, kLine, box->text());
        }
    }
}

}  // namespace

TEST(OneLineBoxTest, EveryBoxOfEveryWindowTakesALongLineWholeOrSaysWhyNot) {
    ModuleImportFilePresets::PresetTable presets;
    ModuleImportFilePresets::AddPresets(presets);
    ClassDataFile custom;
    custom.DataFileName = QStringLiteral("data.txt");
    custom.FileLines = {"a|b"};
    ClassDataFile delimited = delimitedRecord();
    ClassDataFile fixed = fixedRecord();

    QLineEdit* headers = nullptr;  // the custom window's header box keeps a line of any length
    const std::function<std::unique_ptr<QWidget>()> windows[] = {
        [&] {
            auto window = std::make_unique<WindowImportCustom>(custom, false, presets);
            headers = window->TextFieldHeaders;
            return window;
        },
        [&] { return std::make_unique<WindowImportDelimited>(delimited, false); },
        [&] { return std::make_unique<WindowImportFixedWidth>(fixed, false, QDir::tempPath()); },
        [] { return std::make_unique<WindowNewProject>(); },
        [] { return std::make_unique<WindowReplaceDialog>(QStringLiteral("x"), nullptr, QStringList{"a"}); },
    };
    for (const auto& make : windows) {
        // Only the window that made it holds the header box: a box of a later window may be made
        // where the gone one stood.
        headers = nullptr;
        const std::unique_ptr<QWidget> window = make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60000));
        expectWholeOrRefused(window.get(), window->findChildren<QLineEdit*>(), headers);
    }
}

// The editor of a name in an import window's column list takes a long name whole, too, and the
// name becomes it.
TEST(OneLineBoxTest, TheColumnNameEditorTakesALongNameWhole) {
    ClassDataFile r = delimitedRecord();
    WindowImportDelimited w(r, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
    const QModelIndex name = w.ListboxColumnsModel->index(1, ImportColumnsModel::ColName);
    w.ListboxColumns->setCurrentIndex(name);
    w.ListboxColumns->edit(name);
    auto* editor = qobject_cast<QLineEdit*>(w.ListboxColumns->indexWidget(name));
    ASSERT_NE(editor, nullptr);
    expectWholeOrRefused(&w, {editor});
    QCoreApplication::processEvents();
    EXPECT_PRED_FORMAT2(ImportShown::SameText, kLine, w.ListboxColumnsModel->rows().at(1).name);
}

// A box counts characters, not UTF-16 units: 150,000 letters outside the BMP (300,000 units) are
// fewer than the 200,000 characters it takes, and are taken whole; 200,001 of them are refused with
// their number of characters.
TEST(OneLineBoxTest, ABoxCountsCharactersOutsideTheBmpOnce) {
    QWidget window;
    auto* box = new QLineEdit(&window);
    OneLineBox::attach(box);
    window.show();
    const QString bold = QString::fromUcs4(U"\U0001D400");
    const QString taken = bold.repeated(150000);
    ModalDriver driver;
    pasteOver(box, taken);
    EXPECT_TRUE(box->text() == taken) << box->text().size() << " units";
    // A refusal is told once the edit has returned, from calls the edit posts; those of the next
    // paste run after any of this one's, so the one refusal seen must be the next paste's.
    pasteOver(box, bold.repeated(OneLineBox::kLongestBoxText + 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.seen.isEmpty(); }, 60000));
    EXPECT_EQ(driver.seen.size(), 1) << driver.seen.join(" | ").toStdString();
    EXPECT_TRUE(driver.seen.value(0).contains(QStringLiteral("200,001 characters"))) << driver.seen.value(0).toStdString();
    EXPECT_TRUE(box->text() == taken);
}
