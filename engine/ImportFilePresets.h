#pragma once
// Built-in presets of the custom import window: ready-made settings for common server log
// formats, kept as five parallel lists; entry i of each belongs to preset i.

#include <QStringList>

namespace ModuleImportFilePresets {

struct PresetTable {
    QStringList PresetName;
    QStringList PresetDelimiter;
    QStringList PresetFieldCount;  // decimal text
    QStringList PresetHeaders;     // the column names joined by the delimiter
    QStringList PresetTableName;

    qsizetype size() const { return PresetName.size(); }
};

// Appends the built-in presets to the table (empties nothing). The main window fills its table
// once when it opens.
void AddPresets(PresetTable& presets);

}  // namespace ModuleImportFilePresets
