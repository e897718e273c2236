#include "workbench/ResultListModel.h"

#include <limits>

void ResultListModel::setRecords(std::shared_ptr<const RecordSet> records) {
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !records_) return 0;
    // A view counts rows in int; a larger result shows its first INT_MAX rows.
    const qint64 n = records_->recordCount();
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !records_) return 0;
    return records_->fieldCount();
}

QString ResultListModel::cellText(int row, int column) const {
    if (!records_ || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return QString();
    return records_->value(row, column);
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    return cellText(index.row(), index.column());
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        if (!records_ || section < 0 || section >= records_->fieldCount()) return QVariant();
        return records_->columnNames().at(section);
    }
    return section + 1;
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
