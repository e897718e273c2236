#pragma once
// Built-in presets of the custom import window: ready-made settings for common server log
// formats. Five parallel lists; entry i of each belongs to preset i.

#include <QStringList>

namespace ModuleImportFilePresets {
inline QStringList PresetName;
inline QStringList PresetDelimiter;
inline QStringList PresetFieldCount;  // decimal text
inline QStringList PresetHeaders;     // the column names joined by the delimiter
inline QStringList PresetTableName;

// Appends the built-in presets to the lists (empties nothing). Called once when the main window
// opens.
void AddPresets();
}  // namespace ModuleImportFilePresets
