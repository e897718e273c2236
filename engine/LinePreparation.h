#pragma once
// Turns a data file's lines into the rows the insertion sends: fixed-width cut, header removal,
// header-text, escape, quote, prefix and field-count filters.

#include "engine/ClassDataFile.h"

namespace ModuleFileProcess {
void PrepareLines(ClassDataFile& record);
}  // namespace ModuleFileProcess
