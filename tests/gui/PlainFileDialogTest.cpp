// The file dialogs of the program's commands ask their questions in plain text: a file name that
// looks like HTML reads exactly as it stands in "… already exists. Do you want to replace it?" and
// in "File not found", and an image tag in it opens nothing (an image tag naming a FIFO in the
// working folder would hold the window in the FIFO's open for good). Answering No keeps the user
// in the dialog and the old file as it was; the dialogs offer no command that deletes, renames or
// makes anything.

#include "gui/ShellFixture.h"
#include "gui/ShownBoxes.h"
#include "support/Fifo.h"

#include "engine/ClassDataFile.h"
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
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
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

ModalDriver::Step clickSaveInExportWindow() {
    return [](QWidget* w) {
        auto* save = w->findChild<QPushButton*>(QStringLiteral("PushButtonSave"));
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

    const QString query = QStringLiteral("SELECT 'written' AS a");
    struct Road {
        const char* name;
        const char* suffix;  // of the file chosen
        // Where the command's file goes.
        std::function<QString()> folder;
        // The steps for the windows that come before the file dialog.
        std::vector<ModalDriver::Step> before;
        // Runs the command on a main window with a project open.
        std::function<void(Window1&, const QString& folder)> run;
        // Whether the bytes are what the command writes.
        std::function<bool(const QByteArray&)> written;
    };
    const std::vector<Road> roads = {
        {"Save Database", ".sqlite", [this] { return project; }, {},
         [](Window1& window, const QString&) { window.SaveDB()->trigger(); },
         [](const QByteArray& bytes) { return bytes.startsWith(QByteArray("SQLite format 3\0", 16)); }},
        {"Save Query", ".txt",
         [this] { return QDir(project).filePath(QStringLiteral("Queries")); }, {},
         [&](Window1& window, const QString&) {
             window.TextAreaQuery()->setPlainText(query);
             window.SaveQuery()->trigger();
         },
         [&](const QByteArray& bytes) { return bytes == query.toUtf8(); }},
        {"Export", ".txt",
         [this] { return QDir(project).filePath(QStringLiteral("Data Output")); },
         {clickSaveInExportWindow()},
         [&](Window1& window, const QString&) {
             window.TextAreaQuery()->setPlainText(query);
             QTest::mouseClick(window.PushButtonRunQueryNew(), Qt::LeftButton);
             ASSERT_TRUE(QTest::qWaitFor([&] { return !window.queryRunner()->isRunning(); }, 60000));
             QTest::mouseClick(window.PushButtonExportQueryResults(), Qt::LeftButton);
         },
         [](const QByteArray& bytes) { return bytes.startsWith("a") && bytes.contains("written"); }},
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

    const QByteArray old = "old bytes";
    for (const Road& road : roads) {
        for (const QString& name : names()) {
            for (const bool replace : {false, true}) {
                SCOPED_TRACE(std::string(road.name) + " | " + name.toStdString() + (replace ? " | Yes" : " | No"));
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
                if (!model || !QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) > 0; }, 250)) {
                    ADD_FAILURE() << "the dialog did not list the folder";
                    dialog->reject();
                    return;
                }
                // Delete, then F2 with a new name typed, then New Folder (as the window they
                // belong to is active), then the right-click menu on the file.
                dialog->activateWindow();
                if (!QTest::qWaitForWindowActive(dialog, 100)) ADD_FAILURE() << "the dialog did not become active";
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

// The "Look in" list offers no folder visited in an earlier dialog that has gone since: Qt would
// tell of it in a box that reads its path as HTML.
TEST_F(PlainFileDialogTest, LookInOffersNoFolderThatHasGone) {
    const Fifo pipe(fifoPath);
    ASSERT_TRUE(pipe.made());
    for (const QString& name : names()) {
        SCOPED_TRACE(name.toStdString());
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
        ASSERT_TRUE(QDir(gone).removeRecursively());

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
                combo->showPopup();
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
