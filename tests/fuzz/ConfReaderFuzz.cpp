// The ".conf" settings reader on any file, and the loading road of a data file that such a file
// describes. Beyond not crashing: what was read is written back and read again unchanged, and a
// load under hostile settings ends with the load guard released and no more rows than lines.

#include "engine/LoadQueue.h"
#include "engine/SettingsFile.h"
#include "engine/Session.h"
#include "engine/SqlNames.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace {

void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        fuzz::fail("a scratch file can be written");
}

bool sameSettings(const ClassDataFile& a, const ClassDataFile& b) {
    return a.DelimiterGuessed == b.DelimiterGuessed && a.DelimiterGuessedFieldUbound == b.DelimiterGuessedFieldUbound &&
           a.FieldNamesStrict == b.FieldNamesStrict && a.HasHeadersAtLineZero == b.HasHeadersAtLineZero &&
           a.HeaderLineKnown == b.HeaderLineKnown && a.HeadersCured == b.HeadersCured &&
           a.HeadersGuessed == b.HeadersGuessed && a.HeadersInclude == b.HeadersInclude &&
           a.IsFixedDefineFieldsLengths == b.IsFixedDefineFieldsLengths &&
           a.IsFixedDefineFieldsNames == b.IsFixedDefineFieldsNames &&
           a.IsFixedDefineFieldsStarts == b.IsFixedDefineFieldsStarts && a.IsFixedWidth == b.IsFixedWidth &&
           a.IsFixedWidthSize == b.IsFixedWidthSize && a.TableNameChosen == b.TableNameChosen;
}

// A data file the settings can describe in many ways: delimited with a header, and lines of one
// width.
const std::string kData = "id,name,city\nAB12,Ann,Oslo\nCD34,Bob,Rome\nEF56,Cy,Lima\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QDir root(fuzz::scratch().path());
    static const bool made = root.mkpath(QStringLiteral("project/Data Sources")) && root.mkpath(QStringLiteral("in"));
    if (!made) fuzz::fail("the project folders can be made");
    ProjectState project;
    project.ProjectFolderParent = root.filePath(QStringLiteral("project"));
    project.ProjectFolderSelected = project.ProjectFolderParent;
    project.ProjectOpen = true;

    const QString dataPath = root.filePath(QStringLiteral("in/data.csv"));
    writeBytes(ModuleFileProcess::SettingsFilePath(project, dataPath), std::string(reinterpret_cast<const char*>(data), size));
    DataFilePtr read;
    try {
        read = ModuleFileProcess::SavedSettingsReadDataConfFile(project, dataPath);
    } catch (const std::runtime_error&) {
        return 0;  // a known key without its value: the loading road reports the file as not processed
    }
    fuzz::require(read && read->DataImportedFromSaved, "a read record is marked as read from a settings file");

    // What was read survives being written and read again.
    const QString againPath = root.filePath(QStringLiteral("in/again.csv"));
    ModuleFileProcess::SavedSettingsWriteDataConfFile(project, againPath, *read);
    const DataFilePtr again = ModuleFileProcess::SavedSettingsReadDataConfFile(project, againPath);
    fuzz::require(sameSettings(*read, *again), "settings read back as they were written");

    // The loading road under these settings.
    writeBytes(dataPath, kData);
    fuzz::Host host;
    Session session(&host);
    session.project = project;
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    ModuleFileProcess::DataFilesFromDrop(session, {dataPath});
    fuzz::require(!session.batch.FileDropInProgress, "the load guard is released");
    fuzz::require(host.windows == 0, "a settings file stands in for the import window");
    if (session.MyDataBase->isConnected()) {
        for (RecordCursor tables(session.MyDataBase->tableList()); !tables.eof(); tables.moveNext()) {
            const auto rows = session.MyDataBase->select(QStringLiteral("SELECT count(*) FROM ") +
                                                         SQLiteDatabase::quoteName(tables.field(QStringLiteral("tableName"))));
            fuzz::require(rows && rows->recordCount() == 1 && rows->value(0, 0).toLongLong() <= 4,
                          "no more rows than the data file has lines");
        }
    }
    return 0;
}
