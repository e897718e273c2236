#pragma once
// The five file types the dialogs offer and the main window accepts by drop. A type is a name
// and a list of extensions; dialogs and drop registrations refer to a type by its name.

#include <QString>
#include <QStringList>
#include <vector>

class FileType {
public:
    QString Name;
    QStringList Extensions;  // without dots, lower case
    QString MacType;
    QString MacCreator;
    QString MimeType;
    bool Imported = true;
    QString ConformsTo;

    // A type's text form is its name.
    QString toString() const { return Name; }
    // The name filter of a file dialog: "Data (*.txt *.csv ...)".
    QString dialogFilter() const;
    // True when the file name ends in one of the type's extensions (letter case ignored).
    bool matches(const QString& fileName) const;
};

namespace FileTypes1 {
// The five types, made once and never changed, in creation order: CSV, Data, Config, DB, Text.
const std::vector<FileType>& pAllFileTypes();

// Makes the types at start-up, before any window exists (the table is made on first use, so
// calling it again changes nothing).
void _Initialize();

const FileType& typeCSV();
const FileType& typeData();
const FileType& typeConfig();
const FileType& typeDB();
const FileType& typeText();

// The type of that name (letter case ignored), or nullptr.
const FileType* byName(const QString& name);
// Turns a filter given by type names ("Text", or several joined by ";") into a file dialog's
// name filter. A text that names no type is passed on unchanged.
QString dialogFilter(const QString& filter);
}  // namespace FileTypes1
