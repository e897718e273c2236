#pragma once
// Shared pieces of the benchmarks: the generated data file, peak-memory readings and a load
// through the engine's real road with the import window's proposals accepted as they stand.

#include "engine/LoadQueue.h"
#include "engine/Session.h"
#include "engine/SkippedLines.h"
#include "engine/SqlInfo.h"
#include "engine/SqlNames.h"
#include "support/ScriptHost.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fstream>
#include <random>
#include <string>

namespace Bench {

// The usual file's eight cells of row `i` (ids, names, cities, decimals, small integers, codes,
// flags and short notes), taking one draw of `rng` per row.
inline std::array<std::string, 8> usualCells(std::mt19937& rng, long i) {
    static const char* names[] = {"Anna", "Bjorn", "Chen", "Dmitri", "Elif", "Farah", "Goran", "Hana"};
    static const char* cities[] = {"Oslo", "Lima", "Porto", "Quito", "Hanoi", "Dakar", "Perth", "Turin"};
    static const char* notes[] = {"ok", "late delivery", "paid in cash", "returned", "gift", "n/a"};
    const unsigned r = rng();
    char name[16], amount[16], code[16];
    std::snprintf(name, sizeof name, "%s %c.", names[r % 8], 'A' + static_cast<char>(r % 26));
    std::snprintf(amount, sizeof amount, "%u.%02u", (r >> 5) % 10000, (r >> 7) % 100);
    std::snprintf(code, sizeof code, "C%05u", (r >> 13) % 100000);
    return {std::to_string(i), name, cities[(r >> 3) % 8], amount, std::to_string((r >> 11) % 50), code,
            (r >> 17) & 1 ? "Y" : "N", notes[(r >> 19) % 6]};
}

// The widest each of the usual cells can be (the id's width depends on the row count).
inline std::array<int, 8> usualCellWidths(long rows) {
    return {static_cast<int>(std::to_string(std::max(rows, 1L)).size()), 9, 5, 7, 2, 6, 1, 13};
}

// The seed of the usual file's cells.
constexpr unsigned kUsualSeed = 42;

// A CSV of `rows` rows x 8 columns with a header line: the usual cells.
inline QString generateCsv(const QString& folder, long rows) {
    const QString path = folder + "/bench_1m.csv";
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f) return {};
    std::mt19937 rng(kUsualSeed);
    std::fputs("id,name,city,amount,qty,code,flag,note\n", f);
    std::string line;
    for (long i = 1; i <= rows; ++i) {
        const auto cells = usualCells(rng, i);
        line.clear();
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c) line += ',';
            line += cells[c];
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
    return path;
}

inline long procStatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
    return -1;
}

inline long peakRssKb() { return procStatusKb("VmHWM"); }

// Gives freed heap back to the system, so a reading of the resident memory shows what is in use.
inline void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

inline void resetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The scripted host, doing the work the main window does when the engine reports to it: the
// table and field overview and the kept names after each file, the names list after each batch,
// and the SQL log's text (ScriptHost adds the new lines, as the window's log area does).
class BenchHost : public ScriptHost {
public:
    // The session that reports to this host (set once it exists).
    Session* session = nullptr;
    size_t overviewRows = 0;

    void updateSQLinfo() override {
        ScriptHost::updateSQLinfo();
        if (!session) return;
        overviewRows += ModuleCommon::SqlInfoRows(session->MyDataBase.get()).size();
        ModuleCommon::RefreshKnownTables(*session);
    }
    void sqlRecordNames() override {
        ScriptHost::sqlRecordNames();
        if (session) ModuleCommon::SQLRecordNames(*session);
    }
};

struct Loaded {
    QString table;  // empty when no table was made for the file
    int columns = 0;
    qint64 linesSkipped = 0;  // lines left out for a wrong number of fields
    QStringList messages;
};

// Gives the session a fresh working database (the old one, if any, is closed) under the projects
// root.
inline void freshDatabase(Session& session, const QString& projectsRoot) {
    ModuleFileProcess::ReadSQLReservedWords(session);
    ModuleLoadData::CreateDbObject(session);
    session.project.ProjectFolderParent = session.project.ProjectFolderSelected = projectsRoot;
}

// Loads the file through the drop door, into a fresh working database unless `fresh` is false,
// accepting the proposals of the delimited import window unchanged. The fixed-width and custom
// windows need the user's own entries (field positions, a delimiter), which no stand-in can
// give: for them the host answers as the program does for a window it does not have, and the file
// ends as "... was not processed". The session reports to `host`.
inline Loaded loadThroughEngine(Session& session, ScriptHost& host, const QString& file, const QString& projectsRoot,
                                bool fresh = true) {
    if (fresh) freshDatabase(session, projectsRoot);
    host.messages.clear();
    host.windowsMissing = {ImportWindowKind::FixedWidth, ImportWindowKind::Custom};
    const qsizetype logBefore = session.sqlLog.size();
    Loaded loaded;
    host.importWindow = [&](ImportWindowKind kind, ClassDataFile& r) {
        ScriptHost::acceptAsProposed(kind, r);
        loaded.table = r.TableNameChosen;
        loaded.columns = static_cast<int>(r.HeadersInclude.count(true));
        return false;
    };
    ModuleFileProcess::DataFilesFromDrop(session, {file});
    host.importWindow = nullptr;
    loaded.messages = host.messages;
    loaded.linesSkipped = SkippedLines::countIn(session.sqlLog.lines().mid(logBefore));
    return loaded;
}

// A cell as --dump prints it: backslash, Tab, line feed and carriage return escaped (\\, \t, \n,
// \r), so that a Tab or a line break inside a value is never taken for a cell or row boundary.
inline QString dumpCell(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace Bench
