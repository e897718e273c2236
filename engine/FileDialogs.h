#pragma once
// File dialogs of the file commands and the proposed name of a saved query.

#include "engine/ChosenFile.h"

#include <QString>

class EngineHost;

namespace ModuleFileProcess {
// One existing file, chosen in an open dialog titled "Select a file"; empty when cancelled.
QString GetFile(EngineHost& host, const QString& folder, const QString& filter);
// A file to write, chosen in a save dialog titled "Save as"; empty when cancelled.
QString SaveFile(EngineHost& host, const QString& name, const QString& folder, const QString& filter);
// The same, with the file as it was when the user answered the dialog (ChosenFile): what a save
// that replaces only that file needs.
ChosenFile ChooseSaveTarget(EngineHost& host, const QString& name, const QString& folder, const QString& filter);
// The body of the text's first comment, trimmed, without : \ / " ? *. Empty when the text holds
// no "/*", no "*/", or its first "*/" comes before its first "/*" has ended.
QString ProposeQueryName(const QString& queryText);
// The file name the save dialog suggests for a query: ProposeQueryName + ".txt", on one line,
// never a hidden name and one the file system takes. Each run of line ends, Tabs and other control
// characters becomes one blank; dots and blanks at the front are left out; the name is cut
// between two characters so that with ".txt" it holds at most 255 bytes in UTF-8, and blanks
// left at its end go. Where nothing is left (no usable comment), the suggestion is "Query.txt".
QString ProposeQueryFileName(const QString& queryText);
}  // namespace ModuleFileProcess
