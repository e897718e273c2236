#pragma once
// Turns a data file's lines into the rows the insertion sends: fixed-width cut, header removal,
// header-text, escape, quote, prefix and field-count filters.

#include "engine/ClassDataFile.h"

class Session;

namespace ModuleFileProcess {
// Prepares the record's lines in place; lines dropped for their field count go to the session's
// SQL log.
void PrepareLines(Session& session, ClassDataFile& record);
}  // namespace ModuleFileProcess
