#pragma once
// File dialogs of the file commands and the proposed name of a saved query.

#include <QString>

class EngineHost;

namespace ModuleFileProcess {
// One existing file, chosen in an open dialog titled "Select a file"; empty when cancelled.
QString GetFile(EngineHost& host, const QString& folder, const QString& filter);
// A file to write, chosen in a save dialog titled "Save as"; empty when cancelled.
QString SaveFile(EngineHost& host, const QString& name, const QString& folder, const QString& filter);
// The body of the text's first comment, trimmed, without : \ / " ? *. Empty when the text holds
// no "/*", no "*/", or its first "*/" comes before its first "/*" has ended: the save dialog then
// suggests just the extension and the user types the name.
QString ProposeQueryName(const QString& queryText);
}  // namespace ModuleFileProcess
