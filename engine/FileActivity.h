#pragma once
// Rows of the file-activity list: name, event, created and modified (short date, a blank, short
// time) and the full native path.

#include "engine/EngineHost.h"

namespace FileActivity {
FileActivityRow rowFor(const QString& path, const QString& event);
// Builds the row and hands it to the host's file-activity list.
void add(EngineHost& host, const QString& path, const QString& event);
}  // namespace FileActivity
