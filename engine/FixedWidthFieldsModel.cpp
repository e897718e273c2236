/*
 * Holds the fixed-width import window's field rows and computes their Data cells from the sample
 * lines of a ClassDataFile. The model keeps a reference to that record, so the record must outlive
 * it. Every path that adds rows ends with sortById and then applyDuplicateRule, and setData reruns
 * the duplicate rule after each edit. Data cells are cut afresh on each data() call, so a change
 * of start, length or sample row only has to emit dataChanged. acceptInto checks the ticked rows
 * strictly and fills a copy of the record, which replaces the caller's record only when nothing is
 * refused.
 */
#include "engine/FixedWidthFieldsModel.h"

#include "engine/FixedWidthCut.h"
#include "engine/ImportColumns.h"
#include "engine/LoadChecks.h"
#include "engine/ShownName.h"
#include "engine/TextLines.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Indexed by Column. acceptInto also reuses the Starts At and Length headings in its messages.
const QString kHeadings[FixedWidthFieldsModel::ColumnCount] = {
    QStringLiteral("Field"), QStringLiteral("Include"), QStringLiteral("Starts At"),
    QStringLiteral("Length"), QStringLiteral("Data"),    QStringLiteral("ID"),
};

}  // namespace

FixedWidthFieldsModel::FixedWidthFieldsModel(const ClassDataFile& record, QObject* parent)
    : QAbstractTableModel(parent), record_(record) {}

// ---- Helpers

QString FixedWidthFieldsModel::markingText(const ClassDataFile& record) {
    if (record.FileLines.empty()) return {};
    QString text = TextLines::toQString(record.FileLines.front());
    text.replace(QLatin1Char(' '), QLatin1Char('.'));
    return text;
}

QString FixedWidthFieldsModel::paddedId(const QString& start) {
    // "7" gives "000007"; "1234567" stays as it is. The keys compare as text, so starts of up to
    // six digits sort by number, while longer or non-digit starts sort by their characters.
    return start.size() >= 6 ? start : QString(6 - start.size(), QLatin1Char('0')) + start;
}

qint64 FixedWidthFieldsModel::leadingNumber(const QString& text) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') break;
        const int digit = c - u'0';
        // value * 10 + digit would exceed kMax exactly when value > (kMax - digit) / 10, so the
        // value sticks at kMax instead.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    // -kMax can be represented, so negating cannot overflow. A negative start reaches clipSpan,
    // which clips it.
    return negative ? -value : value;
}

qint64 FixedWidthFieldsModel::positiveWholeNumber(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
    if (digits.isEmpty()) return 0;
    for (QChar c : digits)
        if (c.unicode() < u'0' || c.unicode() > u'9') return 0;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // toLongLong fails on a value past the qint64 range, and that too gives 0.
    return ok && value >= 1 ? value : 0;
}

QString FixedWidthFieldsModel::cutText(const std::string& line, const QString& start, const QString& length) {
    // Reads the texts leniently (leadingNumber), so the Data cell shows a field for a start such
    // as "3.7" that acceptInto refuses.
    return TextLines::toQString(FixedWidth::cutField(line, leadingNumber(start), leadingNumber(length)));
}

QString FixedWidthFieldsModel::dataOf(const Row& row) const {
    // A sample row outside the record's lines gives empty Data cells rather than an index past the
    // end.
    if (sampleRow_ < 0 || sampleRow_ >= record_.lineCount()) return {};
    return cutText(record_.FileLines[static_cast<size_t>(sampleRow_)], row.start, row.length);
}

// ---- Sample row

void FixedWidthFieldsModel::setSampleRow(qsizetype row) {
    sampleRow_ = row;
    // A new sample line changes the Data cell of every row, so the whole column is signalled.
    if (!rows_.empty()) emit dataChanged(index(0, ColData), index(rowCount() - 1, ColData), {Qt::DisplayRole});
}

// ---- Rows

void FixedWidthFieldsModel::appendRows(std::vector<Row> added) {
    if (!added.empty()) {
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        for (Row& row : added) rows_.push_back(std::move(row));
        endInsertRows();
    }
    // These run even when nothing was added.
    sortById();
    applyDuplicateRule();
}

bool FixedWidthFieldsModel::addMarkedField(qsizetype offset, qsizetype length) {
    if (length <= 0) return false;
    Row row;
    // The 0-based offset becomes the 1-based start: offset 4 with length 3 gives start "5", name
    // "FieldAt5" and key "000005".
    row.start = QString::number(offset + 1);
    row.name = QStringLiteral("FieldAt") + row.start;
    row.include = true;
    row.length = QString::number(length);
    row.id = paddedId(row.start);
    appendRows({std::move(row)});
    return true;
}

void FixedWidthFieldsModel::addEmptyRow(int at) {
    if (at < 0 || at > rowCount()) at = rowCount();
    Row row;
    row.name = QStringLiteral("Empty");
    // "000000" sorts before every key made of padded digits, so the stable sort moves this row to
    // the top, after any earlier "000000" rows.
    row.id = QStringLiteral("000000");
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    endInsertRows();
    sortById();
    applyDuplicateRule();
}

bool FixedWidthFieldsModel::deleteRow(int at) {
    if (at < 0 || at >= rowCount()) return false;
    beginRemoveRows({}, at, at);
    rows_.erase(rows_.begin() + at);
    endRemoveRows();
    // Removing a row cannot unsort the list. The duplicate rule only ever clears boxes, so a row
    // unticked for a name that is now single stays unticked.
    return true;
}

void FixedWidthFieldsModel::addTemplateFields(const QList<FixedWidthLayout::Field>& fields) {
    std::vector<Row> added;
    added.reserve(static_cast<size_t>(fields.size()));
    for (const FixedWidthLayout::Field& f : fields) {
        Row row;
        row.name = f.name;
        row.include = true;
        row.start = f.start;
        row.length = f.length;
        // The key comes from the template's start text as written: "51" gives "000051".
        row.id = paddedId(f.start);
        added.push_back(std::move(row));
    }
    appendRows(std::move(added));
}

void FixedWidthFieldsModel::sortById() {
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted rather than the rows, so the permutation is known. stable_sort keeps rows
    // with equal keys in their order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return rows_[a].id < rows_[b].id; });
    // An unchanged order emits no layout signals.
    if (std::is_sorted(order.begin(), order.end())) return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newRowOf maps each old row to its new place, so persistent indexes can follow their rows.
    std::vector<int> newRowOf(rows_.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (size_t n = 0; n < order.size(); ++n) {
        newRowOf[static_cast<size_t>(order[n])] = static_cast<int>(n);
        sorted.push_back(std::move(rows_[static_cast<size_t>(order[n])]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& i : before) after << index(newRowOf[static_cast<size_t>(i.row())], i.column());
    // Persistent indexes (a view's current cell or selection) are moved to where their rows went
    // before layoutChanged is emitted.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FixedWidthFieldsModel::applyDuplicateRule() {
    QStringList names;
    // Names of all rows are compared, ticked or not, so a ticked row can be cleared for sharing
    // its name with an unticked one.
    for (const Row& row : rows_) names << row.name;
    const QList<bool> usedTwice = ImportColumns::NamesUsedTwice(names);
    for (size_t r = 0; r < rows_.size(); ++r) {
        // Boxes are only cleared, never set again, and rows already unticked emit nothing.
        if (!rows_[r].include || !usedTwice[static_cast<qsizetype>(r)]) continue;
        rows_[r].include = false;
        const QModelIndex cell = index(static_cast<int>(r), ColInclude);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
    }
}

// ---- Accept

QString FixedWidthFieldsModel::acceptInto(ClassDataFile& record, const QString& tableName, bool remember) const {
    QStringList names;
    QList<qint64> starts;
    QList<qint64> lengths;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (!row.include) continue;
        const qint64 start = positiveWholeNumber(row.start);
        const qint64 length = positiveWholeNumber(row.length);
        // When both texts are bad, the start is the one named. The row number is the 1-based list
        // position, and the first bad ticked row ends the loop.
        if (start == 0 || length == 0)
            return QStringLiteral("Row %1 (%2): %3 must be a whole number of 1 or more.")
                .arg(r + 1)
                .arg(ShownName(row.name), start == 0 ? kHeadings[ColStart] : kHeadings[ColLength]);
        names << row.name;
        starts << start;
        lengths << length;
    }
    // Filled on a copy: the caller's record changes only when the load can take the settings.
    ClassDataFile filled = record;
    filled.HeadersCured = names;
    filled.HeadersInclude = QList<bool>(names.size(), true);
    filled.IsFixedDefineFieldsStarts = starts;
    filled.IsFixedDefineFieldsLengths = lengths;
    filled.TableNameChosen = tableName;
    if (remember) filled.SaveRequested = true;
    // The check runs on the filled copy, so a refusal leaves the caller's record as it was.
    if (const QString problem = ModuleFileProcess::AcceptProblem(filled); !problem.isEmpty()) return problem;
    record = std::move(filled);
    return {};
}

// ---- Model interface

int FixedWidthFieldsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FixedWidthFieldsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FixedWidthFieldsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    // EditRole gives the same text as DisplayRole, so an editor opens holding the current text.
    const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
    switch (index.column()) {
    case ColField:
        if (text) return row.name;
        break;
    case ColInclude:
        if (role == Qt::CheckStateRole) return row.include ? Qt::Checked : Qt::Unchecked;
        break;
    case ColStart:
        if (text) return row.start;
        break;
    case ColLength:
        if (text) return row.length;
        break;
    case ColData:
        // The Data cell is computed on every call and read-only; only its displayed text exists.
        if (role == Qt::DisplayRole) return dataOf(row);
        break;
    case ColId:
        if (role == Qt::DisplayRole) return row.id;
        break;
    default:
        break;
    }
    return {};
}

bool FixedWidthFieldsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return false;
    Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::EditRole && index.column() == ColField) {
        row.name = value.toString();
    } else if (role == Qt::EditRole && (index.column() == ColStart || index.column() == ColLength)) {
        (index.column() == ColStart ? row.start : row.length) = value.toString();
        const QModelIndex dataCell = this->index(index.row(), ColData);
        emit dataChanged(dataCell, dataCell, {Qt::DisplayRole});
    } else if (role == Qt::CheckStateRole && index.column() == ColInclude) {
        // Qt::Checked is the only value that ticks; Qt::PartiallyChecked unticks.
        row.include = value.toInt() == Qt::Checked;
    } else {
        return false;
    }
    emit dataChanged(index, index, {role, Qt::DisplayRole});
    // A rename, or ticking a row whose name is used twice, is met at once by the duplicate rule,
    // so such a box is cleared again.
    applyDuplicateRule();
    return true;
}

Qt::ItemFlags FixedWidthFieldsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Data and ID are derived, so only the name, start and length can be edited.
    if (index.column() == ColField || index.column() == ColStart || index.column() == ColLength)
        f |= Qt::ItemIsEditable;
    if (index.column() == ColInclude) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant FixedWidthFieldsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return kHeadings[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
