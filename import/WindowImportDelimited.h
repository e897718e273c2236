#pragma once
// The import window for a delimited data file whose first line holds the column names: the user
// settles the table name, each column's SQL name, which columns go into the table and whether
// the settings are remembered. The window edits the caller's record only when Accept is pressed.
//
// The column list lives in ImportColumnsModel so that its rules (naming rule, duplicate names,
// the sample row's fields) can be used and tested without a visible window.

#include "engine/ClassDataFile.h"
#include "engine/ImportSample.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QFont>
#include <QList>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

// The column list of an import window: one row per column with its SQL name (editable), its
// Include box, the field of the sample line and the raw header text.
//
// Two rows whose SQL names are equal (letter case ignored) never stay included: the rule is
// applied after every build, every edit of a name or an Include box and every bulk change.
class ImportColumnsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName = 0, ColInclude = 1, ColData = 2, ColHeader = 3, ColumnCount = 4 };

    using Row = ImportColumnRow;

    explicit ImportColumnsModel(QObject* parent = nullptr);

    // Rebuilds every row from the record: one row per entry of HeadersCured, named by that entry
    // (its Simplified name, SimplifiedColumnName, unless `strictNames`), included when its tracker entry is true and the
    // column-name test did not need the position suffix, with field j of FileLines[sampleRow]
    // when that line has exactly DelimiterGuessedFieldUbound + 1 fields, and HeadersGuessed j.
    // Throws std::out_of_range when the sample line does not exist or the record or tracker has
    // no entry for a column; the rows are then left as they were.
    void rebuild(const ClassDataFile& record, const QList<bool>& includeTracker, qsizetype sampleRow,
                 bool strictNames);

    // Shows rows built elsewhere (the custom import window's list). The Data column is headed
    // "Data at Row " and the sample row when `dataHeading`, else "Data".
    void setRows(std::vector<Row> rows, qsizetype sampleRow, bool dataHeading);

    const std::vector<Row>& rows() const { return rows_; }
    qsizetype sampleRow() const { return sampleRow_; }

    // Ticks or clears the Include boxes of the given rows (out-of-range rows are ignored), then
    // clears duplicates again.
    void setIncluded(const QList<int>& rowNumbers, bool include);

    // Clears the Include box of every row whose SQL name equals another row's, case ignored.
    void applyDuplicateRule();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> rows_;
    qsizetype sampleRow_ = 0;
    bool dataHeading_ = false;
};

// The column list of both import windows: its view settings (several rows selectable, the name
// cells editable, the Include column narrow) and its right-click menu, which offers "Uncheck
// Selected" and "Check Selected" on a row and applies the choice to every selected row. The
// menu answers true when a command ran.
namespace ImportColumnList {
void SetUp(QTableView* view, ImportColumnsModel* model);
bool ContextMenu(QTableView* view, ImportColumnsModel* model, const QPoint& pos);
// The font of the sample text: Courier, 14 points.
QFont SampleFont();

// The "Simplified" / "Strict" naming rule of the import windows: two radio buttons ("Simplified"
// chosen) in a group with ids 0 and 1, on a container with their tooltip. Returns the container.
struct NamingRule {
    QWidget* buttons = nullptr;
    QRadioButton* simplified = nullptr;
    QRadioButton* strict = nullptr;
    QButtonGroup* group = nullptr;
};
NamingRule MakeNamingRule(QWidget* parent);
}  // namespace ImportColumnList

// A pair of small arrow buttons, one above the other, that step a value up or down.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QToolButton* ButtonUp;
    QToolButton* ButtonDown;
signals:
    void up();
    void down();
};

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
    // value that holds one) is shown as the mark U+21B5, so each record keeps one row.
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
