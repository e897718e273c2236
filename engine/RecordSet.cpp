#include "engine/RecordSet.h"

#include <stdexcept>

void RecordSetBuilder::appendCell(const char* text, size_t length, bool isNull) {
    if (length) set_->data_.append(text, length);
    set_->ends_.push_back(static_cast<uint64_t>(set_->data_.size()) | (isNull ? RecordSet::kNullBit : 0));
}

std::string_view RecordSet::rawValue(qint64 row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= fieldCount())
        throw std::out_of_range("record set index out of range");
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(fieldCount()) + static_cast<size_t>(column);
    const uint64_t end = ends_[i] & ~kNullBit;
    const uint64_t start = i == 0 ? 0 : (ends_[i - 1] & ~kNullBit);
    return std::string_view(data_.data() + start, end - start);
}

QString RecordSet::value(qint64 row, int column) const {
    std::string_view v = rawValue(row, column);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

bool RecordSet::isNull(qint64 row, int column) const {
    rawValue(row, column);  // range check
    return ends_[static_cast<size_t>(row) * fieldCount() + column] & kNullBit;
}

int RecordSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString RecordCursor::field(const QString& name) const {
    const int i = set_ ? set_->columnIndex(name) : -1;
    if (i < 0) throw std::out_of_range("no field named " + name.toStdString());
    return set_->value(row_, i);
}

QString RecordCursor::fieldAt(int oneBased) const {
    if (!set_) throw std::out_of_range("no record set");
    return set_->value(row_, oneBased - 1);
}
