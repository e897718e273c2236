#pragma once
// The per-file settings file: "<data file name>.conf" in the current project's "Data Sources".

#include "engine/ClassDataFile.h"

#include <stdexcept>

struct ProjectState;

namespace ModuleFileProcess {
// What the reader throws for a line that holds a known key without "==" (a settings file cut short
// right after a key's name, say): the key as the line holds it.
class SettingWithoutValue : public std::runtime_error {
public:
    explicit SettingWithoutValue(const QString& key)
        : std::runtime_error("settings line without a value: " + key.toStdString()), key_(key) {}
    const QString& key() const noexcept { return key_; }

private:
    QString key_;
};

// Writes the fourteen "key==value" lines (CR LF) for the data file's name, atomically. Returns
// silently when there is no current folder (no settings file to write). Throws std::runtime_error,
// its what() the reason in plain words or the system's ("No space left on device"), when the
// target may not be written ("Data Sources" missing, not a folder or not writeable, or an existing
// settings file with every write bit off, which counts as read-only even for the superuser), when
// the settings cannot be written as they are (SettingsFileProblem) or when writing fails; the old
// file (or none) then stays as it was.
void SavedSettingsWriteDataConfFile(const ProjectState& project, const QString& dataFilePath,
                                    const ClassDataFile& settings);
// Why the settings file cannot hold the record's settings so that reading it back gives them
// again, in plain words (a column name holding the comma that separates the names of a list, a
// value holding "==" or a line break); empty when it can.
QString SettingsFileProblem(const ClassDataFile& settings);
// Reads the settings file for the data file's name into a new record; throws on a line holding a
// known key without "==" (SettingWithoutValue) and when the file cannot be read.
DataFilePtr SavedSettingsReadDataConfFile(const ProjectState& project, const QString& dataFilePath);
// The settings file's path for a data file in the current project; empty while there is no
// current folder.
QString SettingsFilePath(const ProjectState& project, const QString& dataFilePath);
}  // namespace ModuleFileProcess
