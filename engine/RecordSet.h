#pragma once
// A record set read whole from SQLite: column names and every row, each value as text or NULL.
// Cells are packed into one UTF-8 buffer so that a large result costs little more than its text.
//
// A record set is made by a RecordSetBuilder and cannot change afterwards, so it may be shared
// freely between the query worker, the result list and an export. Walking it record by record,
// as the program's loops do, goes through a RecordCursor, which holds the reading position.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RecordSet {
public:
    RecordSet() = default;
    explicit RecordSet(QStringList columns) : columns_(std::move(columns)) {}

    int fieldCount() const { return static_cast<int>(columns_.size()); }
    qint64 recordCount() const { return rows_; }
    const QStringList& columnNames() const { return columns_; }
    QString value(qint64 row, int column) const;  // NULL reads as empty text
    std::string_view rawValue(qint64 row, int column) const;
    bool isNull(qint64 row, int column) const;
    // Column index of a name (letter case ignored), -1 when absent.
    int columnIndex(const QString& name) const;
    // Bytes the cells hold, for memory estimates.
    size_t byteSize() const { return data_.size() + ends_.size() * sizeof(uint64_t); }

private:
    friend class RecordSetBuilder;
    static constexpr uint64_t kNullBit = uint64_t(1) << 63;
    QStringList columns_;
    std::string data_;
    std::vector<uint64_t> ends_;  // end offset of every cell; the top bit marks NULL
    qint64 rows_ = 0;
};

// Fills a record set cell by cell, row by row, and hands it over once complete.
class RecordSetBuilder {
public:
    explicit RecordSetBuilder(QStringList columns) : set_(std::make_shared<RecordSet>(std::move(columns))) {}

    void appendCell(const char* text, size_t length, bool isNull);
    void appendCell(std::string_view utf8) { appendCell(utf8.data(), utf8.size(), false); }
    void finishRow() { ++set_->rows_; }
    void reserveBytes(size_t bytes) { set_->data_.reserve(bytes); }

    // The finished set; the builder is empty afterwards.
    std::shared_ptr<const RecordSet> finish() { return std::move(set_); }

private:
    std::shared_ptr<RecordSet> set_;
};

// A reading position in a record set: end test, move to next, and the current record's fields
// by name or by 1-based position.
class RecordCursor {
public:
    explicit RecordCursor(std::shared_ptr<const RecordSet> set) : set_(std::move(set)) {}

    bool eof() const { return !set_ || row_ >= set_->recordCount(); }
    void moveNext() { ++row_; }
    // Throws std::out_of_range for a name the set does not have, or past the end.
    QString field(const QString& name) const;
    QString fieldAt(int oneBased) const;
    QString fieldName(int oneBased) const { return set_ ? set_->columnNames().value(oneBased - 1) : QString(); }

private:
    std::shared_ptr<const RecordSet> set_;
    qint64 row_ = 0;
};
