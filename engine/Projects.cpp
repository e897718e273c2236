#include "engine/Projects.h"

#include "engine/FileActivity.h"
#include "engine/ShownName.h"
#include "engine/TextLines.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ModuleFileProcess {

namespace {

const QString preferencesKey = QStringLiteral("ProjectFolderParent");

QString nativePath(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

QString childPath(const QString& folder, const QString& name) {
    return nativePath(QDir(QDir::fromNativeSeparators(folder)).filePath(name));
}

bool isExistingFolder(const QString& path) {
    return !path.isEmpty() && QDir::isAbsolutePath(QDir::fromNativeSeparators(path)) && QFileInfo(path).isDir();
}

// A name that would leave the projects root or name the root itself is no project name.
bool isRefusedProjectName(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
           name.contains(QLatin1Char('\\'));
}

// A folder of the new project that could not be made; what() says which and why, as a sentence
// the error message ends with.
class FolderNotMade : public std::runtime_error {
public:
    FolderNotMade(const QString& folder, const QString& reason)
        : std::runtime_error((QStringLiteral("The folder ") + ShownName(folder) + QStringLiteral(" could not be made: ") + reason +
                              QLatin1Char('.'))
                                 .toStdString()) {}
};

// Why the projects root cannot hold a new project; empty when it can.
QString projectsRootProblem(const QString& root) {
    if (root.isEmpty()) return QStringLiteral("no projects folder is set");
    const QString shown = ShownName(nativePath(root));
    if (!QDir::isAbsolutePath(QDir::fromNativeSeparators(root)))
        return QStringLiteral("the projects folder ") + shown + QStringLiteral(" is not a full path");
    const QFileInfo info(root);
    if (!info.exists()) return QStringLiteral("the projects folder ") + shown + QStringLiteral(" does not exist");
    if (!info.isDir()) return QStringLiteral("the projects folder ") + shown + QStringLiteral(" is not a folder");
    return QString();
}

// Makes the folder unless it is there already; throws FolderNotMade with the system's reason.
void makeFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return;
    if (info.exists()) throw FolderNotMade(path, QStringLiteral("a file of that name is in its place"));
    std::error_code error;
    std::filesystem::create_directory(std::filesystem::path(QDir::fromNativeSeparators(path).toStdU16String()), error);
    if (error) throw FolderNotMade(path, QString::fromLocal8Bit(error.message()));
    if (!QFileInfo(path).isDir()) throw FolderNotMade(path, QStringLiteral("the system did not make it"));
}

// Reads the recorded projects root. The value of a line is everything after its first "=",
// so a root whose path holds "=" comes back whole; a line without "=" carries no value.
void readPreferencesFile(Session& session) {
    ProjectState& p = session.project;
    if (p.PreferencesFile.isEmpty() || !QFileInfo(p.PreferencesFile).isFile()) return;
    const LineList lines = TextLines::readDataFile(p.PreferencesFile);
    FileActivity::add(session.host(), p.PreferencesFile, QStringLiteral("Preferences Read"));
    for (const std::string& raw : lines) {
        const QString line = TextLines::toQString(raw);
        const qsizetype cut = line.indexOf(QLatin1Char('='));
        if (cut < 0) continue;
        if (line.left(cut).compare(preferencesKey, Qt::CaseInsensitive) != 0) continue;
        p.ProjectFolderParent = nativePath(line.mid(cut + 1));
    }
}

}  // namespace

void LoadPreferences(Session& session) {
    try {
        readPreferencesFile(session);
    } catch (const std::exception&) {
        session.host().messageBox(QStringLiteral("error in LoadPreferences"));
    }
    // Whatever the file held, start-up ends with an existing root (as far as the projects-root
    // dialog can make one) and no project open.
    if (!isExistingFolder(session.project.ProjectFolderParent)) session.host().showProjectsRootDialog();
    LeaveNoProjectOpen(session.project);
}

bool ProjectGuard(Session& session) {
    if (ProjectIsOpen(session.project)) return true;
    session.host().messageBox(QStringLiteral("Select a Project Folder first"));
    return false;
}

void LeaveNoProjectOpen(ProjectState& project) {
    project.ProjectFolderSelected = project.ProjectFolderParent;
    project.ProjectOpen = false;
}

void CreateNewProject(Session& session) {
    ProjectState& p = session.project;
    try {
        const std::optional<QString> answer = session.host().askNewProjectName();
        p.ProjectName = answer.value_or(QString());
        // Closed without OK: nothing is made and nothing is shown.
        if (!answer) return;
        // OK on an empty name, or on one that is no folder name of its own, is refused.
        if (p.ProjectName.isEmpty() || isRefusedProjectName(p.ProjectName))
            throw std::runtime_error("refused project name");
        const QString project = p.ProjectFolderParent.isEmpty() ? p.ProjectName
                                                                : childPath(p.ProjectFolderParent, p.ProjectName);
        if (const QString problem = projectsRootProblem(p.ProjectFolderParent); !problem.isEmpty())
            throw FolderNotMade(project, problem);
        makeFolder(project);
        for (const char* sub : {"Queries", "Data Sources", "Data Output", "Documentation"})
            makeFolder(childPath(project, QString::fromLatin1(sub)));
        // Only a project with every folder made is opened: until then the project that was open
        // (or none) stays, and a folder that could not be made leaves it so.
        p.ProjectFolderSelected = project;
        p.ProjectOpen = true;
        UpdateProjectFolder(session, project);
        session.host().openFolder(project);
    } catch (const FolderNotMade& notMade) {
        // The name was fine; what kept the folder from being made is said after the usual words.
        session.host().messageBox(QStringLiteral("Error creating new project. Be sure name is a valid folder name. ") +
                                  QString::fromStdString(notMade.what()));
    } catch (const std::exception&) {
        session.host().messageBox(
            QStringLiteral("Error creating new project. Be sure name is a valid folder name."));
    }
}

void UpdateProjectFolder(Session& session, const QString& folder) {
    session.project.ProjectFolder = nativePath(folder);
    session.host().setProjectLabel(session.project.ProjectFolder);
}

void SelectProjectFolder(Session& session, const QString& folder) {
    session.project.ProjectFolderSelected = nativePath(folder);
    session.project.ProjectOpen = true;
    UpdateProjectFolder(session, folder);
}

QString ProjectSubfolder(const ProjectState& project, const QString& name) {
    if (project.ProjectFolderSelected.isEmpty()) return {};
    return childPath(project.ProjectFolderSelected, name);
}

FileWrite::Outcome WritePreferencesFile(const ProjectState& project, const QString& root) {
    const QString& PreferencesFile = project.PreferencesFile;
    if (PreferencesFile.isEmpty()) return {false, QStringLiteral("no preferences file is known")};
    QDir().mkpath(QFileInfo(PreferencesFile).absolutePath());
    const QByteArray line = (preferencesKey + QLatin1Char('=') + nativePath(root)).toUtf8() + "\r\n";
    return FileWrite::writeWhole(PreferencesFile, line);
}

}  // namespace ModuleFileProcess
