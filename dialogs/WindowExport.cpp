/*
 * Offers a tab or comma separator and either saves ExportData to a file or copies it to the
 * clipboard. The caller fills ExportData and ExportDataItems before showing; showEvent writes the
 * count into the label. accept, reject and the close button all pass through done(), which empties
 * both before the base class finishes. Saving picks the project's "Data Output" folder or
 * Documents and asks the session's host for a path. It writes through FileWrite::writeWhole; a
 * failed write reports why and leaves the window open.
 */
#include "dialogs/WindowExport.h"

#include "engine/FileActivity.h"
#include "engine/Projects.h"
#include "engine/Session.h"
#include "engine/ShownName.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

WindowExport::WindowExport(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setWindowTitle(QStringLiteral("Export Options"));
    // CustomizeWindowHint with only title and close hints leaves no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(334, 181);

    RadioButtonCSV = new QRadioButton(QStringLiteral("CSV"), this);
    RadioButtonCSV->setObjectName(QStringLiteral("RadioButtonCSV"));
    RadioButtonCSV->setGeometry(62, 50, 100, 20);
    RadioButtonCSV->setToolTip(QStringLiteral("Comma Separated Values. Best for importing to other programs. "));

    RadioButtonTAB = new QRadioButton(QStringLiteral("TAB"), this);
    RadioButtonTAB->setObjectName(QStringLiteral("RadioButtonTAB"));
    RadioButtonTAB->setGeometry(62, 82, 100, 20);
    RadioButtonTAB->setToolTip(QStringLiteral("Tab Separated Values. Best for pasting directly to spreadsheets. "));
    // Both radio buttons share this parent, so they are mutually exclusive; Tab is the starting
    // choice.
    RadioButtonTAB->setChecked(true);

    LabelItemCount = new QLabel(QStringLiteral("Untitled"), this);
    LabelItemCount->setObjectName(QStringLiteral("LabelItemCount"));
    LabelItemCount->setGeometry(49, 141, 237, 20);
    LabelItemCount->setAlignment(Qt::AlignCenter);

    PushButtonSave = new QPushButton(QStringLiteral("Save"), this);
    PushButtonSave->setObjectName(QStringLiteral("PushButtonSave"));
    PushButtonSave->setGeometry(217, 27, 80, 22);
    PushButtonSave->setDefault(true);

    PushButtonCopy = new QPushButton(QStringLiteral("Copy"), this);
    PushButtonCopy->setObjectName(QStringLiteral("PushButtonCopy"));
    PushButtonCopy->setGeometry(217, 50, 80, 22);

    connect(PushButtonSave, &QPushButton::clicked, this, &WindowExport::PushButtonSave_Action);
    connect(PushButtonCopy, &QPushButton::clicked, this, &WindowExport::PushButtonCopy_Action);
}

// Read at the moment of each action, so switching the radio buttons before a retry takes effect.
QChar WindowExport::separator() const { return RadioButtonTAB->isChecked() ? QChar(u'\t') : QChar(u','); }

void WindowExport::showEvent(QShowEvent* event) {
    // Runs on every show, so a reused window shows the count set before this showing.
    Event_Open();
    QDialog::showEvent(event);
}

void WindowExport::Event_Open() {
    // For example, 42 gives "42 Items".
    LabelItemCount->setText(QString::number(ExportDataItems) + QStringLiteral(" Items"));
}

void WindowExport::Event_Close() {
    ExportData = ExportReport();
    ExportDataItems = 0;
}

void WindowExport::done(int result) {
    // Clearing before the base done() means the report is already gone when exec() returns.
    Event_Close();
    QDialog::done(result);
}

FileWrite::Outcome WindowExport::SaveReport(const QString& path, QChar separator) {
    // The separator is captured by value; ExportData is read, not emptied, so a failed write
    // leaves it for another try.
    return FileWrite::writeWhole(
        path, [this, separator](QIODevice& out) { return ExportData.writeTo(out, separator, &session_.yield); });
}

void WindowExport::PushButtonSave_Action() {
    const bool tab = RadioButtonTAB->isChecked();
    const QString folder = ModuleFileProcess::ProjectIsOpen(session_.project)
                               ? ModuleFileProcess::ProjectSubfolder(session_.project, QStringLiteral("Data Output"))
                               : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested name and filter follow the separator: Tab gives Export.txt with "Text
    // (*.txt)", comma gives Export.csv with "CSV (*.csv)".
    const QString path = session_.host().chooseSaveFile(
        folder, QStringLiteral("Select location for file"),
        tab ? QStringLiteral("Export.txt") : QStringLiteral("Export.csv"),
        tab ? QStringLiteral("Text (*.txt)") : QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) {  // the dialog was cancelled: the export ends
        reject();
        return;
    }
    // On failure the message carries the write's reason worded with the path, and returning
    // without closing keeps the report.
    if (const FileWrite::Outcome written = SaveReport(path, separator()); !written) {
        session_.host().messageBox(QStringLiteral("Unable to save. File may already be open? (") + ShownWords(written.reason, {path}) +
                                   QLatin1Char(')'));
        return;
    }
    FileActivity::add(session_.host(), path, QStringLiteral("Export Saved"));
    // accept goes through done(), which empties the report after the successful save.
    accept();
}

void WindowExport::PushButtonCopy_Action() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString());
    // The text is built with the separator chosen at the moment of copying.
    clipboard->setText(ExportData.text(separator(), &session_.yield));
    session_.host().messageBox(QString::number(ExportDataItems) +
                              QStringLiteral(" items exported to system clipboard. Ready to paste."));
    accept();
}
