// The batch question asked before a load of two or more files.
#include "import/WindowImportBatchModeCheck.h"

#include "engine/Session.h"
#include "support/EngineTest.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class BatchQuestionTest : public EngineTest {
protected:
    // Shows the question over `parent` and lets `act` work on the open window; the mode chosen
    // with Continue, or nothing.
    std::optional<bool> ask(QWidget* parent, const std::function<void(WindowImportBatchModeCheck&)>& act) {
        // ask returns what AskModal returns. The closure below writes into seen, so the pointer
        // has to outlive the timer. It is a QPointer so that it turns null when the window is
        // deleted.
        QPointer<WindowImportBatchModeCheck> seen;
        // A zero-delay timer fires only once AskModal's own modal event loop is running, so the
        // lambda finds the question as the active modal widget. If another modal window is up
        // instead, it is closed so that the test does not hang on a window nothing will close.
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<WindowImportBatchModeCheck*>(QApplication::activeModalWidget());
            if (!seen) {
                ADD_FAILURE() << "the question is not the active modal window";
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
                return;
            }
            EXPECT_EQ(seen->parentWidget(), parent);
            act(*seen);
        });
        const std::optional<bool> chosen = WindowImportBatchModeCheck::AskModal(parent);
        // AskModal must have deleted the window by the time it returns, which the null QPointer
        // shows.
        EXPECT_TRUE(seen.isNull()) << "the closed window is discarded";
        return chosen;
    }
    // What the loading road does with the answer: Continue sets the mode, the close box keeps it.
    void askAndApply(QWidget* parent, const std::function<void(WindowImportBatchModeCheck&)>& act) {
        // An empty answer from the close box leaves BatchMode as it was; only Continue writes it.
        if (const std::optional<bool> chosen = ask(parent, act)) session.batch.BatchMode = *chosen;
    }
    QMainWindow mainWindow;
};

// Clicks "On" where its indicator is, as a user does.
void chooseOn(WindowImportBatchModeCheck& w) {
    QRadioButton* on = w.RadioButtonFilesSameFormatOn;
    // The point is 8 pixels in and halfway down the button, where the indicator sits. The click
    // goes through the button's own hit test rather than setChecked.
    QTest::mouseClick(on, Qt::LeftButton, {}, QPoint(8, on->height() / 2));
    EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(w.RadioButtonFilesSameFormatOff->isChecked());
}

}  // namespace

TEST_F(BatchQuestionTest, NewQuestionStartsAtOffWithItsTexts) {
    // Instance() gives a fresh window here, since no earlier one is open. The size and texts are
    // checked before it is shown.
    WindowImportBatchModeCheck* w = WindowImportBatchModeCheck::Instance();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Multi File Precheck"));
    EXPECT_EQ(w->size(), QSize(454, 378));
    EXPECT_EQ(w->GroupBoxBatchMode->title(), QStringLiteral("Batch Mode"));
    EXPECT_EQ(w->RadioButtonFilesSameFormatOn->text(), QStringLiteral("On"));
    EXPECT_EQ(w->RadioButtonFilesSameFormatOff->text(), QStringLiteral("Off"));
    EXPECT_FALSE(w->RadioButtonFilesSameFormatOn->isChecked());
    EXPECT_TRUE(w->RadioButtonFilesSameFormatOff->isChecked());
    EXPECT_EQ(w->LabelHelp->text(),
              QStringLiteral("Turn Batch Mode ON if ALL of the files in this batch have the same data layout, and the "
                             "data should be combined."));
    EXPECT_EQ(w->PushButtonContinue->text(), QStringLiteral("Continue"));
    EXPECT_TRUE(w->PushButtonContinue->isDefault());
    w->show();
    // Geometry only settles once the window is exposed. The 60-second limit just ends a hung run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 60'000));
    EXPECT_LT(w->RadioButtonFilesSameFormatOn->y(), w->RadioButtonFilesSameFormatOff->y());
    EXPECT_LT(w->GroupBoxBatchMode->geometry().bottom(), w->LabelHelp->geometry().top());
    EXPECT_LT(w->LabelHelp->geometry().bottom(), w->PushButtonContinue->geometry().top());
    w->close();
}

TEST_F(BatchQuestionTest, ContinueSetsBatchModeFromTheChoiceAndTheCloseBoxLeavesIt) {
    const struct {
        const char* what;
        bool before;
        bool chooseOn;
        bool viaContinue;
        bool after;
    } cases[] = {
        {"Off, Continue", false, false, true, false},
        {"On, Continue", false, true, true, true},
        {"Off, Continue resets an earlier true", true, false, true, false},
        {"On, close box", false, true, false, false},
        {"Off, close box keeps an earlier true", true, false, false, true},
    };
    for (const auto& c : cases) {
        session.batch.BatchMode = c.before;
        askAndApply(&mainWindow, [&](WindowImportBatchModeCheck& w) {
            if (c.chooseOn) chooseOn(w);
            if (c.viaContinue)
                QTest::mouseClick(w.PushButtonContinue, Qt::LeftButton);
            else
                w.close();
        });
        // The case's name is printed with a failure, so the row that failed can be told apart.
        EXPECT_EQ(session.batch.BatchMode, c.after) << c.what;
    }
}

TEST_F(BatchQuestionTest, EnterPressesContinue) {
    for (bool on : {false, true}) {
        session.batch.BatchMode = !on;
        askAndApply(&mainWindow, [&](WindowImportBatchModeCheck& w) {
            if (on) chooseOn(w);
            // Return acts because Continue is the window's default button, as the first test
            // checks.
            QTest::keyClick(&w, Qt::Key_Return);
        });
        EXPECT_EQ(session.batch.BatchMode, on);
    }
}

TEST_F(BatchQuestionTest, EveryShowingStartsAtOffAfterEitherWayOfClosing) {
    // "On" chosen, then closed by its close box: the next question still starts at "Off".
    askAndApply(&mainWindow, [](WindowImportBatchModeCheck& w) {
        chooseOn(w);
        w.close();
    });
    // The earlier showing left On checked and was closed by its close box. This one must still
    // start at Off.
    askAndApply(&mainWindow, [](WindowImportBatchModeCheck& w) {
        EXPECT_TRUE(w.RadioButtonFilesSameFormatOff->isChecked());
        chooseOn(w);
        // Calling the slot directly ends the question as Continue does; the check below shows
        // BatchMode turned true.
        w.PushButtonContinue_Action();
    });
    EXPECT_TRUE(session.batch.BatchMode);
    askAndApply(&mainWindow, [](WindowImportBatchModeCheck& w) {
        EXPECT_TRUE(w.RadioButtonFilesSameFormatOff->isChecked());
        EXPECT_FALSE(w.RadioButtonFilesSameFormatOn->isChecked());
        w.close();
    });
    // The close box leaves the true from the Continue before it.
    EXPECT_TRUE(session.batch.BatchMode);
}

TEST_F(BatchQuestionTest, OneInstanceUntilItCloses) {
    QPointer<WindowImportBatchModeCheck> first = WindowImportBatchModeCheck::Instance();
    // Until it closes, Instance() hands back the same window.
    EXPECT_EQ(WindowImportBatchModeCheck::Instance(), first.data());
    first->RadioButtonFilesSameFormatOn->setChecked(true);
    first->PushButtonContinue_Action();
    // Continue closes the window, but deletion waits for the event loop, so first is still
    // readable here.
    ASSERT_FALSE(first.isNull());  // deleted only once the event loop runs
    // The answer stays on the closing window as an optional, true because On was checked.
    EXPECT_EQ(first->BatchMode, std::optional<bool>(true));
    // With the first window closing, Instance() builds a new one, which starts at Off.
    WindowImportBatchModeCheck* second = WindowImportBatchModeCheck::Instance();
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(second->RadioButtonFilesSameFormatOff->isChecked());
    second->close();
    // Delivering the pending deferred deletes removes the first window, which nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}
