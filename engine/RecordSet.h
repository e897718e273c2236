#pragma once
// A record set read whole from SQLite: column names and every row, each value as text or NULL.
//
// Cells are stored compactly: each row is one piece of memory holding the end offsets of its
// cells (two bytes each, or four for a row of 32 KiB or more; the top bit marks NULL) followed by
// the cells' UTF-8 bytes. Rows are packed into large blocks that never move, and an index of one
// pointer per row finds them, so a large result costs its text plus about nine bytes per row and
// two per cell, and building it never copies what it already holds.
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
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    int fieldCount() const { return static_cast<int>(columns_.size()); }
    qint64 recordCount() const { return rows_; }
    const QStringList& columnNames() const { return columns_; }
    QString value(qint64 row, int column) const;  // NULL reads as empty text
    std::string_view rawValue(qint64 row, int column) const;
    bool isNull(qint64 row, int column) const;
    // Column index of a name (letter case ignored), -1 when absent.
    int columnIndex(const QString& name) const;
    // Bytes of memory the cells and the row index take (what was allocated for them).
    size_t byteSize() const { return blockBytes_ + indexBytes_; }

private:
    friend class RecordSetBuilder;
    static constexpr size_t kIndexChunk = size_t(1) << 16;  // row pointers per index chunk

    // Where a cell lies, and whether it is NULL; throws std::out_of_range outside the set.
    struct Cell {
        const char* data;
        size_t size;
        bool null;
    };
    Cell cell(qint64 row, int column) const;

    QStringList columns_;
    // The blocks the rows live in; a row never spans two blocks.
    std::vector<std::unique_ptr<char[]>> blocks_;
    // One entry per row: the row's address, its lowest bit set when its offsets take four bytes.
    std::vector<std::vector<uintptr_t>> index_;
    qint64 rows_ = 0;
    size_t blockBytes_ = 0;
    size_t indexBytes_ = 0;
};

// Fills a record set cell by cell, row by row, and hands it over once complete.
class RecordSetBuilder {
public:
    explicit RecordSetBuilder(QStringList columns);

    void appendCell(const char* text, size_t length, bool isNull);
    void appendCell(std::string_view utf8) { appendCell(utf8.data(), utf8.size(), false); }
    // Ends the row. A row with fewer cells than columns gets NULLs for the rest; cells beyond the
    // last column are dropped.
    void finishRow();

    // The finished set; the builder is empty afterwards.
    std::shared_ptr<const RecordSet> finish();

private:
    char* reserveRow(size_t bytes);
    void addToIndex(uintptr_t entry);

    std::shared_ptr<RecordSet> set_;
    size_t columns_;
    // The row being built: its cells' bytes and end offsets (top bit: NULL).
    std::string rowData_;
    std::vector<uint32_t> rowEnds_;
    // Free space in the newest block.
    char* free_ = nullptr;
    size_t freeBytes_ = 0;
    size_t nextBlock_ = 4096;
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
