#pragma once
// The question asked when one load brings two or more data files: load them as one batch
// ("On") or one by one ("Off")? Its only result is the batch mode chosen with "Continue"; the
// close box gives none. The program keeps at most one instance; every close discards it, so each
// showing starts again at "Off".

#include <QDialog>
#include <optional>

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

    // Shows the shared instance modally over `parent` and returns once it is closed: the mode
    // chosen with "Continue", nothing after the close box.
    static std::optional<bool> AskModal(QWidget* parent);

    // The mode chosen with "Continue"; empty until then.
    std::optional<bool> BatchMode;

    QGroupBox* GroupBoxBatchMode;
    QRadioButton* RadioButtonFilesSameFormatOn;
    QRadioButton* RadioButtonFilesSameFormatOff;
    QLabel* LabelHelp;
    QPushButton* PushButtonContinue;

public slots:
    // Records whether "On" is selected as the chosen mode, then closes the window.
    void PushButtonContinue_Action();

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WindowImportBatchModeCheck(QWidget* parent);
};
