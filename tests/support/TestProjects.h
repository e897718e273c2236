#pragma once
// Opening and leaving a project in a test the way the program does it, so a test starts from a
// state the program can reach: Select Project Folder opens a project (and shows it in the footer
// through the session's host); start-up and Close Project leave none open.

#include "engine/Projects.h"
#include "engine/Session.h"

#include <QDir>
#include <QString>

namespace TestProjects {

// Makes `folder` with the subfolders Create Project Folder makes ("Queries", "Data Sources",
// "Data Output", "Documentation"; those already there stay as they are) and opens it through
// Select Project Folder. The projects root becomes the folder's parent when none is set yet.
// Returns the folder as the session records it.
inline QString open(Session& session, const QString& folder) {
    for (const char* sub : {"Queries", "Data Sources", "Data Output", "Documentation"})
        QDir().mkpath(QDir(folder).filePath(QString::fromLatin1(sub)));
    if (session.project.ProjectFolderParent.isEmpty())
        session.project.ProjectFolderParent = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("..")));
    ModuleFileProcess::SelectProjectFolder(session, folder);
    return session.project.ProjectFolderSelected;
}

// The state start-up leaves with `root` as the projects root: no project open, the root as the
// current folder.
inline void leaveNoneOpen(Session& session, const QString& root) {
    session.project.ProjectFolderParent = root;
    ModuleFileProcess::LeaveNoProjectOpen(session.project);
}

}  // namespace TestProjects
