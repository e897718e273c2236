#pragma once
// A record set read whole from SQLite: column names and every row, each value as text or NULL.
// Cells are packed into one UTF-8 buffer so that a large result costs little more than its text.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RecordSet {
public:
    RecordSet() = default;
    explicit RecordSet(QStringList columns) : columns_(std::move(columns)) {}

    // Building (used by the database layer).
    void appendCell(const char* text, size_t length, bool isNull);
    void finishRow() { ++rows_; }
    void reserveBytes(size_t bytes) { data_.reserve(bytes); }

    // Whole-set access.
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

    // Cursor access, as the program walks a set: end test, move to next, field by name or by
    // 1-based position.
    bool eof() const { return cursor_ >= rows_; }
    void moveNext() { ++cursor_; }
    void rewind() { cursor_ = 0; }
    QString field(const QString& name) const;
    QString fieldAt(int oneBased) const { return value(cursor_, oneBased - 1); }
    QString fieldName(int oneBased) const { return columns_.value(oneBased - 1); }
    void close() {}

private:
    static constexpr uint64_t kNullBit = uint64_t(1) << 63;
    QStringList columns_;
    std::string data_;
    std::vector<uint64_t> ends_;  // end offset of every cell; the top bit marks NULL
    qint64 rows_ = 0;
    qint64 cursor_ = 0;
};
