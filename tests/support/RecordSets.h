#pragma once
// Builds a record set from literal rows; a null pointer cell is SQL NULL.

#include "engine/RecordSet.h"

#include <cstring>
#include <memory>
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
