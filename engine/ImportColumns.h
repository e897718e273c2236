#pragma once
// The column list of the import windows, without a widget: one row per column with its SQL name
// (the user may edit it), its Include box, the field of the sample line and the raw header text,
// and the rule that two columns of equal names never both go into a table. The delimited and the
// custom windows show the list through ImportColumnsModel; the fixed-width field list
// (FixedWidthFieldsModel) keeps the same duplicate-name rule.

#include "engine/ClassDataFile.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// One row of an import window's column list.
struct ImportColumnRow {
    QString name;
    bool include = false;
    QString data;
    QString header;

    bool operator==(const ImportColumnRow&) const = default;
};

namespace ImportColumns {
// For each name, whether another name of the list equals it, letter case ignored: the names are
// compared case-folded letter for letter (QString::toCaseFolded), so "Name" and "NAME" are equal,
// as are "Straße" and "STRAẞE" or "ΟΔΟΣ" and "οδος"; a letter is never taken for two, so
// "Straße" and "STRASSE" are different names. Such columns are never both included.
QList<bool> NamesUsedTwice(const QStringList& names);
}  // namespace ImportColumns

// The column list as a table model: columns SQL Field Name (editable), Include (a check box),
// Data and File Header. Two rows whose SQL names are equal (letter case ignored) never stay
// included: the rule is applied after every build, every edit of a name or an Include box and
// every bulk change.
class ImportColumnsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName = 0, ColInclude = 1, ColData = 2, ColHeader = 3, ColumnCount = 4 };

    using Row = ImportColumnRow;

    explicit ImportColumnsModel(QObject* parent = nullptr);

    // Rebuilds every row from the record: one row per entry of HeadersCured, named by that entry
    // (its Simplified name, SimplifiedColumnName, unless `strictNames`), included when its tracker
    // entry is true and the column-name test did not need the position suffix, with field j of
    // FileLines[sampleRow] when that line has exactly DelimiterGuessedFieldUbound + 1 fields, and
    // HeadersGuessed j. Throws std::out_of_range when the sample line does not exist or the
    // record or tracker has no entry for a column; the rows are then left as they were.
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
