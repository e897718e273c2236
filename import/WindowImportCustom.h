#pragma once
// The import window for a data file whose delimiter, field count and column names the analysis
// could not settle: the user states them (or takes them from a preset), tries them on the sample
// lines and the column list, sets the table name, the naming rule and the included columns, and
// accepts. The delimiter, code and field-count boxes write into the caller's record as they
// change (so do "Try Settings" and the presets); Accept writes the table name and the column list.
//
// The settings logic lives in CustomImportForm; this window shows it and forwards the user's edits.

#include "engine/ClassDataFile.h"
#include "engine/CustomImportForm.h"
#include "engine/ImportFilePresets.h"

#include <QDialog>

#include <vector>

class ImportColumnsModel;
class OneLineBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class UpDownArrows;

class WindowImportCustom : public QDialog {
    Q_OBJECT
public:
    // Prepares the window for the record (kept as DataFile; it must outlive the window). "Remember"
    // is shown only when `rememberOffered` (a project is open and batch mode is off). The presets
    // are listed in the preset box and must outlive the window; so must the SQL log, where a
    // column name SQLite refuses is reported (none: not reported).
    WindowImportCustom(ClassDataFile& DataFile, bool rememberOffered,
                       const ModuleImportFilePresets::PresetTable& presets, QWidget* parent = nullptr,
                       SqlLog* log = nullptr);

    // True until Accept; the caller reads it after the window closed.
    bool Cancelled = true;
    ClassDataFile& DataFile;

    // The settings behind the boxes: the sample row and size, which sample lines fit, the
    // include tracker.
    CustomImportForm& form() { return form_; }

    // Controls, in creation order (also the tab order).
    QTableView* ListboxColumns;
    ImportColumnsModel* ListboxColumnsModel;
    QPlainTextEdit* TextAreaSample;
    QPushButton* PushButtonAccept;
    QLineEdit* TextFieldSkipLineStartingWith;
    QLabel* LabelSkipIfBegins;
    UpDownArrows* UpDownArrowsSampleRow;
    QLineEdit* TextFieldTableName;
    QLabel* LabelTableName;
    QButtonGroup* RadioGroupFieldNameRules;  // id 0 "Simplified", id 1 "Strict"
    QRadioButton* RadioButtonSimplified;
    QRadioButton* RadioButtonStrict;
    QLabel* LabelSamplRow;
    QLabel* LabelFieldNaming;
    QLineEdit* TextFieldSkipLineContaining;
    QLabel* LabelSkipIfContains;
    QLineEdit* TextFieldRemovePhrase;
    QLabel* LabelSkipIfContains1;
    QLineEdit* TextFieldDelimiter;
    QLabel* LabelDelimiter;
    QLineEdit* TextFieldFieldCount;
    QLabel* LabelFieldCount;
    QLineEdit* TextFieldDelimiterChr;
    QLabel* LabelDelimiterChr;
    QPushButton* PushButtonUpdate;
    QLabel* LabelHeaderEntry;
    QPushButton* PushButtonTestHeaders;
    QLineEdit* TextFieldHeaders;
    QLabel* LabelFieldPreset;
    QComboBox* ComboBoxPresetSelect;
    QPushButton* PushButtonHelp;
    QCheckBox* CheckBoxSaveRequested;

    // Background colours of the header box: the header has the expected number of fields, or not.
    static const QColor HeaderFits;
    static const QColor HeaderDoesNotFit;

    // Fills the sample area: every sample line, those that do not fit the boxes in grey.
    void TextAreaSampleRefresh();
    // Rebuilds the column list from the record, the sample row and the naming rule; names typed
    // and boxes changed since the last build are lost.
    void ListBoxColumnsRefresh();
    // Context click at `pos` (viewport coordinates) in the column list: on a row, offers
    // "Uncheck Selected" and "Check Selected" for every selected row. True when a command ran.
    bool ListboxColumns_MouseDown(const QPoint& pos);
    // Context click at `pos` (viewport coordinates) in the sample: offers "Send selected text to
    // Headers box" and "Use selected for field count". True only after the first.
    bool TextAreaSample_MouseDown(const QPoint& pos);

public slots:
    void UpDownArrowsSampleRow_Up();
    void UpDownArrowsSampleRow_Down();
    void RadioGroupFieldNameRules_SelectionChanged(int index);
    void PushButtonAccept_Action();
    void PushButtonHelp_Action();
    void PushButtonUpdate_Action();
    void PushButtonTestHeaders_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // Puts the form's box texts and the header colour on screen without running the handlers.
    void showFormBoxes();
    void showMessage(const QString& text);

    // What the user selected in the sample, as the lines themselves hold it. Of a line shown by its
    // beginning and length the selection takes the characters selected in the beginning; from
    // within the length in front of it, the line from its start; to the "…", the line to its end.
    QString selectedSampleText() const;

    bool rememberOffered_;
    CustomImportForm form_;
    // The header box's value: the whole header line, whatever the box shows of it.
    OneLineBox* headerBox_ = nullptr;
    // The sample as the form gave it, and where each of its lines stands in it and on screen.
    struct ShownLine {
        qsizetype shownStart = 0;  // in the sample area
        qsizetype shownLength = 0;
        qsizetype start = 0;       // in sampleText_
        qsizetype length = 0;
        // Of a line shown by its beginning and length: the UTF-16 units in front of the beginning
        // and of the beginning itself (0 and `length` for a line shown whole).
        qsizetype beginningAt = 0;
        qsizetype beginningLength = 0;
    };
    QString sampleText_;
    std::vector<ShownLine> shownLines_;
    // Set while a change of the preset box's text has just applied the preset, so that the
    // activation of the same pick does not apply it twice.
    bool presetAppliedByTextChange_ = false;
};
