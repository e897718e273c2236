#include "engine/DatabaseBeside.h"

#include "engine/RegularFile.h"
#include "engine/ShownName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace DatabaseBeside {

const QString journalSuffix = QStringLiteral("-journal");
const QString walSuffix = QStringLiteral("-wal");
const QString sharedMemorySuffix = QStringLiteral("-shm");

QString fileSQLiteOpens(const QString& path) {
    std::filesystem::path file(path.toStdU16String());
    for (int links = 0; links < 40; ++links) {
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
            const std::filesystem::path pointsTo = std::filesystem::read_symlink(file, ec);
            if (!ec) {
                file = pointsTo.is_absolute() ? pointsTo : file.parent_path() / pointsTo;
                continue;
            }
        }
        // A link's ".." steps out of the folder the system finds (through links to folders), not
        // out of the one its text names: the folder is named as the system resolves it, so that
        // what lies beside the file is looked for where SQLite looks, and a scratch copy lands
        // beside the file.
        if (links > 0) {
            const std::filesystem::path folder = std::filesystem::canonical(file.parent_path(), ec);
            if (!ec) file = folder / file.filename();
        }
        return QString::fromStdU16String(file.u16string());
    }
    return {};
}

QString problemBeside(const QString& database, const QString& shownAs) {
    const QString shown = shownAs.isEmpty() ? database : shownAs;
    for (const QString& suffix : {journalSuffix, walSuffix, sharedMemorySuffix}) {
        const QString beside = database + suffix;
        struct stat status {};
        // Nothing there (a name too long for the file system names nothing that could be there).
        if (::lstat(QFile::encodeName(beside).constData(), &status) != 0) continue;
        if (const QString problem = problemOfFile(beside, shown + suffix); !problem.isEmpty()) return problem;
        const QString at = ShownPath(shown + suffix);
        // A journal is only ever removed or cut short; a log and its shared memory are written.
        if (suffix != journalSuffix && status.st_nlink > 1)
            return at + QStringLiteral(" has another name too (a hard link), and SQLite would write into that file: "
                                       "move it away");
    }
    return QString();
}

QString problemOfFile(const QString& path, const QString& shownAs) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return QString();
    const QString at = ShownPath(shownAs.isEmpty() ? path : shownAs);
    if (S_ISLNK(status.st_mode)) return at + QStringLiteral(" is a symbolic link, which SQLite does not follow: move it away");
    if (const std::optional<RegularFile::Problem> problem = RegularFile::problemOfMode(status.st_mode))
        return problem->about(at);
    return QString();
}

bool isDatabaseFile(const QString& path) {
    QFile file(path);
    if (RegularFile::openForReading(file)) return false;
    return file.read(16) == QByteArrayView("SQLite format 3\0", 16);
}

bool headerSaysWal(const QString& path) {
    QFile file(path);
    if (RegularFile::openForReading(file)) return false;
    const QByteArray header = file.read(20);
    // Bytes 18 and 19: the file format versions for writing and reading, 2 in write-ahead-log mode.
    return header.size() == 20 && header.startsWith(QByteArrayView("SQLite format 3\0", 16)) &&
           (header[18] == 2 || header[19] == 2);
}

bool isHotJournal(const QString& path) {
    QFile journal(path);
    if (RegularFile::openForReading(journal)) return false;
    const QByteArray first = journal.read(1);
    return !first.isEmpty() && first[0] != '\0';
}

bool walHoldsUnwrittenChanges(const QString& database) {
    QFile log(database + walSuffix);
    if (RegularFile::openForReading(log)) return false;
    // A log is a 32-byte header, then its frames.
    constexpr qint64 kLogHeader = 32;
    if (log.size() <= kLogHeader) return false;
    // The shared memory begins with the log index's header, twice (48 bytes each), then the
    // checkpoint's record: the index's version at byte 0, whether it is set up at byte 12, the
    // last valid frame at byte 16, and the frames already copied into the database at byte 96,
    // in the machine's own byte order.
    QFile shared(database + sharedMemorySuffix);
    if (RegularFile::openForReading(shared)) return true;
    const QByteArray head = shared.read(100);
    if (head.size() < 100) return true;
    const auto number = [&](int at) {
        quint32 value = 0;
        std::memcpy(&value, head.constData() + at, sizeof value);
        return value;
    };
    constexpr quint32 kIndexVersion = 3007000;
    if (number(0) != kIndexVersion || head[12] != 1) return true;
    return number(16) > number(96);
}

}  // namespace DatabaseBeside
