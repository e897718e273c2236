// Placeholder until this module lands.
#include "engine/FileDialogs.h"

#include <stdexcept>

namespace ModuleFileProcess {
QString GetFile(const QString&, const QString&) { throw std::logic_error("not yet built"); }
QString SaveFile(const QString&, const QString&, const QString&) { throw std::logic_error("not yet built"); }
QString ProposeQueryName(const QString&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
