#pragma once
// The import window for a delimited data file whose first line holds the column names: the user
// settles the table name, each column's SQL name, which columns go into the table and whether
// the settings are remembered. The window edits the caller's record only when Accept is pressed
// and the load can take the settings (and, when they are to be remembered, the settings file can
// hold them); otherwise it says why and stays open.
//
// The column list's data and rules live in ImportColumnsModel (engine/ImportColumns.h), so that
// they can be used and tested without a visible window; the shared controls in ImportWidgets.

#include "engine/ClassDataFile.h"
#include "import/ImportWidgets.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

class WindowImportDelimited : public QDialog {
    Q_OBJECT
public:
    // Prepares the window for the record, which it keeps as DataFile and does not change until
    // Accept. "Remember" is offered only when `rememberOffered` (a project is open and batch mode
    // is off). Throws (std::out_of_range) when the record cannot be shown: no lines, or more
    // column names than DelimiterGuessedFieldUbound + 1 or than header texts or exclude flags.
    WindowImportDelimited(ClassDataFile& DataFile, bool rememberOffered, QWidget* parent = nullptr);

    // True until Accept; the caller reads it after the window closed.
    bool Cancelled = true;
    ClassDataFile& DataFile;
    // The line whose fields fill the Data column, within 0..FileLinesSampleSize.
    qsizetype FileLinesSampleRow = 0;
    // The last index of the sample lines: the last index of FileLines, at most 50.
    qsizetype FileLinesSampleSize = 0;
    // The starting Include state of each expected field.
    QList<bool> HeaderIncludeTracker;

    // Controls, in creation order.
    QTableView* ListboxColumns;
    ImportColumnsModel* ListboxColumnsModel;
    QPlainTextEdit* TextAreaSample;
    QPushButton* PushButtonAccept;
    QLineEdit* TextFieldSkipLineStartingWith;
    QLabel* LabelSkipIfBegins;
    UpDownArrows* UpDownArrows1;
    QLineEdit* TextFieldTableName;
    QLabel* LabelTableName;
    QButtonGroup* RadioGroupFieldNameRules;  // id 0 "Simplified", id 1 "Strict"
    QRadioButton* RadioButtonSimplified;
    QRadioButton* RadioButtonStrict;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* TextFieldSkipLineContaining;
    QLabel* LabelSkipIfContains;
    QLineEdit* TextFieldRemovePhrase;
    QLabel* LabelSkipIfContains1;
    QCheckBox* CheckBoxSaveRequested;

    // The table name proposed for a data file: the part of its name before the first ".",
    // cleaned for SQL.
    static QString ProposedTableName(const QString& dataFileName);
    // The last index of the sample lines of a record: its last line index, at most 50.
    static qsizetype SampleSizeOf(const ClassDataFile& record);
    // Lines 0..sampleSize of the record joined by LF; a line break inside a record (a quoted
    // value that holds one) is shown as the mark U+21B5, so each record keeps one row, and a
    // record of more than 10,000 characters by its beginning and length (ShownText).
    static QString SampleTextOf(const ClassDataFile& record, qsizetype sampleSize);

    // Fills the sample area.
    void TextAreaSampleRefresh();
    // Rebuilds the column list from the record, the sample row and the naming rule; names typed
    // and boxes changed since the last build are lost.
    void ListBoxColumnsRefresh();
    // Context click at `pos` (viewport coordinates) in the column list: on a row, offers
    // "Uncheck Selected" and "Check Selected" for every selected row. True when a command ran.
    bool ListboxColumns_MouseDown(const QPoint& pos);

public slots:
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void RadioGroupFieldNameRules_SelectionChanged(int index);
    void PushButtonAccept_Action();

private:
    void buildControls();
};
