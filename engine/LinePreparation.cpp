// Placeholder until this module lands.
#include "engine/LinePreparation.h"

#include <stdexcept>

namespace ModuleFileProcess {
void PrepareLines(ClassDataFile&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
