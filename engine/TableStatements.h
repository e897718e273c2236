#pragma once
// Dropping, creating and filling the table of one data file in the working database.

#include "engine/ClassDataFile.h"

namespace ModuleFileProcess {
void SqlTableDrop(const ClassDataFile& record);
void SqlTableCreate(const ClassDataFile& record);
// True when every line was handled; false when a row was refused.
bool SqlTableInsertInto(const ClassDataFile& record);
}  // namespace ModuleFileProcess
