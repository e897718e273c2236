// The driver and the guard of modal windows (gui/ModalDriver.h). The driver answers each showing of
// a window once, by the steps queued, in the order the windows come up. The guard (made once in
// main.cpp) fails a test that a modal window holds up with nobody to answer it and closes the
// window, so that the test ends instead of waiting in exec() until the test runner's time limit.
#include "gui/ModalDriver.h"

#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<QDialog> plainBox() {
    return std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Ostrel"),
                                         QStringLiteral("Nobody answers this box."), QMessageBox::Ok);
}

// No escape button: close(), the Escape key and a driver's fallback are all refused.
std::unique_ptr<QDialog> boxWithoutEscape() {
    return std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Ostrel"),
                                         QStringLiteral("Keep the changes?"), QMessageBox::Save | QMessageBox::Discard);
}

// A dialog whose accept() first asks a question of its own, as the save dialog asks "… already
// exists. Do you want to replace it?". Once the question is answered Yes, the dialog is back on top
// of the modal windows, not yet hidden, until `whileBackOnTop` returns; answered No, it stays up.
class AskingDialog : public QDialog {
public:
    std::function<void()> whileBackOnTop;

    AskingDialog() { setWindowTitle(QStringLiteral("Save as")); }

    void accept() override {
        QMessageBox question(QMessageBox::Warning, QStringLiteral("Save as"), QStringLiteral("Replace it?"),
                             QMessageBox::Yes | QMessageBox::No, this);
        if (question.exec() != QMessageBox::Yes) return;
        if (whileBackOnTop) whileBackOnTop();
        QDialog::accept();
    }
};

// The guard's grace, shortened for a test of windows that truly nobody answers.
class ShortGrace {
public:
    explicit ShortGrace(int ms) : kept_(ModalGuard::graceMs) { ModalGuard::graceMs = ms; }
    ~ShortGrace() { ModalGuard::graceMs = kept_; }
    ShortGrace(const ShortGrace&) = delete;
    ShortGrace& operator=(const ShortGrace&) = delete;

private:
    int kept_;
};

ModalDriver::Step accept() {
    return [](QWidget* w) { static_cast<QDialog*>(w)->accept(); };
}

}  // namespace

// A window that comes back to the top while its own step still runs (its question closed, itself
// not yet hidden) is not a new window: it is not recorded or answered again, however long it stays
// there, and the next step goes to the next window that comes up. A window that stays up after
// its step, its question answered No, waits for its user again and takes the next step; a window
// shown again is a new showing.
TEST(ModalDriverTest, AWindowIsAnsweredOncePerShowingAndNeverWhileItsOwnStepRuns) {
    const struct {
        const char* what;
        QString answer;            // to the dialog's question
        QStringList seen;          // what the driver records
        bool nextForTheBox;        // the step after the dialog's went to the box shown after it
        int dialogResult;
    } cases[] = {
        {"replace answered Yes", QStringLiteral("&Yes"),
         {QStringLiteral("Save as"), QStringLiteral("Replace it?"), QStringLiteral("Shown after")}, true,
         QDialog::Accepted},
        {"replace answered No", QStringLiteral("&No"),
         {QStringLiteral("Save as"), QStringLiteral("Replace it?"), QStringLiteral("Save as")}, false,
         QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModalDriver driver;
        AskingDialog dialog;
        int looksBackOnTop = 0;
        // The driver looks at the modal windows several times with the dialog back on top.
        dialog.whileBackOnTop = [&] {
            const int from = driver.looks();
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.looks() >= from + 3; }, 60'000));
            looksBackOnTop = driver.looks() - from;
        };
        bool nextForTheBox = false;
        driver.then(accept());
        driver.then(ModalDriver::clickButton(c.answer));
        driver.then([&](QWidget* w) {
            nextForTheBox = qobject_cast<QMessageBox*>(w) != nullptr;
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        EXPECT_EQ(dialog.exec(), c.dialogResult);
        if (c.nextForTheBox) {
            EXPECT_GE(looksBackOnTop, 3);
            QMessageBox after(QMessageBox::Information, QStringLiteral("Ostrel"), QStringLiteral("Shown after"),
                              QMessageBox::Ok);
            after.exec();
        }
        EXPECT_EQ(driver.seen, c.seen);
        EXPECT_EQ(nextForTheBox, c.nextForTheBox);
    }

    // The same dialog shown twice is answered twice, each showing by its own step.
    ModalDriver driver;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Twice"));
    driver.then(accept());
    driver.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("Twice"), QStringLiteral("Twice")}));
}

TEST(ModalGuardTest, AModalWindowNobodyAnswersFailsTheTestNamingItAndIsClosed) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<QDialog>()> make;
        bool driver;  // a driver is alive while the window is up, with these steps
        std::vector<ModalDriver::Step> steps;
        std::string named;
    } cases[] = {
        {"a message box, no driver", plainBox, false, {}, "message box \"Ostrel\": Nobody answers this box."},
        {"a dialog, no driver",
         [] {
             auto dialog = std::make_unique<QDialog>();
             dialog->setWindowTitle(QStringLiteral("Nobody answers this dialog"));
             return dialog;
         },
         false,
         {},
         "QDialog \"Nobody answers this dialog\""},
        {"a box a driver without steps cannot close", boxWithoutEscape, true, {},
         "message box \"Ostrel\": Keep the changes?"},
        {"a box whose button the driver's step does not find", boxWithoutEscape, true,
         {ModalDriver::clickButton(QStringLiteral("Cancel"))}, "message box \"Ostrel\": Keep the changes?"},
    };
    // Nobody answers these windows: a short grace ends each as it would end after the usual one.
    const ShortGrace grace(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QDialog> window = c.make();
        std::unique_ptr<ModalDriver> driver;
        if (c.driver) {
            driver = std::make_unique<ModalDriver>();
            for (const ModalDriver::Step& step : c.steps) driver->then(step);
        }
        EXPECT_NONFATAL_FAILURE(window->exec(), c.named);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (driver) {
            EXPECT_EQ(driver->seen, QStringList{static_cast<QMessageBox*>(window.get())->text()});
        }
    }
}
