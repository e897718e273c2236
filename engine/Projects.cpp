#include "engine/Projects.h"

#include "engine/FileActivity.h"
#include "engine/ModuleState.h"
#include "engine/TextLines.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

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

void makeFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return;
    if (info.exists() || !QDir().mkdir(QDir::fromNativeSeparators(path)))
        throw std::runtime_error("cannot create folder " + path.toStdString());
}

// Reads the recorded projects root. The value of a line is everything after its first "=",
// so a root whose path holds "=" comes back whole; a line without "=" carries no value.
void readPreferencesFile() {
    if (PreferencesFile.isEmpty() || !QFileInfo(PreferencesFile).isFile()) return;
    const LineList lines = TextLines::readDataFile(PreferencesFile);
    FileActivity::add(PreferencesFile, QStringLiteral("Preferences Read"));
    for (const std::string& raw : lines) {
        const QString line = TextLines::toQString(raw);
        const qsizetype cut = line.indexOf(QLatin1Char('='));
        if (cut < 0) continue;
        if (line.left(cut).compare(preferencesKey, Qt::CaseInsensitive) != 0) continue;
        ProjectFolderParent = nativePath(line.mid(cut + 1));
    }
}

}  // namespace

void LoadPreferences() {
    try {
        readPreferencesFile();
    } catch (const std::exception&) {
        Engine::host().messageBox(QStringLiteral("error in LoadPreferences"));
    }
    // Whatever the file held, start-up ends with an existing root (as far as the projects-root
    // dialog can make one) and no project open.
    if (!isExistingFolder(ProjectFolderParent)) Engine::host().showProjectsRootDialog();
    ProjectFolderSelected = ProjectFolderParent;
    ProjectOpen = false;
}

void CreateNewProject() {
    try {
        ProjectName = Engine::host().askNewProjectName();
        if (ProjectName.isEmpty()) return;
        if (isRefusedProjectName(ProjectName)) throw std::runtime_error("refused project name");
        if (!isExistingFolder(ProjectFolderParent)) throw std::runtime_error("no projects root");

        const QString project = childPath(ProjectFolderParent, ProjectName);
        makeFolder(project);
        ProjectFolderSelected = project;
        ProjectOpen = true;
        UpdateProjectFolder(project);
        for (const char* sub : {"Queries", "Data Sources", "Data Output", "Documentation"})
            makeFolder(childPath(project, QString::fromLatin1(sub)));
        Engine::host().openFolder(project);
    } catch (const std::exception&) {
        Engine::host().messageBox(
            QStringLiteral("Error creating new project. Be sure name is a valid folder name."));
    }
}

void UpdateProjectFolder(const QString& folder) {
    ProjectFolder = nativePath(folder);
    Engine::host().setProjectLabel(ProjectFolder);
}

void SelectProjectFolder(const QString& folder) {
    ProjectFolderSelected = nativePath(folder);
    ProjectOpen = true;
    UpdateProjectFolder(folder);
}


QString ProjectSubfolder(const QString& name) {
    if (ProjectFolderSelected.isEmpty()) return {};
    return childPath(ProjectFolderSelected, name);
}

bool WritePreferencesFile(const QString& root) {
    if (PreferencesFile.isEmpty()) return false;
    QDir().mkpath(QFileInfo(PreferencesFile).absolutePath());
    QSaveFile file(PreferencesFile);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray line = (preferencesKey + QLatin1Char('=') + nativePath(root)).toUtf8() + "\r\n";
    if (file.write(line) != line.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace ModuleFileProcess
