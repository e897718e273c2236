#pragma once
// The import window for a fixed-width data file: the file's first lines as they stand, line 0
// with blanks shown as "." on which the user marks the characters of each field (any key turns
// the selection into a row of the field list), the field list itself, layout templates, and the
// table name. Accept writes the ticked fields, the table name and "Remember" into the caller's
// record; nothing else writes into it.
//
// The field list's rules live in FixedWidthFieldsModel (engine), the template file format in
// FixedWidthLayoutTemplate (engine).

#include "engine/ClassDataFile.h"
#include "engine/FixedWidthFieldsModel.h"

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QString>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class UpDownArrows;

class WindowImportFixedWidth : public QDialog {
    Q_OBJECT
public:
    // Prepares the window for the record, which it keeps as DataFile. `rememberOffered` shows the
    // "Remember" box (a project is open and batch mode is off); `templateFolder` is where the
    // template dialogs start. Throws std::out_of_range when the record has no lines.
    WindowImportFixedWidth(ClassDataFile& DataFile, bool rememberOffered, const QString& templateFolder,
                           QWidget* parent = nullptr);

    // True until Accept; the caller reads it after the window closed.
    bool Cancelled = true;
    ClassDataFile& DataFile;
    // The line whose fields fill the Data column, within 0..FileLinesSampleSize.
    qsizetype FileLinesSampleRow = 0;
    // The last index of the sample lines: the last index of FileLines, at most 50.
    qsizetype FileLinesSampleSize = 0;

    // Controls.
    QPlainTextEdit* TextAreaRawFile;
    QTextEdit* TextAreaTabEditor;
    QTableView* ListboxFields;
    FixedWidthFieldsModel* ListboxFieldsModel;
    QPushButton* PushButtonAccept;
    QLabel* LabelCursorPosition;
    UpDownArrows* UpDownArrowsSelectDataRow;
    QLabel* LabelTableName;
    QLineEdit* TextFieldTableName;
    QPushButton* ButtonHelp;
    QCheckBox* CheckBoxSaveRequested;
    QGroupBox* GroupBoxImportFields;
    QPushButton* PushButtonTemplateCreate;
    QPushButton* PushButtonTemplateImport;
    QPushButton* PushButtonRefresh;

    // Text colours of the marked spans, by the row's position in the list.
    static const QColor SpanColourEven;
    static const QColor SpanColourOdd;

    // Fills the raw-file area with the sample lines joined by LF, each as ShownText shows it: a line
    // of more than 10,000 characters by its length and its first 10,000.
    void TextAreaRawFileRefresh();
    // Shows line 0 (at most 10,000 characters) in the marking area, blanks as ".", with the span
    // of every row of the list coloured and underlined (rows in list order, so a later row's
    // colour shows where spans overlap).
    void TextAreaTabEditorRefresh();
    // "Selection Start at " the 1-based start " and Length is " the length, in characters.
    void TextAreaTabEditor_SelChange();
    // A key pressed in the marking area while characters are selected adds them as a field; true
    // when the key was taken for that. Modifier keys alone and held-down repeats add nothing.
    // Return or Enter with nothing selected does nothing at all (it never reaches Accept).
    bool TextAreaTabEditor_KeyDown(const QKeyEvent& key);
    // Context click at `pos` (viewport coordinates) in the field list: "Add Row" or "Delete Row"
    // for the row there. True when a row was deleted.
    bool ListboxFields_MouseDown(const QPoint& pos);

public slots:
    // Shows the window modally over its parent window (not over the whole program) and returns
    // once it has closed.
    int exec() override;

    void PushButtonAccept_Action();
    void UpDownArrowsSelectDataRow_Up();
    void UpDownArrowsSelectDataRow_Down();
    void ButtonHelp_Pressed();
    void PushButtonTemplateCreate_Action();
    void PushButtonTemplateImport_Action();
    void PushButtonRefresh_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return or Enter presses the focused button, if any; the window has no default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void showMessage(const QString& text);

    bool rememberOffered_;
    QString templateFolder_;
};
