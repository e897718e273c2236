#pragma once
// The question asked when one load brings two or more data files: load them as one batch
// ("On") or one by one ("Off")? Its only result is ModuleFileProcess::BatchMode, set by
// "Continue". The program keeps at most one instance; every close discards it, so each showing
// starts again at "Off".

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class WindowImportBatchModeCheck : public QDialog {
    Q_OBJECT
public:
    // The shared instance, made (with `parent`) when there is none: on first use and on the
    // first use after the last one was closed.
    static WindowImportBatchModeCheck* Instance(QWidget* parent = nullptr);

    // Shows the shared instance modally over `parent` and returns once it is closed; by then
    // "Continue" has set ModuleFileProcess::BatchMode, while the close box has left it alone.
    static void AskModal(QWidget* parent);

    QGroupBox* GroupBoxBatchMode;
    QRadioButton* RadioButtonFilesSameFormatOn;
    QRadioButton* RadioButtonFilesSameFormatOff;
    QLabel* LabelHelp;
    QPushButton* PushButtonContinue;

public slots:
    // Sets BatchMode to whether "On" is selected, then closes the window.
    void PushButtonContinue_Action();

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WindowImportBatchModeCheck(QWidget* parent);
};
