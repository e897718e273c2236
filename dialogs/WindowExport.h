#pragma once
// The export options window: the user picks Tab or comma as the separator and saves the report
// (ExportData) to a file or copies it to the clipboard. Every close, however it comes, empties
// the report and its count. A failed save keeps the window open, with the report intact, so the
// user may try again with either separator.

#include "engine/ExportReport.h"
#include "engine/FileWrite.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class Session;

class WindowExport : public QDialog {
    Q_OBJECT
public:
    // The session gives the project folder, the file dialog and the messages.
    explicit WindowExport(Session& session, QWidget* parent = nullptr);

    // The report and its number of data rows (the heading line not counted), set before the
    // window is shown.
    ExportReport ExportData;
    qint64 ExportDataItems = 0;

    QRadioButton* RadioButtonCSV = nullptr;
    QRadioButton* RadioButtonTAB = nullptr;
    QLabel* LabelItemCount = nullptr;
    QPushButton* PushButtonSave = nullptr;
    QPushButton* PushButtonCopy = nullptr;

    // The separator the radio buttons choose.
    QChar separator() const;

    // Asks for the target file and writes the report there atomically.
    void PushButtonSave_Action();
    // Puts the report on the clipboard.
    void PushButtonCopy_Action();
    // Shows the count of rows.
    void Event_Open();
    // Empties the report and its count.
    void Event_Close();

    void done(int result) override;

    // Writes the report to the file, whole or not at all: the old file survives a failed write.
    FileWrite::Outcome SaveReport(const QString& path, QChar separator);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Session& session_;
};
