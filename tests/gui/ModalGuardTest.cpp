// The guard of modal windows (ModalGuard in gui/ModalDriver.h, made once in main.cpp): a modal
// window that holds a test up with nobody to answer it fails that test and is closed, so that the
// test ends at once instead of waiting in exec() until the test runner's time limit.
#include "gui/ModalDriver.h"

#include <QDialog>
#include <QMessageBox>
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

}  // namespace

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
