#include "projectmanager.h"

#include "project.h"

namespace ProjectExplorer {

ProjectManager *ProjectManager::instance()
{
    static ProjectManager theManager;
    return &theManager;
}

ProjectManager::~ProjectManager()
{
    // The manager owns the projects still open at this point; they are deleted without the closing
    // signals.
    qDeleteAll(m_projects);
}

QList<Project *> ProjectManager::projects()
{
    return instance()->m_projects;
}

bool ProjectManager::hasProjects()
{
    return !instance()->m_projects.isEmpty();
}

Project *ProjectManager::startupProject()
{
    return instance()->m_startupProject;
}

void ProjectManager::setStartupProject(Project *project)
{
    ProjectManager *self = instance();
    // Null is accepted and clears the startup project, but a project that is not open is ignored.
    if (project && !self->m_projects.contains(project))
        return;
    if (self->m_startupProject == project)
        return;
    self->m_startupProject = project;
    emit self->startupProjectChanged(project);
}

Project *ProjectManager::projectForFile(const Utils::FilePath &filePath)
{
    if (filePath.isEmpty())
        return nullptr;
    const Utils::FilePath file = filePath.absoluteFilePath();
    Project *best = nullptr;
    qsizetype bestLength = -1;
    for (Project *project : std::as_const(instance()->m_projects)) {
        const Utils::FilePath dir = project->projectDirectory();
        if (file == dir || file.isChildOf(dir)) {
            // The longest containing folder is the innermost. With projects /a and /a/b, the file
            // /a/b/c.cpp matches both, and length 4 beats length 2 whatever the list order.
            if (dir.toString().size() > bestLength) {
                best = project;
                bestLength = dir.toString().size();
            }
        }
    }
    return best;
}

void ProjectManager::addProject(Project *project)
{
    ProjectManager *self = instance();
    if (!project || self->m_projects.contains(project))
        return;
    self->m_projects.append(project);
    emit self->projectAdded(project);
    if (!self->m_startupProject)
        setStartupProject(project);
}

void ProjectManager::removeProject(Project *project)
{
    ProjectManager *self = instance();
    if (!project || !self->m_projects.contains(project))
        return;
    emit self->aboutToRemoveProject(project);
    self->m_projects.removeAll(project);
    if (self->m_startupProject == project)
        setStartupProject(self->m_projects.isEmpty() ? nullptr : self->m_projects.first());
    emit self->projectRemoved(project);
    delete project;
}

} // namespace ProjectExplorer
