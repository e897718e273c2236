#pragma once
// Dropping, creating and filling the table of one data file in the working database, and
// dropping every table when the project closes.

#include "engine/ClassDataFile.h"

class Session;
struct RowSource;

namespace ModuleFileProcess {
void SqlTableDrop(Session& session, const ClassDataFile& record);
void SqlTableCreate(Session& session, const ClassDataFile& record);
// True when every line was handled; false when a row was refused.
bool SqlTableInsertInto(Session& session, const ClassDataFile& record);
// The loading road's table statements for one file whose lines come straight from the file
// (RowPipeline): settings that cannot be carried out throw before anything changes; then rows an
// earlier refused load left pending are committed, the table is dropped (committed on its own,
// as SqlTableDrop does) and created again when `replaceTable`, and the rows are inserted while
// the file is read, on worker threads; the user-interface thread meanwhile yields. Creation and
// rows form one transaction: committed when every row went in (true); left open after a refused
// row, whose two messages are shown (false), as SqlTableInsertInto does; rolled back when the
// file changed since its head was read (TextLines::FileChangedError) or any other error
// escapes. The lines left out are logged as PrepareLines logs them. A file whose head read as
// UTF-8 but which turns out to be Windows-1252 is read again so.
bool SqlTableLoad(Session& session, ClassDataFile& record, const RowSource& source, bool replaceTable);
// Drops every table of the working database (Close Project), each in its own transaction; a
// refused drop is shown and the others go on. Connects the database first; nothing to do when
// there is none or it cannot be connected.
void SqlTableDropAll(Session& session);
}  // namespace ModuleFileProcess
