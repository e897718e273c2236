#include "engine/ClassDataFile.h"

#include <stdexcept>

QString ClassDataFile::lineText(qsizetype i) const {
    if (i < 0 || i >= lineCount()) throw std::out_of_range("line index out of range");
    return TextLines::toQString(FileLines[static_cast<size_t>(i)]);
}
