/*
 * Asks whether the files of a batch share one layout, in a modal dialog reached through one shared
 * instance. AskModal gets that instance, moves it under the asking widget, runs it and reads
 * BatchMode as it finishes. Continue stores the state of the On button before accepting. Closing
 * drops the shared pointer and deletes the window, so each question builds a fresh dialog.
 */
#include "import/WindowImportBatchModeCheck.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A guarded pointer that turns null once the dialog is deleted, and is also cleared on close, so
// Instance never returns a finished window.
QPointer<WindowImportBatchModeCheck> sharedInstance;
}  // namespace

WindowImportBatchModeCheck* WindowImportBatchModeCheck::Instance(QWidget* parent) {
    if (!sharedInstance) sharedInstance = new WindowImportBatchModeCheck(parent);
    return sharedInstance;
}

std::optional<bool> WindowImportBatchModeCheck::AskModal(QWidget* parent) {
    QPointer<WindowImportBatchModeCheck> window = Instance(parent);
    // setParent without flags would reset the window flags and make the dialog a child widget;
    // passing its current flags keeps it a window.
    if (window->parentWidget() != parent) window->setParent(parent, window->windowFlags());
    std::optional<bool> chosen;
    // The answer is taken as the window closes, before it deletes itself.
    QObject::connect(window, &QDialog::finished, window, [&chosen, w = window.data()] { chosen = w->BatchMode; });
    // exec blocks until the dialog closes, so the lambda has already written the local chosen when
    // it is returned.
    window->exec();
    return chosen;
}

WindowImportBatchModeCheck::WindowImportBatchModeCheck(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint) {
    // Deleting on close goes with done clearing sharedInstance: no closed dialog is kept for
    // reuse.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Multi File Precheck"));
    setSizeGripEnabled(true);
    resize(454, 378);

    GroupBoxBatchMode = new QGroupBox(QStringLiteral("Batch Mode"), this);
    RadioButtonFilesSameFormatOn = new QRadioButton(QStringLiteral("On"), GroupBoxBatchMode);
    RadioButtonFilesSameFormatOff = new QRadioButton(QStringLiteral("Off"), GroupBoxBatchMode);
    // Off is preselected, so Continue without a choice answers false.
    RadioButtonFilesSameFormatOff->setChecked(true);
    auto* groupLayout = new QVBoxLayout(GroupBoxBatchMode);
    groupLayout->addWidget(RadioButtonFilesSameFormatOn);
    groupLayout->addWidget(RadioButtonFilesSameFormatOff);

    LabelHelp = new QLabel(QStringLiteral("Turn Batch Mode ON if ALL of the files in this batch have the same data "
                                          "layout, and the data should be combined."),
                           this);
    LabelHelp->setWordWrap(true);
    LabelHelp->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette helpPalette = LabelHelp->palette();
    helpPalette.setColor(QPalette::WindowText, Qt::black);
    LabelHelp->setPalette(helpPalette);

    PushButtonContinue = new QPushButton(QStringLiteral("Continue"), this);
    PushButtonContinue->setDefault(true);
    PushButtonContinue->setAutoDefault(true);
    connect(PushButtonContinue, &QPushButton::clicked, this, &WindowImportBatchModeCheck::PushButtonContinue_Action);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(GroupBoxBatchMode);
    layout->addWidget(LabelHelp);
    layout->addStretch(1);
    layout->addWidget(PushButtonContinue, 0, Qt::AlignRight);
}

void WindowImportBatchModeCheck::PushButtonContinue_Action() {
    BatchMode = RadioButtonFilesSameFormatOn->isChecked();
    accept();
}

// However it closes, this instance is finished: the next question gets a fresh one.
void WindowImportBatchModeCheck::done(int result) {
    // Only this instance's own entry is cleared, so a newer shared dialog stays registered.
    if (sharedInstance == this) sharedInstance = nullptr;
    QDialog::done(result);
}

void WindowImportBatchModeCheck::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // Checked after the base handler, since only an accepted close ends the dialog; an ignored one
    // leaves it shared.
    if (event->isAccepted() && sharedInstance == this) sharedInstance = nullptr;
}
