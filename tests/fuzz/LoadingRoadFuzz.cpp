// The whole loading road on any data file, every import window accepted as proposed. Beyond not
// crashing: the load guard is released; and when a delimited file with a header loads without a
// message, every line after the header is a row of its table or a logged skip.

#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "engine/SqlNames.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

namespace {

class RecordingHost : public fuzz::Host {
public:
    std::vector<ImportWindowKind> kinds;
    ImportOutcome runImportWindow(ImportWindowKind kind, ClassDataFile& record) override {
        kinds.push_back(kind);
        return fuzz::Host::runImportWindow(kind, record);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString path = fuzz::scratch().filePath(QStringLiteral("data.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            fuzz::fail("the data file can be written");
    }

    RecordingHost host;
    Session session(&host);
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    ModuleFileProcess::DataFilesFromDrop(session, {path});
    fuzz::require(!session.batch.FileDropInProgress, "the load guard is released");

    const bool delimited = host.kinds.size() == 1 && host.kinds[0] == ImportWindowKind::Delimited;
    const bool plainLines = bytes.find('"') == std::string::npos;  // one line is one record
    if (!delimited || !plainLines || !host.messages.isEmpty()) return 0;
    const size_t lines = TextLines::readDataFile(path).size();
    if (lines > 900) return 0;  // well below the point where skipped lines are only counted

    const auto rows = session.MyDataBase->select(QStringLiteral("SELECT count(*) FROM data"));
    fuzz::require(rows && rows->recordCount() == 1, "the table of the file exists");
    qsizetype skipped = 0;
    for (const QString& entry : session.sqlLog.lines()) skipped += entry == QLatin1String("Skipped - Columns <>");
    fuzz::require(static_cast<size_t>(rows->value(0, 0).toLongLong() + skipped) + 1 == lines,
                  "every line after the header is a row or a logged skip", fuzz::show(bytes.substr(0, 300)));
    return 0;
}
