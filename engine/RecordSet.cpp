/*
 * Stores query results as packed rows and reads cells back from them. The builder collects one
 * row's cell bytes and end offsets, then copies them into a block as a header of end offsets (two
 * or four bytes each, top bit NULL) followed by the bytes. It files the row's address in a chunked
 * index, with the address's low bit telling the width. Reading finds that entry, picks the width
 * from the flag, and turns two neighbouring end offsets into a cell's start and length. Each row's
 * cells are followed by finishRow, and finish hands the set over once at the end.
 */
#include "engine/RecordSet.h"

#include <cstring>
#include <stdexcept>

namespace {

// The top bit of a stored end offset marks the cell NULL and the lower bits hold the offset, so
// narrow offsets reach 0x7fff and wide ones stay below 0x80000000.
constexpr uint16_t kNull16 = 0x8000u;
constexpr uint32_t kNull32 = 0x80000000u;
// Rows whose cells take fewer bytes than this keep two-byte offsets.
constexpr size_t kNarrowLimit = 0x8000u;
// Blocks grow from a few KiB (small sets stay small) to this size.
constexpr size_t kLargestBlock = size_t(4) << 20;

}  // namespace

RecordSet::Cell RecordSet::cell(qint64 row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= fieldCount())
        throw std::out_of_range("record set index out of range");
    const size_t r = static_cast<size_t>(row);
    const uintptr_t entry = index_[r / kIndexChunk][r % kIndexChunk];
    const char* p = reinterpret_cast<const char*>(entry & ~uintptr_t(1));
    const size_t columns = static_cast<size_t>(fieldCount());
    const size_t c = static_cast<size_t>(column);
    size_t start = 0, end = 0;
    bool null = false;
    // Example: a narrow row of three columns "ab", NULL, "c" stores ends 2, 0x8002, 3 and a 6-byte
    // header; column 2 gets start 2 and end 3, so its data is at p+8 with size 1.
    if (entry & 1) {
        uint32_t e, s = 0;
        std::memcpy(&e, p + 4 * c, 4);
        if (c) std::memcpy(&s, p + 4 * (c - 1), 4);
        null = e & kNull32;
        end = e & ~kNull32;
        // The previous cell's end is this cell's start; its NULL bit is masked off, or a NULL
        // neighbour would give a start above the offset range.
        start = s & ~kNull32;
        p += 4 * columns;
    } else {
        uint16_t e, s = 0;
        std::memcpy(&e, p + 2 * c, 2);
        if (c) std::memcpy(&s, p + 2 * (c - 1), 2);
        null = e & kNull16;
        end = e & ~kNull16;
        start = s & ~kNull16;
        p += 2 * columns;
    }
    return Cell{p + start, end - start, null};
}

std::string_view RecordSet::rawValue(qint64 row, int column) const {
    const Cell c = cell(row, column);
    return std::string_view(c.data, c.size);
}

QString RecordSet::value(qint64 row, int column) const {
    const Cell c = cell(row, column);
    return QString::fromUtf8(c.data, static_cast<qsizetype>(c.size));
}

bool RecordSet::isNull(qint64 row, int column) const { return cell(row, column).null; }

int RecordSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

RecordSetBuilder::RecordSetBuilder(QStringList columns)
    : set_(std::make_shared<RecordSet>(std::move(columns))), columns_(static_cast<size_t>(set_->fieldCount())) {
    rowEnds_.reserve(columns_);
}

void RecordSetBuilder::appendCell(const char* text, size_t length, bool isNull) {
    // Cells past the last column are dropped without error.
    if (rowEnds_.size() >= columns_) return;  // beyond the last column
    if (length) rowData_.append(text, length);
    // Checked after appending, so every stored offset fits in 31 bits beside the NULL flag.
    if (rowData_.size() >= kNull32) throw std::length_error("record set row too large");
    rowEnds_.push_back(static_cast<uint32_t>(rowData_.size()) | (isNull ? kNull32 : 0u));
}

char* RecordSetBuilder::reserveRow(size_t bytes) {
    // Rows start at even addresses: the lowest bit of an index entry is free for the width flag.
    const size_t pad = reinterpret_cast<uintptr_t>(free_) & 1u;
    // Whatever is left of the old block is given up. The new block is at least the row's size, so
    // an oversized row gets a block of its own. Sizes otherwise double from 4096 up to 4 MiB.
    if (!free_ || freeBytes_ < bytes + pad) {
        const size_t size = bytes > nextBlock_ ? bytes : nextBlock_;
        set_->blocks_.push_back(std::unique_ptr<char[]>(new char[size]));  // not zeroed: every byte is written
        set_->blockBytes_ += size;
        free_ = set_->blocks_.back().get();  // suitably aligned for any type, so even
        freeBytes_ = size;
        if (nextBlock_ < kLargestBlock) nextBlock_ *= 2;
    } else {
        free_ += pad;
        freeBytes_ -= pad;
    }
    char* row = free_;
    free_ += bytes;
    freeBytes_ -= bytes;
    return row;
}

void RecordSetBuilder::addToIndex(uintptr_t entry) {
    auto& index = set_->index_;
    const size_t r = static_cast<size_t>(set_->rows_);
    // A chunk begins every kIndexChunk rows. Later chunks reserve their full size at once and
    // count it whole, while the first chunk's growth is counted by its change in capacity.
    if (r % RecordSet::kIndexChunk == 0) {
        index.emplace_back();
        // Only the first chunk grows step by step, so a small set keeps a small index.
        if (r) {
            index.back().reserve(RecordSet::kIndexChunk);
            set_->indexBytes_ += RecordSet::kIndexChunk * sizeof(uintptr_t);
        }
    }
    std::vector<uintptr_t>& chunk = index.back();
    if (r < RecordSet::kIndexChunk) {
        const size_t before = chunk.capacity();
        chunk.push_back(entry);
        set_->indexBytes_ += (chunk.capacity() - before) * sizeof(uintptr_t);
    } else {
        chunk.push_back(entry);
    }
    ++set_->rows_;
}

void RecordSetBuilder::finishRow() {
    while (rowEnds_.size() < columns_) rowEnds_.push_back(static_cast<uint32_t>(rowData_.size()) | kNull32);
    // A row of 32768 bytes or more cannot express its offsets in 15 bits, so its header uses four
    // bytes per cell.
    const bool wide = rowData_.size() >= kNarrowLimit;
    const size_t header = columns_ * (wide ? 4 : 2);
    char* row = reserveRow(header + rowData_.size());
    if (wide) {
        std::memcpy(row, rowEnds_.data(), header);
    } else {
        for (size_t c = 0; c < columns_; ++c) {
            const uint32_t e = rowEnds_[c];
            // Moves the NULL flag from bit 31 down to bit 15; the offset is already known to be
            // below 0x8000.
            const uint16_t narrow = static_cast<uint16_t>((e & ~kNull32) | ((e & kNull32) ? kNull16 : 0u));
            std::memcpy(row + 2 * c, &narrow, 2);
        }
    }
    if (!rowData_.empty()) std::memcpy(row + header, rowData_.data(), rowData_.size());
    addToIndex(reinterpret_cast<uintptr_t>(row) | (wide ? 1u : 0u));
    rowData_.clear();
    rowEnds_.clear();
}

std::shared_ptr<const RecordSet> RecordSetBuilder::finish() {
    // The builder keeps no pointer into blocks it no longer owns.
    free_ = nullptr;
    freeBytes_ = 0;
    return std::move(set_);
}

QString RecordCursor::field(const QString& name) const {
    const int i = set_ ? set_->columnIndex(name) : -1;
    if (i < 0) throw std::out_of_range("no field named " + name.toStdString());
    return set_->value(row_, i);
}

QString RecordCursor::fieldAt(int oneBased) const {
    if (!set_) throw std::out_of_range("no record set");
    // A position of 0 becomes column -1, which cell rejects with std::out_of_range.
    return set_->value(row_, oneBased - 1);
}
