#pragma once
// Builds a record set from literal rows; a null pointer cell is SQL NULL.

#include "engine/RecordSet.h"

#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

inline std::shared_ptr<const RecordSet> records(const QStringList& columns,
                                                const std::vector<std::vector<const char*>>& rows) {
    RecordSetBuilder rs(columns);
    for (const auto& row : rows) {
        for (const char* cell : row) rs.appendCell(cell ? cell : "", cell ? std::strlen(cell) : 0, cell == nullptr);
        rs.finishRow();
    }
    return rs.finish();
}

// A record set that records which thread freed it: `freedOn` is set when its last holder lets
// go of it (read it only after that thread was joined).
struct TrackedRecords {
    std::shared_ptr<const RecordSet> set;
    std::shared_ptr<std::optional<std::thread::id>> freedOn;
};
inline TrackedRecords trackedRecords(const QStringList& columns, const std::vector<std::vector<const char*>>& rows) {
    auto freedOn = std::make_shared<std::optional<std::thread::id>>();
    std::shared_ptr<const RecordSet> inner = records(columns, rows);
    const RecordSet* raw = inner.get();
    return {std::shared_ptr<const RecordSet>(raw,
                                             [inner, freedOn](const RecordSet*) mutable {
                                                 *freedOn = std::this_thread::get_id();
                                                 inner.reset();
                                             }),
            freedOn};
}
