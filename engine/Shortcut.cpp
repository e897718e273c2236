// Placeholder until this module lands.
#include "engine/Shortcut.h"

#include <stdexcept>

namespace ModuleFileProcess {
void CreateShortcutMbs(const QString&, const QString&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
