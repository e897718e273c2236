#pragma once
// What the import windows share about a data file's sample, kept apart from any widget: how many
// lines the sample shows and the table name proposed for a file. The column list is in
// engine/ImportColumns.h.

#include "engine/ClassDataFile.h"

#include <QString>

namespace ImportSample {

// The sample never reaches past this line index, however long the file is (at most 51 lines).
constexpr qsizetype kLastSampleLine = 50;

// The last index of a record's sample lines: its last line index, at most kLastSampleLine
// (-1 for a record without lines).
qsizetype SampleSizeOf(const ClassDataFile& record);

// The table name proposed for a data file: the part of its name before the first ".", cleaned
// for SQL.
QString ProposedTableName(const QString& dataFileName);

}  // namespace ImportSample
