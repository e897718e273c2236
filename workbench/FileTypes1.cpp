#include "workbench/FileTypes1.h"

#include <QFileInfo>
#include <stdexcept>

QString FileType::dialogFilter() const {
    QStringList patterns;
    for (const QString& ext : Extensions) patterns << QStringLiteral("*.") + ext;
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool FileType::matches(const QString& fileName) const {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty()) return false;
    for (const QString& ext : Extensions)
        if (suffix.compare(ext, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace FileTypes1 {

namespace {
std::shared_ptr<FileType> make(const char* name, const char* extensions) {
    auto type = std::make_shared<FileType>();
    type->Name = QString::fromLatin1(name);
    type->Extensions = QString::fromLatin1(extensions).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    type->Imported = true;
    type->ConformsTo = QStringLiteral(", public.data");
    pAllFileTypes.push_back(type);
    return type;
}

const FileType& held(const std::shared_ptr<FileType>& holder) {
    if (!holder) throw std::logic_error("file types are not initialised");
    return *holder;
}
}  // namespace

void _Initialize() {
    pAllFileTypes.clear();
    ptypeCSV = make("CSV", "csv");
    ptypeData = make("Data", "txt;csv;dat;lnk;log");
    ptypeConfig = make("Config", "ini");
    ptypeDB = make("DB", "sqlite");
    ptypeText = make("Text", "txt");
}

const FileType& typeCSV() { return held(ptypeCSV); }
const FileType& typeData() { return held(ptypeData); }
const FileType& typeConfig() { return held(ptypeConfig); }
const FileType& typeDB() { return held(ptypeDB); }
const FileType& typeText() { return held(ptypeText); }

const FileType* byName(const QString& name) {
    for (const auto& type : pAllFileTypes)
        if (type->Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return type.get();
    return nullptr;
}

QString dialogFilter(const QString& filter) {
    const QStringList names = filter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList filters;
    for (const QString& name : names) {
        const FileType* type = byName(name);
        if (!type) return filter;
        filters << type->dialogFilter();
    }
    return filters.isEmpty() ? filter : filters.join(QStringLiteral(";;"));
}

}  // namespace FileTypes1
