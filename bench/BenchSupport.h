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
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fstream>
#include <random>
#include <string>

namespace Bench {

// A CSV of `rows` rows x 8 columns with a header line: ids, names, cities, decimals, small
// integers, codes, flags and short notes.
inline QString generateCsv(const QString& folder, long rows) {
    const QString path = folder + "/bench_1m.csv";
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f) return {};
    static const char* names[] = {"Anna", "Bjorn", "Chen", "Dmitri", "Elif", "Farah", "Goran", "Hana"};
    static const char* cities[] = {"Oslo", "Lima", "Porto", "Quito", "Hanoi", "Dakar", "Perth", "Turin"};
    static const char* notes[] = {"ok", "late delivery", "paid in cash", "returned", "gift", "n/a"};
    std::mt19937 rng(42);
    std::fputs("id,name,city,amount,qty,code,flag,note\n", f);
    for (long i = 1; i <= rows; ++i) {
        const unsigned r = rng();
        std::fprintf(f, "%ld,%s %c.,%s,%u.%02u,%u,C%05u,%s,%s\n", i, names[r % 8], 'A' + static_cast<char>(r % 26),
                     cities[(r >> 3) % 8], (r >> 5) % 10000, (r >> 7) % 100, (r >> 11) % 50, (r >> 13) % 100000,
                     (r >> 17) & 1 ? "Y" : "N", notes[(r >> 19) % 6]);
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
