/*
 * Gives each FileType its dialog filter and extension test. It holds the five types in a table
 * built on first use and shared by every lookup. The Index values pick from that table by
 * position, so they must follow its order.
 */
#include "workbench/FileTypes1.h"

#include <QFileInfo>

QString FileType::dialogFilter() const {
    QStringList patterns;
    for (const QString& ext : Extensions) patterns << QStringLiteral("*.") + ext;
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool FileType::matches(const QString& fileName) const {
    const QString suffix = QFileInfo(fileName).suffix();
    // The suffix is what follows the last dot: "a.tar.CSV" matches "csv", while "README" and
    // "name." match nothing.
    if (suffix.isEmpty()) return false;
    for (const QString& ext : Extensions)
        if (suffix.compare(ext, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace FileTypes1 {

namespace {
FileType make(const char* name, const char* extensions) {
    FileType type;
    type.Name = QString::fromLatin1(name);
    // Empty parts are skipped, so "txt;;csv" gives two extensions.
    type.Extensions = QString::fromLatin1(extensions).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    type.Imported = true;
    type.ConformsTo = QStringLiteral(", public.data");
    return type;
}

enum Index { CSV, Data, Config, DB, Text };
}  // namespace

const std::vector<FileType>& pAllFileTypes() {
    static const std::vector<FileType> types{
        make("CSV", "csv"), make("Data", "txt;csv;dat;lnk;log"), make("Config", "ini"), make("DB", "sqlite"),
        make("Text", "txt")};
    return types;
}

void _Initialize() { pAllFileTypes(); }

const FileType& typeCSV() { return pAllFileTypes()[CSV]; }
const FileType& typeData() { return pAllFileTypes()[Data]; }
const FileType& typeConfig() { return pAllFileTypes()[Config]; }
const FileType& typeDB() { return pAllFileTypes()[DB]; }
const FileType& typeText() { return pAllFileTypes()[Text]; }

const FileType* byName(const QString& name) {
    for (const FileType& type : pAllFileTypes())
        if (type.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &type;
    return nullptr;
}

QString dialogFilter(const QString& filter) {
    const QStringList names = filter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList filters;
    for (const QString& name : names) {
        const FileType* type = byName(name);
        // One unknown name hands back the whole input, so "Text;Foo" stays "Text;Foo".
        if (!type) return filter;
        filters << type->dialogFilter();
    }
    // Filters are joined by ";;", the separator of Qt file dialogs; an input with no names comes
    // back as given.
    return filters.isEmpty() ? filter : filters.join(QStringLiteral(";;"));
}

}  // namespace FileTypes1
