// Placeholder until this module lands.
#include "engine/Projects.h"

#include <stdexcept>

namespace ModuleFileProcess {
void LoadPreferences() { throw std::logic_error("not yet built"); }
void CreateNewProject() { throw std::logic_error("not yet built"); }
void UpdateProjectFolder(const QString&) { throw std::logic_error("not yet built"); }
void SelectProjectFolder(const QString&) { throw std::logic_error("not yet built"); }
bool WritePreferencesFile(const QString&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
