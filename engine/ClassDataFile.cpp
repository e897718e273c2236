/*
 * Gives bounds-checked access to the stored UTF-8 lines as text, and decides from the import
 * settings whether the file is read as quoted records.
 */
#include "engine/ClassDataFile.h"

#include "engine/LineSplitter.h"
#include "engine/QuotedRecords.h"

#include <stdexcept>

QString ClassDataFile::lineText(qsizetype i) const {
    if (i < 0 || i >= lineCount()) throw std::out_of_range("line index out of range");
    return TextLines::toQString(FileLines[static_cast<size_t>(i)]);
}

bool ClassDataFile::ReadsQuotedRecords() const {
    return !IsFixedWidth && HasHeadersAtLineZero && QuotedRecords::appliesTo(LineSplitter::delimiterOf(DelimiterGuessed));
}
