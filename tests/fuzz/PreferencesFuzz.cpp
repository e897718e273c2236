// The preferences reader on any file. Beyond not crashing: the projects root is the value of the
// last "ProjectFolderParent=" line (letter case of the key ignored), the projects-root dialog is
// shown exactly when that root is no existing folder, and no project is open afterwards.

#include "engine/Projects.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString path = fuzz::scratch().filePath(QStringLiteral("ProjectFolderParent.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            fuzz::fail("the preferences file can be written");
    }

    fuzz::Host host;
    Session session(&host);
    session.project.PreferencesFile = path;
    ModuleFileProcess::LoadPreferences(session);

    const ProjectState& p = session.project;
    fuzz::require(!p.ProjectOpen && p.ProjectFolderSelected == p.ProjectFolderParent, "start-up leaves no project open");
    fuzz::require(host.messages.isEmpty(), "a readable preferences file reads without a message",
                  fuzz::show(host.messages.join(QLatin1Char('|'))));

    std::string_view body = bytes;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (!fuzz::validUtf8(body)) return 0;  // the single-byte decoding is the reader's own test
    QString expected;
    for (const std::string& raw : fuzz::splitLines(body)) {
        const QString line = QString::fromStdString(raw);
        const qsizetype cut = line.indexOf(QLatin1Char('='));
        if (cut >= 0 && line.left(cut).compare(QLatin1String("ProjectFolderParent"), Qt::CaseInsensitive) == 0)
            expected = QDir::toNativeSeparators(QDir::cleanPath(line.mid(cut + 1)));
    }
    fuzz::require(p.ProjectFolderParent == expected, "the root is the last recorded value",
                  fuzz::show(p.ProjectFolderParent) + " instead of " + fuzz::show(expected));
    const bool existing = !expected.isEmpty() && QDir::isAbsolutePath(expected) && QFileInfo(expected).isDir();
    fuzz::require(host.rootDialogs == (existing ? 0 : 1), "the root dialog is shown exactly when the root is missing");
    return 0;
}
