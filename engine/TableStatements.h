#pragma once
// Dropping, creating and filling the table of one data file in the working database, and
// dropping every table when the project closes.

#include "engine/ClassDataFile.h"

class Session;

namespace ModuleFileProcess {
void SqlTableDrop(Session& session, const ClassDataFile& record);
void SqlTableCreate(Session& session, const ClassDataFile& record);
// True when every line was handled; false when a row was refused.
bool SqlTableInsertInto(Session& session, const ClassDataFile& record);
// Drops every table of the working database (Close Project), each in its own transaction; a
// refused drop is shown and the others go on. Connects the database first; nothing to do when
// there is none or it cannot be connected.
void SqlTableDropAll(Session& session);
}  // namespace ModuleFileProcess
