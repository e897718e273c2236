#pragma once
// Preferences file and project folders.

#include "engine/FileWrite.h"
#include "engine/Session.h"

#include <QString>

namespace ModuleFileProcess {
// Reads the preferences file (PreferencesFile) and settles the projects root; shows the
// projects-root dialog through the host when the recorded root is missing. A file that cannot be
// read shows "error in LoadPreferences" and then takes the same road. Ends with no project open.
void LoadPreferences(Session& session);
// Asks for a name (a dialog closed without OK ends quietly; an empty name, ".", ".." and names
// holding "/" or "\" are refused with the error message), creates the project folder with
// "Queries", "Data Sources", "Data Output" and "Documentation", makes it the current project and
// opens it in the file browser. A folder that cannot be made (the projects root gone, a file in
// its place, the system refusing) gives the error message followed by the folder and the reason;
// the project is then not opened, and the one open before (or none) stays open. The folders made
// before the failure stay.
void CreateNewProject(Session& session);
// Records the folder as the one shown in the main window's footer.
void UpdateProjectFolder(Session& session, const QString& folder);
// Makes the folder the current project (Select Project Folder); the root itself counts as open.
void SelectProjectFolder(Session& session, const QString& folder);
// Leaves no project open: the current folder becomes the projects root.
void LeaveNoProjectOpen(ProjectState& project);
// True while a project is open.
inline bool ProjectIsOpen(const ProjectState& project) { return project.ProjectOpen; }
// The project test of every command that reads or writes project files (Load Data, Load and Save
// Query, Load and Save Database): with no project open it shows "Select a Project Folder first"
// and answers false.
bool ProjectGuard(Session& session);
// The child "Data Sources" (etc.) of the current project folder (the root while none is open).
QString ProjectSubfolder(const ProjectState& project, const QString& name);
// Writes the preferences file: one line "ProjectFolderParent=" + root's native path + CR LF;
// atomic, the folder made when missing. Returns false, with the reason, when it could not be
// written (the old file then stays). Adds no file-activity row: the caller does that.
FileWrite::Outcome WritePreferencesFile(const ProjectState& project, const QString& root);
}  // namespace ModuleFileProcess
