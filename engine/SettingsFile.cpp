// Placeholder until this module lands.
#include "engine/SettingsFile.h"

#include <stdexcept>

namespace ModuleFileProcess {
void SavedSettingsWriteDataConfFile(const QString&, const ClassDataFile&) { throw std::logic_error("not yet built"); }
DataFilePtr SavedSettingsReadDataConfFile(const QString&) { throw std::logic_error("not yet built"); }
QString SettingsFilePath(const QString&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
