// The file dialogs of the program's commands ask their questions in plain text: a file name that
// looks like HTML reads exactly as it stands in "… already exists. Do you want to replace it?" and
// in "File not found", and an image tag in it opens nothing (an image tag naming a FIFO in the
// working folder would hold the window in the FIFO's open for good). Answering No keeps the user
// in the dialog and the old file as it was, and so does Return; the dialogs offer no command that
// deletes, renames or makes anything. Qt's own texts inside the dialogs are plain too: the
// sidebar's tool tips, and Look in's word on a folder that has gone. A save dialog adds its type's
// extension to a name typed without one, and opens a folder whose name is typed.

#include "gui/ShellFixture.h"
#include "gui/ShownBoxes.h"
#include "support/Fifo.h"

#include "engine/ClassDataFile.h"
#include "ui/PlainFileDialog.h"
#include "import/WindowImportFixedWidth.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/Window1.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Counts a file dialog that is up again (the user kept in it), then cancels it.
ModalDriver::Step cameBack(int& times) {
    return [&times](QWidget* w) {
        if (qobject_cast<QFileDialog*>(w) && w->isVisible()) ++times;
        ModalDriver::cancel()(w);
    };
}

// Types `name` into a file dialog's name field and presses Return, as a user does.
ModalDriver::Step typeName(const QString& name) {
    return [name](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!qobject_cast<QFileDialog*>(w) || !edit) {
            ADD_FAILURE() << "expected a file dialog, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// Waits for `condition` from a step, however long a loaded machine or a sanitizer takes, while the
// window the step works stays up: a driver made for the wait takes that window for the one under
// test, so that ModalGuard leaves it alone meanwhile.
bool waitWorkingOnIt(const std::function<bool()>& condition) {
    const ModalDriver working;
    return QTest::qWaitFor(condition, 60'000);
}

// Presses Save in the export window, as TAB or as CSV.
ModalDriver::Step clickSaveInExportWindow(bool csv = false) {
    return [csv](QWidget* w) {
        auto* save = w->findChild<QPushButton*>(QStringLiteral("PushButtonSave"));
        auto* type = w->findChild<QRadioButton*>(csv ? QStringLiteral("RadioButtonCSV") : QStringLiteral("RadioButtonTAB"));
        if (type) type->click();
        if (!save) {
            ADD_FAILURE() << "expected the export window, got " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        save->click();
    };
}

}  // namespace

class PlainFileDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Qt resolves an image tag's relative name against the working folder: the FIFO lies there.
        previousWorkingFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(tmp.path()));
        fifoPath = tmp.filePath(QStringLiteral("fifo"));
    }
    void TearDown() override {
        QDir::setCurrent(previousWorkingFolder);
        ShellTest::TearDown();
    }

    // File names that Qt would take for HTML: a tag, an entity, and an image tag naming the FIFO.
    // (A file name holds no "/": the bold tag is left open, which bolds all that follows.)
    static QStringList names() {
        return {QStringLiteral("<img src=fifo>"), QStringLiteral("<b>x"), QStringLiteral("&lt;")};
    }

    // A main window with a project open, as the file commands need.
    std::unique_ptr<Window1> windowWithProject() {
        auto window = std::make_unique<Window1>();
        startedWithRoot(window->session());
        project = TestProjects::open(window->session(), QDir(root).filePath(QStringLiteral("p1")));
        window->show();
        return window;
    }

    // A command that writes a file through a save dialog.
    struct SaveRoad {
        const char* name;
        const char* suffix;  // the extension of its file type
        // Where the command's file goes.
        std::function<QString()> folder;
        // The steps for the windows that come before the file dialog.
        std::vector<ModalDriver::Step> before;
        // Runs the command on a main window with a project open.
        std::function<void(Window1&, const QString& folder)> run;
        // Whether the bytes are what the command writes.
        std::function<bool(const QByteArray&)> written;
    };
    // Save Database, Save Query, Export as TAB and as CSV, Save Template.
    std::vector<SaveRoad> saveRoads() {
        const auto exportRoad = [this](const char* name, const char* suffix, bool csv) {
            return SaveRoad{name, suffix,
                            [this] { return QDir(project).filePath(QStringLiteral("Data Output")); },
                            {clickSaveInExportWindow(csv)},
                            [this](Window1& window, const QString&) {
                                window.TextAreaQuery()->setPlainText(kWrittenQuery);
                                QTest::mouseClick(window.PushButtonRunQueryNew(), Qt::LeftButton);
                                ASSERT_TRUE(QTest::qWaitFor([&] { return !window.queryRunner()->isRunning(); }, 60000));
                                QTest::mouseClick(window.PushButtonExportQueryResults(), Qt::LeftButton);
                            },
                            [](const QByteArray& bytes) { return bytes.startsWith("a") && bytes.contains("written"); }};
        };
        return {
            {"Save Database", ".sqlite", [this] { return project; }, {},
             [](Window1& window, const QString&) { window.SaveDB()->trigger(); },
             [](const QByteArray& bytes) { return bytes.startsWith(QByteArray("SQLite format 3\0", 16)); }},
            {"Save Query", ".txt",
             [this] { return QDir(project).filePath(QStringLiteral("Queries")); }, {},
             [](Window1& window, const QString&) {
                 window.TextAreaQuery()->setPlainText(kWrittenQuery);
                 window.SaveQuery()->trigger();
             },
             [](const QByteArray& bytes) { return bytes == kWrittenQuery.toUtf8(); }},
            exportRoad("Export", ".txt", false),
            exportRoad("Export as CSV", ".csv", true),
            {"Save Template", ".csv",
             [this] { return tmp.filePath(QStringLiteral("layouts")); }, {},
             [](Window1& window, const QString& folder) {
                 ClassDataFile record;
                 record.DataFileName = QStringLiteral("t.txt");
                 record.FileLines = {"abc"};
                 record.IsFixedWidth = true;
                 record.IsFixedWidthSize = 3;
                 WindowImportFixedWidth importWindow(record, false, folder, &window);
                 importWindow.show();
                 importWindow.PushButtonTemplateCreate->click();
             },
             [](const QByteArray& bytes) { return bytes.startsWith("FieldName,FieldStart,FieldLength\r\n"); }},
        };
    }
    static inline const QString kWrittenQuery = QStringLiteral("SELECT 'written' AS a");

    QString previousWorkingFolder;
    QString fifoPath;
    QString project;
};

// Save Database, Save Query, Export and Save Template onto an existing file: the question names
// the file exactly as it stands, in plain text; No keeps the user in the dialog and the old file,
// Yes writes the file.
TEST_F(PlainFileDialogTest, TheReplaceQuestionReadsTheFileNameAsItStands) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());

    const std::vector<SaveRoad> roads = saveRoads();
    const QByteArray old = "old bytes";
    // The question answered with its buttons, and with Return, which takes its default: No.
    enum class Answer { No, Return, Yes };
    const std::pair<Answer, const char*> answers[] = {{Answer::No, "No"}, {Answer::Return, "Return"}, {Answer::Yes, "Yes"}};
    for (const SaveRoad& road : roads) {
        for (const QString& name : names()) {
            for (const auto& [answer, answerName] : answers) {
                const bool replace = answer == Answer::Yes;
                SCOPED_TRACE(std::string(road.name) + " | " + name.toStdString() + " | " + answerName);
                const std::unique_ptr<Window1> window = windowWithProject();
                const QString folder = road.folder();
                ASSERT_TRUE(QDir().mkpath(folder));
                const QString fileName = name + QString::fromLatin1(road.suffix);
                const QString target = QDir(folder).filePath(fileName);
                {
                    QFile file(target);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    ASSERT_EQ(file.write(old), old.size());
                }

                std::vector<ShownBox> boxes;
                int dialogCameBack = 0;
                {
                    ModalDriver driver;
                    for (const ModalDriver::Step& step : road.before) driver.then(step);
                    driver.then(ModalDriver::chooseFile(target));
                    if (answer == Answer::Return)
                        driver.then(readBoxThenReturn(boxes));
                    else
                        driver.then(readBox(boxes, replace ? QStringLiteral("&Yes") : QStringLiteral("&No")));
                    if (!replace) driver.then(cameBack(dialogCameBack));
                    road.run(*window, folder);
                }

                ASSERT_FALSE(boxes.empty());
                EXPECT_EQ(boxes[0].text, fileName + QStringLiteral(" already exists.\nDo you want to replace it?"));
                EXPECT_EQ(boxes[0].format, Qt::PlainText);
                if (replace) {
                    EXPECT_TRUE(road.written(readBytes(target))) << readBytes(target).left(80).toStdString();
                } else {
                    EXPECT_EQ(dialogCameBack, 1);  // the user is still in the dialog
                    EXPECT_EQ(readBytes(target), old);
                }
            }
        }
    }
}

// A name typed into an open dialog that is not there is told in plain text, and the user stays
// in the dialog.
TEST_F(PlainFileDialogTest, ANameThatIsNotThereIsToldAsItStands) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());

    const QString fileNotFound = QStringLiteral("\nFile not found.\nPlease verify the correct file name was given.");
    const struct {
        const char* name;
        QAction* (Window1::*command)() const;
        QString told;  // after the name
    } roads[] = {
        {"Load Query", &Window1::LoadQuery, fileNotFound},
        {"Load Data", &Window1::FileLoadData, fileNotFound},
        {"Select Project Folder", &Window1::ProjectFolderSelectItem,
         QStringLiteral("\nDirectory not found.\nPlease verify the correct directory name was given.")},
    };
    for (const auto& road : roads) {
        for (const QString& name : names()) {
            SCOPED_TRACE(std::string(road.name) + " | " + name.toStdString());
            const std::unique_ptr<Window1> window = windowWithProject();
            std::vector<ShownBox> boxes;
            int dialogCameBack = 0;
            {
                ModalDriver driver;
                driver.then(typeName(name));
                driver.then(readBox(boxes));
                driver.then(cameBack(dialogCameBack));
                ((*window).*road.command)()->trigger();
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, name + road.told);
            EXPECT_EQ(boxes[0].format, Qt::PlainText);
            EXPECT_EQ(dialogCameBack, 1);
        }
    }
}

// Neither a save dialog nor an open dialog deletes, renames or makes a file or folder: its
// right-click menu offers none of those commands, and Delete, F2 and New Folder change nothing.
// (Each would ask, or tell of a name it cannot take, in a box that reads the name as HTML.)
TEST_F(PlainFileDialogTest, TheDialogsDeleteRenameAndMakeNothing) {
    const struct {
        const char* name;
        QAction* (Window1::*command)() const;
        const char* folder;  // the one the dialog shows first, in the project
        const char* file;    // one the dialog lists
    } roads[] = {
        {"Save Database", &Window1::SaveDB, ".", "kept.sqlite"},
        {"Load Query", &Window1::LoadQuery, "Queries", "kept.txt"},
    };
    const QByteArray bytes = "keep me";
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::unique_ptr<Window1> window = windowWithProject();
        const QString folder = QDir::cleanPath(QDir(project).filePath(QString::fromLatin1(road.folder)));
        const QString kept = QDir(folder).filePath(QString::fromLatin1(road.file));
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        QStringList offered;  // the enabled commands of the right-click menu
        bool worked = false;
        {
            ModalDriver driver;
            driver.then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog) {
                    ADD_FAILURE() << "expected a file dialog, got " << w->windowTitle().toStdString();
                    w->close();
                    return;
                }
                QAbstractItemView* view =
                    dialog->viewMode() == QFileDialog::Detail
                        ? static_cast<QAbstractItemView*>(dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
                        : dialog->findChild<QListView*>(QStringLiteral("listView"));
                auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
                if (!model || !waitWorkingOnIt([&] { return model->rowCount(model->index(folder)) > 0; })) {
                    ADD_FAILURE() << "the dialog did not list the folder";
                    dialog->reject();
                    return;
                }
                // Delete, then F2 with a new name typed, then New Folder (as the window they
                // belong to is active), then the right-click menu on the file.
                dialog->activateWindow();
                if (!waitWorkingOnIt([&] { return dialog->isActiveWindow(); })) ADD_FAILURE() << "the dialog did not become active";
                view->setFocus();
                view->setCurrentIndex(model->index(kept));
                QTest::keyClick(view, Qt::Key_Delete);
                if (model->index(kept).isValid()) view->setCurrentIndex(model->index(kept));
                QTest::keyClick(view, Qt::Key_F2);
                if (auto* editor = view->viewport()->findChild<QLineEdit*>(); editor && editor->isVisible()) {
                    editor->setText(QStringLiteral("renamed.txt"));
                    QTest::keyClick(editor, Qt::Key_Return);
                }
                if (auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton")))
                    newFolder->click();
                const QModelIndex onFile = model->index(kept).isValid() ? model->index(kept) : view->currentIndex();
                const QPoint at = view->visualRect(onFile).center();
                QTimer::singleShot(0, [&] {
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                        for (QAction* action : menu->actions())
                            if (action->isVisible() && action->isEnabled() && !action->isSeparator())
                                offered << action->text();
                        menu->close();
                    }
                });
                QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
                QCoreApplication::sendEvent(view->viewport(), &rightClick);
                worked = true;
                dialog->reject();
            });
            // Any question those commands ask is answered Yes.
            driver.then(ModalDriver::clickButton(QStringLiteral("&Yes")));
            driver.then(ModalDriver::clickButton(QStringLiteral("&Yes")));
            (window.get()->*road.command)()->trigger();
            EXPECT_EQ(driver.seen.size(), 1) << driver.seen.join(QStringLiteral(" | ")).toStdString();
        }
        ASSERT_TRUE(worked);
        EXPECT_FALSE(offered.isEmpty());  // the menu came up
        EXPECT_FALSE(offered.contains(QStringLiteral("&Delete"))) << offered.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(offered.contains(QStringLiteral("&Rename"))) << offered.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(offered.contains(QStringLiteral("&New Folder")))
            << offered.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
        EXPECT_EQ(readBytes(kept), bytes);
    }
}

// The "Look in" list offers no folder visited in an earlier dialog that has gone since, whether it
// went before the dialog opened or while it was open (the list is renewed as it opens): Qt would
// tell of it in a box that reads its path as HTML.
TEST_F(PlainFileDialogTest, LookInOffersNoFolderThatHasGone) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const bool whileOpen : {false, true}) {
        for (const QString& name : names()) {
            SCOPED_TRACE(name.toStdString() + (whileOpen ? " | gone while the dialog is open" : ""));
            const std::unique_ptr<Window1> window = windowWithProject();
            const QString gone = makeFolder(QStringLiteral("visited/") + name);
            // An earlier dialog shows the folder; Qt keeps it among the folders visited lately.
            {
                ModalDriver driver;
                driver.then([&](QWidget* w) {
                    if (auto* dialog = qobject_cast<QFileDialog*>(w)) dialog->setDirectory(gone);
                    ModalDriver::cancel()(w);
                });
                window->LoadQuery()->trigger();
            }
            if (!whileOpen) {
                ASSERT_TRUE(QDir(gone).removeRecursively());
            }

            QStringList lookIn;
            std::vector<ShownBox> boxes;
            {
                ModalDriver driver;
                driver.then([&](QWidget* w) {
                    auto* combo = w->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
                    if (!combo) {
                        ADD_FAILURE() << "expected a file dialog, got " << w->windowTitle().toStdString();
                        w->close();
                        return;
                    }
                    if (whileOpen) {
                        if (!QDir(gone).removeRecursively()) ADD_FAILURE() << "could not remove the folder";
                        QTest::mousePress(combo, Qt::LeftButton);  // opens the list, as a click does
                        if (!combo->view()->isVisible()) ADD_FAILURE() << "the press did not open Look in's list";
                    } else {
                        combo->showPopup();
                    }
                    // Each entry holds the address of its folder (in the role after Qt::UserRole).
                    for (int i = 0; i < combo->count(); ++i)
                        lookIn << combo->itemData(i, Qt::UserRole + 1).toUrl().toLocalFile();
                    // Chosen where it is offered.
                    if (const int offered = lookIn.indexOf(gone); offered >= 0) {
                        QAbstractItemView* list = combo->view();
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                          list->visualRect(list->model()->index(offered, 0)).center());
                    }
                    combo->hidePopup();
                    ModalDriver::cancel()(w);
                });
                driver.then(readBox(boxes));
                window->LoadQuery()->trigger();
            }
            EXPECT_FALSE(lookIn.contains(gone))
                << lookIn.join(QStringLiteral(" | ")).toStdString();
            for (const ShownBox& box : boxes) EXPECT_EQ(box.format, Qt::PlainText) << box.text.toStdString();
        }
    }
}

// A save dialog adds its type's extension to a name typed without one, as the filter it shows
// says, and asks whether to replace a file of the name with that extension; a name with an
// extension keeps it.
TEST_F(PlainFileDialogTest, ASaveDialogAddsItsTypesExtensionToANameWithout) {
    const struct {
        const char* typed;
        const char* saved;  // "*" stands for the road's extension
        bool there;         // a file of that name is there already, and is replaced
    } cases[] = {
        {"sales", "sales*", false},
        {"sales", "sales*", true},
        {"sales.db", "sales.db", false},
        {"<b>x", "<b>x*", false},
    };
    const QByteArray old = "old bytes";
    for (const SaveRoad& road : saveRoads()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road.name) + " | " + c.typed + (c.there ? " | there" : ""));
            const std::unique_ptr<Window1> window = windowWithProject();
            const QString folder = road.folder();
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString saved = QString::fromLatin1(c.saved).replace(u'*', QString::fromLatin1(road.suffix));
            const QString target = QDir(folder).filePath(saved);
            if (c.there) {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(old), old.size());
            }

            std::vector<ShownBox> boxes;
            {
                ModalDriver driver;
                for (const ModalDriver::Step& step : road.before) driver.then(step);
                driver.then(typeName(QString::fromLatin1(c.typed)));
                if (c.there) driver.then(readBox(boxes, QStringLiteral("&Yes")));
                road.run(*window, folder);
            }

            EXPECT_TRUE(road.written(readBytes(target))) << readBytes(target).left(80).toStdString();
            if (saved != QString::fromLatin1(c.typed)) {
                EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(c.typed))));
            }
            if (c.there) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text, saved + QStringLiteral(" already exists.\nDo you want to replace it?"));
            } else {
                EXPECT_TRUE(boxes.empty());
            }
        }
    }
}

// The name of a folder typed into a save dialog opens that folder, with or without the type's
// extension: nothing asks to replace it and nothing is written.
TEST_F(PlainFileDialogTest, AFolderTypedIntoASaveDialogIsOpened) {
    const struct {
        const char* folder;  // "*" stands for the road's extension
        const char* typed;
    } cases[] = {
        {"archive", "archive"},
        {"kept*", "kept*"},
        {"older*", "older"},  // no "older" there: the name with the extension is the folder
    };
    for (const SaveRoad& road : saveRoads()) {
        for (const auto& c : cases) {
            const QString suffix = QString::fromLatin1(road.suffix);
            const QString folderName = QString::fromLatin1(c.folder).replace(u'*', suffix);
            const QString typed = QString::fromLatin1(c.typed).replace(u'*', suffix);
            SCOPED_TRACE(std::string(road.name) + " | " + folderName.toStdString() + " | " + typed.toStdString());
            const std::unique_ptr<Window1> window = windowWithProject();
            const QString folder = road.folder();
            const QString inside = QDir(folder).filePath(folderName);
            ASSERT_TRUE(QDir().mkpath(inside));
            const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

            QString shown;  // the folder the dialog shows after the name is typed
            bool stayed = false;
            QStringList seen;
            {
                ModalDriver driver;
                for (const ModalDriver::Step& step : road.before) driver.then(step);
                driver.then([&](QWidget* w) {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    typeName(typed)(w);
                    if (!dialog) return;
                    stayed = dialog->isVisible();
                    shown = dialog->directory().absolutePath();
                    if (stayed) dialog->reject();
                });
                road.run(*window, folder);
                seen = driver.seen;
            }
            EXPECT_TRUE(stayed);
            EXPECT_EQ(shown, QDir(inside).absolutePath());
            EXPECT_TRUE(seen.filter(QStringLiteral("already exists")).isEmpty())
                << seen.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
            EXPECT_TRUE(QDir(inside).isEmpty());
        }
    }
}

// A folder whose name holds an image tag that names a FIFO (an HTML reader turns "&#47;" into
// "/"), kept as an entry of the sidebar: the pointer resting on the entry shows its path as it
// stands, and opens nothing. Qt's own tool tip would read the path as HTML and open the FIFO on the
// window's thread, which would wait there for a writer.
TEST_F(PlainFileDialogTest, TheSidebarsToolTipReadsTheFolderAsItStands) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    const QString folder =
        makeFolder(QStringLiteral("<img src=") + QString(fifoPath).replace(u'/', QStringLiteral("&#47;")) + u'>');
    ASSERT_TRUE(QFileInfo(folder).isDir());
    const std::unique_ptr<Window1> window = windowWithProject();

    // What the tool tip reads as the pointer rests on a widget of the dialog, at `at`.
    const auto toolTipAt = [](QWidget* widget, const QPoint& at) {
        QToolTip::hideText();
        QHelpEvent rest(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &rest);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return tip;
    };
    QString entryTip;
    QString buttonTip;
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* sidebar = w->findChild<QListView*>(QStringLiteral("sidebar"));
            if (!dialog || !sidebar) {
                ADD_FAILURE() << "expected a file dialog with a sidebar, got " << w->windowTitle().toStdString();
                w->close();
                return;
            }
            dialog->setSidebarUrls({QUrl::fromLocalFile(folder)});
            QModelIndex entry;
            waitWorkingOnIt([&] {
                for (int row = 0; row < sidebar->model()->rowCount() && !entry.isValid(); ++row)
                    if (sidebar->model()->index(row, 0).data(Qt::UserRole + 1).toUrl() == QUrl::fromLocalFile(folder))
                        entry = sidebar->model()->index(row, 0);
                return entry.isValid();
            });
            if (entry.isValid()) entryTip = toolTipAt(sidebar->viewport(), sidebar->visualRect(entry).center());
            if (auto* back = w->findChild<QToolButton*>(QStringLiteral("backButton")))
                buttonTip = toolTipAt(back, back->rect().center());
            dialog->reject();
        });
        window->LoadQuery()->trigger();
    }
    EXPECT_FALSE(pipe.aReaderWaited());
    // The tool tip's text, read as the tool tip reads it, is the path as it stands.
    ASSERT_FALSE(entryTip.isEmpty());
    QTextDocument read;
    read.setHtml(entryTip);
    EXPECT_EQ(read.toPlainText(), folder) << entryTip.toStdString();
    // The dialog's other tool tips still show.
    read.setHtml(buttonTip);
    EXPECT_EQ(read.toPlainText(), QStringLiteral("Back")) << buttonTip.toStdString();
}

// The sidebar offers, as the dialog opens, only the folders that are there: an entry kept from an
// earlier dialog whose folder has gone since, or that names a FIFO, is left out.
TEST_F(PlainFileDialogTest, TheSidebarOffersOnlyFoldersThatAreThere) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    const std::unique_ptr<Window1> window = windowWithProject();
    const QString kept = makeFolder(QStringLiteral("kept"));
    const QString gone = makeFolder(QStringLiteral("gone/<b>x"));
    // An earlier dialog keeps the entries (Qt writes them into its settings file).
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w))
                dialog->setSidebarUrls(
                    {QUrl::fromLocalFile(kept), QUrl::fromLocalFile(gone), QUrl::fromLocalFile(fifoPath)});
            ModalDriver::cancel()(w);
        });
        window->LoadQuery()->trigger();
    }
    ASSERT_TRUE(QDir(gone).removeRecursively());

    QList<QUrl> offered;
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) offered = dialog->sidebarUrls();
            ModalDriver::cancel()(w);
        });
        window->LoadQuery()->trigger();
    }
    QStringList folders;
    for (const QUrl& url : offered) folders << url.toString();
    EXPECT_TRUE(offered.contains(QUrl::fromLocalFile(kept))) << folders.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(offered.contains(QUrl::fromLocalFile(gone))) << folders.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(offered.contains(QUrl::fromLocalFile(fifoPath))) << folders.join(QStringLiteral(" | ")).toStdString();
}

// A folder that another program renames away while the dialog shows it, then chosen in Look in:
// the program tells of it in plain text (Qt's own box would read the path as HTML, and an image
// tag in it naming a FIFO would hold the window), and the user stays in the dialog.
TEST_F(PlainFileDialogTest, LookInTellsOfAFolderGoneMeanwhileAsItStands) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    const QString folder = makeFolder(QStringLiteral("look/<img src=") +
                                      QString(fifoPath).replace(u'/', QStringLiteral("&#47;")) + u'>');
    const std::unique_ptr<Window1> window = windowWithProject();

    std::vector<ShownBox> boxes;
    bool offered = false;
    bool stayed = false;
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
            if (!dialog || !combo) {
                ADD_FAILURE() << "expected a file dialog, got " << w->windowTitle().toStdString();
                w->close();
                return;
            }
            dialog->setDirectory(folder);
            if (!QDir().rename(folder, tmp.filePath(QStringLiteral("look/moved")))) {
                ADD_FAILURE() << "could not rename the folder";
                dialog->reject();
                return;
            }
            combo->showPopup();
            for (int i = 0; i < combo->count() && !offered; ++i) {
                if (combo->itemData(i, Qt::UserRole + 1).toUrl() != QUrl::fromLocalFile(folder)) continue;
                offered = true;
                QAbstractItemView* list = combo->view();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(i, 0)).center());
            }
            combo->hidePopup();
            stayed = dialog->isVisible();
            dialog->reject();
        });
        driver.then(readBox(boxes));
        window->LoadQuery()->trigger();
    }
    ASSERT_TRUE(offered);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              folder + QStringLiteral("\nDirectory not found.\nPlease verify the correct directory name was given."));
    EXPECT_EQ(boxes[0].format, Qt::PlainText);
    EXPECT_TRUE(stayed);
}

// Look in still enters what it offers: a folder that is there, the root, and "Computer", the
// list of the file systems' roots.
TEST_F(PlainFileDialogTest, LookInEntersTheFolderChosen) {
    const QString start = makeFolder(QStringLiteral("a/b"));
    const std::unique_ptr<Window1> window = windowWithProject();
    const struct {
        QUrl entry;
        QString shown;  // the folder the dialog shows then; empty: the roots
    } cases[] = {
        {QUrl::fromLocalFile(tmp.filePath(QStringLiteral("a"))), tmp.filePath(QStringLiteral("a"))},
        {QUrl::fromLocalFile(QStringLiteral("/")), QStringLiteral("/")},
        {QUrl(QStringLiteral("file:")), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toString().toStdString());
        bool offered = false;
        QString shown;
        QStringList listed;
        {
            ModalDriver driver;
            driver.then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                auto* combo = w->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
                auto* files = w->findChild<QListView*>(QStringLiteral("listView"));
                if (!dialog || !combo || !files) {
                    ADD_FAILURE() << "expected a file dialog, got " << w->windowTitle().toStdString();
                    w->close();
                    return;
                }
                dialog->setDirectory(start);
                combo->showPopup();
                for (int i = 0; i < combo->count() && !offered; ++i) {
                    if (combo->itemData(i, Qt::UserRole + 1).toUrl() != c.entry) continue;
                    offered = true;
                    QAbstractItemView* list = combo->view();
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualRect(list->model()->index(i, 0)).center());
                }
                combo->hidePopup();
                const QModelIndex root = files->rootIndex();
                shown = root.isValid() ? dialog->directory().absolutePath() : QString();
                dialog->reject();
            });
            window->LoadQuery()->trigger();
            EXPECT_EQ(driver.seen.size(), 1) << driver.seen.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_TRUE(offered);
        EXPECT_EQ(shown, c.shown);
    }
}

// The sidebar keeps its "Computer" entry (the roots of the file systems), which names no folder,
// while the entries whose folders have gone are left out as the dialog opens.
TEST_F(PlainFileDialogTest, TheSidebarKeepsItsComputerEntry) {
    const std::unique_ptr<Window1> window = windowWithProject();
    const QString kept = makeFolder(QStringLiteral("kept"));
    const QString gone = makeFolder(QStringLiteral("gone"));
    const QUrl computer(QStringLiteral("file:"));
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w))
                dialog->setSidebarUrls({computer, QUrl::fromLocalFile(kept), QUrl::fromLocalFile(gone)});
            ModalDriver::cancel()(w);
        });
        window->LoadQuery()->trigger();
    }
    ASSERT_TRUE(QDir(gone).removeRecursively());

    QList<QUrl> offered;
    QStringList shown;
    {
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) offered = dialog->sidebarUrls();
            if (auto* sidebar = w->findChild<QListView*>(QStringLiteral("sidebar"))) {
                const QAbstractItemModel* entries = sidebar->model();
                for (int row = 0; row < entries->rowCount(); ++row) shown << entries->index(row, 0).data().toString();
            }
            ModalDriver::cancel()(w);
        });
        window->LoadQuery()->trigger();
    }
    EXPECT_EQ(offered, (QList<QUrl>{computer, QUrl::fromLocalFile(kept)}));
    EXPECT_TRUE(shown.contains(QStringLiteral("Computer"))) << shown.join(QStringLiteral(" | ")).toStdString();
}

// Look in's choice reaches the dialog, not Qt's own handler (which tells of a folder gone in a box
// that reads its path as HTML): the dialog takes that handler off as it shows. Where it finds
// nothing to take off (here taken off beforehand, as a Qt that wires Look in otherwise would leave
// it), Look in is turned off, so that no choice in it can reach Qt's handler.
TEST_F(PlainFileDialogTest, LookInIsTakenFromQtOrTurnedOff) {
    const auto takeOff = [](QComboBox* combo, QFileDialog& dialog) {
        return QObject::disconnect(combo, SIGNAL(textActivated(QString)), &dialog, SLOT(_q_goToDirectory(QString)));
    };
    for (const bool takenBefore : {false, true}) {
        SCOPED_TRACE(takenBefore ? "Qt's handler not found" : "as Qt wires it");
        PlainFileDialog dialog(nullptr, QStringLiteral("Look in"), tmp.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_TRUE(combo);
        if (takenBefore) {
            ASSERT_TRUE(takeOff(combo, dialog)) << "Qt no longer wires Look in this way";
        }
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60'000));
        EXPECT_FALSE(takeOff(combo, dialog)) << "Qt's handler is still connected";
        EXPECT_EQ(combo->isEnabled(), !takenBefore);
        dialog.reject();
    }
}
