#pragma once

#include <utils/filepath.h>

namespace ProjectExplorer {

class Project;

// How the host's window, its tools and its tests open folders as projects and close them.
// Plug-ins only see the projects ProjectManager holds.
namespace Host {

// Opens an existing folder as a project; an already open folder returns its project. Returns
// null, with a logged reason, when the folder does not exist.
Project *openProject(const Utils::FilePath &directory);
void closeProject(Project *project);
void closeAllProjects();

} // namespace Host
} // namespace ProjectExplorer
