// Placeholder until this module lands.
#include "engine/LoadQueue.h"

#include <stdexcept>

namespace ModuleFileProcess {
void DataFilesFromDrop(const QStringList&) { throw std::logic_error("not yet built"); }
void DataFilesFromOpenDialog() { throw std::logic_error("not yet built"); }
void DataFilesProcess() { throw std::logic_error("not yet built"); }
void ProcessDroppedFile(const QString&) { throw std::logic_error("not yet built"); }
}  // namespace ModuleFileProcess
