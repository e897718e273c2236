// Placeholder until this module lands.
#include "engine/TableStatements.h"

#include <stdexcept>

namespace ModuleFileProcess {
void SqlTableDrop(const ClassDataFile&) { throw std::logic_error("not yet built"); }
void SqlTableCreate(const ClassDataFile&) { throw std::logic_error("not yet built"); }
bool SqlTableInsertInto(const ClassDataFile&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
