#pragma once
// The field list of the fixed-width import window, without the window: one row per field with
// its name, Include box, start and length (1-based, in characters, as text the user may edit),
// the field cut from the current sample line, and a sort key. Rows come from marking characters
// of line 0, from a layout template or from "Add Row"; Accept turns the ticked rows into the
// record's column names and field positions.
//
// Rules kept after every change:
//  - Whoever adds rows sorts the list by the sort key (the start as it was when the row was
//    added, padded with "0" to six characters; "000000" for an added empty row), comparing the
//    texts. Editing a start later moves no row.
//  - Two rows whose names are equal, letter case ignored, never stay included (the same rule as
//    the other import windows' column lists, ImportColumns::NamesUsedTwice).
//  - The Data column is the field as the loading will store it from the current sample line.

#include "engine/ClassDataFile.h"
#include "engine/FixedWidthLayoutTemplate.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <vector>

class FixedWidthFieldsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColField = 0, ColInclude = 1, ColStart = 2, ColLength = 3, ColData = 4, ColId = 5, ColumnCount = 6 };

    struct Row {
        QString name;
        bool include = false;
        QString start;
        QString length;
        QString id;
    };

    // The record's lines are the sample lines; the model never changes the record except in
    // acceptInto.
    explicit FixedWidthFieldsModel(const ClassDataFile& record, QObject* parent = nullptr);

    const std::vector<Row>& rows() const { return rows_; }

    // ---- Sample line of the Data column
    qsizetype sampleRow() const { return sampleRow_; }
    // Index of a line of the record; a row outside the lines shows empty Data cells.
    void setSampleRow(qsizetype row);

    // ---- Adding and removing rows
    // Marks `length` characters of line 0 from the 0-based character `offset` (characters as
    // the fixed-width cut counts them: whole code points). Adds the row FieldAt<start>, ticked,
    // and sorts. An empty marking (length 0 or less) adds nothing and answers false.
    bool addMarkedField(qsizetype offset, qsizetype length);
    // Adds the unticked row "Empty" with no start or length at `at` (at the end when `at` is not
    // a row index) and sorts.
    void addEmptyRow(int at);
    // Removes the row at `at`; false (and nothing removed) when there is no such row.
    bool deleteRow(int at);
    // Appends one ticked row per template field, then sorts all rows together.
    void addTemplateFields(const QList<FixedWidthLayout::Field>& fields);

    // ---- Accept
    // Writes the ticked rows, in list order, into the record: names to HeadersCured, true to
    // HeadersInclude, starts and lengths to IsFixedDefineFieldsStarts and -Lengths; the table name
    // as given to TableNameChosen; SaveRequested set when `remember`. Returns the empty text.
    // Refused, with the record untouched and the reason returned: a ticked row whose start or
    // length is not a whole number of 1 or more (the message names the first such row), settings
    // the load would refuse (no ticked row, an empty table name or one naming another database, a
    // name SQLite cannot take) and, with `remember`, settings the settings file cannot hold (a
    // field name holding a comma): ModuleFileProcess::AcceptProblem.
    QString acceptInto(ClassDataFile& record, const QString& tableName, bool remember) const;

    // ---- Helpers shared with the window
    // Line 0 of the record with every blank shown as ".", one character for one.
    static QString markingText(const ClassDataFile& record);
    // The sort key of a start text: "0" put in front until it is six characters long.
    static QString paddedId(const QString& start);
    // A cell read as a number: blanks skipped, an optional sign, then the digits up to the first
    // other character (saturated at the limits); 0 when no digit follows. "3.7" reads as 3.
    static qint64 leadingNumber(const QString& text);
    // A whole number of 1 or more, blanks around it allowed; 0 when the text is anything else.
    static qint64 positiveWholeNumber(const QString& text);
    // The field of `line` (UTF-8) that a row's start and length texts give, as the loading stores it.
    static QString cutText(const std::string& line, const QString& start, const QString& length);

    // Clears the Include box of every row whose name equals another row's, case ignored
    // (ImportColumns::NamesUsedTwice, the rule of the other import windows' column lists).
    void applyDuplicateRule();
    // Sorts the rows by their sort key, ascending; rows with equal keys keep their order.
    void sortById();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void appendRows(std::vector<Row> added);
    QString dataOf(const Row& row) const;

    const ClassDataFile& record_;
    std::vector<Row> rows_;
    qsizetype sampleRow_ = 0;
};
