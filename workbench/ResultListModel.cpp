#include "workbench/ResultListModel.h"

#include "engine/BackgroundWork.h"
#include "ui/PlainText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// A view counts rows in int; a larger result shows its first INT_MAX rows.
int rowsOf(const std::shared_ptr<const RecordSet>& records) {
    const qint64 n = records ? records->recordCount() : 0;
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
}
}  // namespace

QString ResultListModel::shownText(std::string_view utf8) { return ShownText(utf8); }

void ResultListModel::setRecords(std::shared_ptr<const RecordSet> records, qint64 firstRows) {
    beginResetModel();
    std::shared_ptr<const RecordSet> replaced = std::exchange(records_, std::move(records));
    // The view asks for the headings at every paint and sizing: their shown form is made once.
    headings_.clear();
    if (records_) {
        headings_.reserve(records_->fieldCount());
        for (const QString& name : records_->columnNames()) headings_.append(ShownText(name));
    }
    const int all = rowsOf(records_);
    shown_ = firstRows < 0 || firstRows >= all ? all : static_cast<int>(firstRows);
    endResetModel();
    // The list no longer reaches the old record set; it is dropped on the worker, which frees it
    // when the list held the last reference (the set never changes, so a holder elsewhere reads
    // it safely meanwhile).
    if (replaced && releaseYield_) RunBesideUi(*releaseYield_, [&replaced] { replaced.reset(); });
}

bool ResultListModel::hasMoreRows() const { return shown_ < rowsOf(records_); }

void ResultListModel::showMoreRows(qint64 count) {
    const int all = rowsOf(records_);
    if (count <= 0 || shown_ >= all) return;
    const int last = count >= all - shown_ ? all - 1 : shown_ + static_cast<int>(count) - 1;
    beginInsertRows(QModelIndex(), shown_, last);
    shown_ = last + 1;
    endInsertRows();
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !records_) return 0;
    return shown_;
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !records_) return 0;
    return records_->fieldCount();
}

QString ResultListModel::cellText(int row, int column) const {
    if (!records_ || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return QString();
    return records_->value(row, column);
}

QString ResultListModel::shownCellText(int row, int column) const {
    if (!records_ || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return QString();
    return shownText(records_->rawValue(row, column));
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    if (role == Qt::DisplayRole) return shownCellText(index.row(), index.column());
    if (role == Qt::EditRole) return cellText(index.row(), index.column());
    return QVariant();
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= headings_.size()) return QVariant();
        return headings_.at(section);
    }
    return section + 1;
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
