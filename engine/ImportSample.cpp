/*
 * Gives the last sample line index of a record and proposes a table name from a file name.
 */
#include "engine/ImportSample.h"

#include "engine/SqlNames.h"

#include <algorithm>

namespace ImportSample {

qsizetype SampleSizeOf(const ClassDataFile& record) {
    // 10 lines give 9, 200 lines give 50, and no lines give -1.
    return std::min<qsizetype>(record.lineCount() - 1, kLastSampleLine);
}

QString ProposedTableName(const QString& dataFileName) {
    // Only the first dot counts: "access.log.txt" gives "access"; a name without a dot is used
    // whole.
    const qsizetype dot = dataFileName.indexOf(QLatin1Char('.'));
    return ModuleFileProcess::CleanForSQL(dot < 0 ? dataFileName : dataFileName.left(dot));
}

}  // namespace ImportSample
