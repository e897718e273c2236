/*
 * Builds the rows of the import column list and keeps two included columns from sharing a name.
 * rebuild splits the sample line and makes one Row per cured header into a local vector, then
 * hands it to setRows, which resets the model and applies the duplicate rule. setIncluded and
 * setData also end with that rule, so after any change no two included rows share a case-folded
 * name. data and headerData only present the stored rows.
 */
#include "engine/ImportColumns.h"

#include "engine/LineSplitter.h"
#include "engine/SqlNames.h"

#include <QHash>

#include <stdexcept>
#include <string>

namespace {

// The Data heading used when setRows is told not to name the sample row.
const QString kDataHeading = QStringLiteral("Data");

// How a line break inside a value is shown where one value keeps one row (the Data and File
// Header columns); the value itself keeps its line feed.
const QString kLineBreakMark = QStringLiteral("\u21B5");

// Takes its text by value, so only the shown copy loses its line feeds.
QString onOneRow(QString text) { return text.replace(QLatin1Char('\n'), kLineBreakMark); }

// Thrown while rows are still being built in a local vector, so the model's rows are untouched.
[[noreturn]] void missingEntry(const char* what, qsizetype column) {
    throw std::out_of_range(std::string("no ") + what + " for column " + std::to_string(column));
}

}  // namespace

namespace ImportColumns {

QList<bool> NamesUsedTwice(const QStringList& names) {
    QHash<QString, int> uses;
    // Counts each case-folded name; for ["Id","ID","Name"] the result is [true, true, false].
    for (const QString& name : names) ++uses[name.toCaseFolded()];
    QList<bool> usedTwice;
    usedTwice.reserve(names.size());
    for (const QString& name : names) usedTwice << (uses.value(name.toCaseFolded()) > 1);
    return usedTwice;
}

}  // namespace ImportColumns

// ---------------------------------------------------------------------------------------------
// ImportColumnsModel

ImportColumnsModel::ImportColumnsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ImportColumnsModel::rebuild(const ClassDataFile& record, const QList<bool>& includeTracker,
                                 qsizetype sampleRow, bool strictNames) {
    // Split with the guessed delimiter and the double quote as quote character, as data lines are
    // split.
    const QStringList sample = SplitCommaSeparatedValuesMBS(record.lineText(sampleRow), record.DelimiterGuessed,
                                                            QStringLiteral("\""));
    // A sample line with the wrong field count gives every row an empty Data value instead of
    // misaligned fields.
    const bool sampleFits = sample.size() == record.DelimiterGuessedFieldUbound + 1;

    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(record.HeadersCured.size()));
    for (qsizetype j = 0; j < record.HeadersCured.size(); ++j) {
        // These checks come before any indexing, so the reads below never go past a list.
        if (j >= includeTracker.size()) missingEntry("expected field", j);
        if (j >= record.HeadersExclude.size()) missingEntry("exclude flag", j);
        if (j >= record.HeadersGuessed.size()) missingEntry("header text", j);
        Row row;
        row.name = strictNames ? record.HeadersCured[j] : ModuleFileProcess::SimplifiedColumnName(record.HeadersCured[j], j);
        // Included only when the tracker expects the field and the record does not exclude it.
        row.include = includeTracker[j] && !record.HeadersExclude[j];
        if (sampleFits && j < sample.size()) row.data = sample[j];
        row.header = record.HeadersGuessed[j];
        rows.push_back(std::move(row));
    }

    // A record without headers gives no rows and the plain "Data" heading.
    const bool dataHeading = !rows.empty();
    setRows(std::move(rows), sampleRow, dataHeading);
}

void ImportColumnsModel::setRows(std::vector<Row> rows, qsizetype sampleRow, bool dataHeading) {
    beginResetModel();
    rows_ = std::move(rows);
    sampleRow_ = sampleRow;
    dataHeading_ = dataHeading;
    endResetModel();
    // Sent so views re-read the Data heading, which depends on sampleRow_ and dataHeading_.
    emit headerDataChanged(Qt::Horizontal, ColData, ColData);
    applyDuplicateRule();
}

void ImportColumnsModel::setIncluded(const QList<int>& rowNumbers, bool include) {
    for (int r : rowNumbers) {
        // Out-of-range rows and rows already in the wanted state send no signal.
        if (r < 0 || static_cast<size_t>(r) >= rows_.size() || rows_[r].include == include) continue;
        rows_[r].include = include;
        const QModelIndex cell = index(r, ColInclude);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
    }
    // Ticking one of two equally named rows makes both duplicates, so the rule clears both again.
    applyDuplicateRule();
}

void ImportColumnsModel::applyDuplicateRule() {
    QStringList names;
    for (const Row& row : rows_) names << row.name;
    const QList<bool> usedTwice = ImportColumns::NamesUsedTwice(names);
    for (size_t r = 0; r < rows_.size(); ++r) {
        // Every included row whose name is shared is cleared, not only the later one: rows "Id"
        // and "ID" both end unchecked.
        if (!rows_[r].include || !usedTwice[static_cast<qsizetype>(r)]) continue;
        rows_[r].include = false;
        const QModelIndex cell = index(static_cast<int>(r), ColInclude);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
    }
}

int ImportColumnsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImportColumnsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ImportColumnsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case ColName:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return row.name;
        break;
    case ColInclude:
        if (role == Qt::CheckStateRole) return row.include ? Qt::Checked : Qt::Unchecked;
        break;
    case ColData:
        if (role == Qt::DisplayRole) return onOneRow(row.data);
        // The tooltip is given only for a multi-line value, showing its real line breaks.
        if (role == Qt::ToolTipRole && row.data.contains(QLatin1Char('\n'))) return row.data;
        break;
    case ColHeader:
        if (role == Qt::DisplayRole) return onOneRow(row.header);
        break;
    default:
        break;
    }
    return {};
}

bool ImportColumnsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return false;
    Row& row = rows_[static_cast<size_t>(index.row())];
    if (index.column() == ColName && role == Qt::EditRole) {
        // The name is stored as typed; only the duplicate rule below acts on it.
        row.name = value.toString();
    } else if (index.column() == ColInclude && role == Qt::CheckStateRole) {
        // Any value other than Qt::Checked clears the box.
        row.include = value.toInt() == Qt::Checked;
    } else {
        return false;
    }
    emit dataChanged(index, index, {role, Qt::DisplayRole});
    // A renamed column that now equals another name loses its Include box, and so does the other.
    applyDuplicateRule();
    return true;
}

Qt::ItemFlags ImportColumnsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColName) f |= Qt::ItemIsEditable;
    if (index.column() == ColInclude) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ImportColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColName:
        return QStringLiteral("SQL Field Name");
    case ColInclude:
        return QStringLiteral("Include");
    case ColData:
        // With sampleRow_ 3 the heading reads "Data at Row 3".
        return dataHeading_ ? QStringLiteral("Data at Row ") + QString::number(sampleRow_) : kDataHeading;
    case ColHeader:
        return QStringLiteral("File Header");
    default:
        return {};
    }
}
