#include "engine/ClassDataFile.h"

#include <stdexcept>

void ClassDataFile::AnalyseFile() { throw std::logic_error("not yet built"); }
QString ClassDataFile::subGuessDelimiter(const LineList&) { throw std::logic_error("not yet built"); }
bool ClassDataFile::subGuessIfHeader(const LineList&, const QString&) { throw std::logic_error("not yet built"); }
