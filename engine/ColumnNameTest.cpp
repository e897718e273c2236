/*
 * Defines two ClassDataFile column-name tests; any call to either throws std::logic_error.
 */
#include "engine/ClassDataFile.h"

#include <stdexcept>

bool ClassDataFile::subSqlColumnNameContainsSpaces(const QString&) { throw std::logic_error("not yet built"); }
bool ClassDataFile::subSqlColumnNameUsable(const QStringList&) { throw std::logic_error("not yet built"); }
