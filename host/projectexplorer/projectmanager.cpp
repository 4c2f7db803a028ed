#include "projectmanager.h"

#include "project.h"

#include <coreplugin/messagemanager.h>

namespace ProjectExplorer {

ProjectManager *ProjectManager::instance()
{
    static ProjectManager theManager;
    return &theManager;
}

ProjectManager::~ProjectManager()
{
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
            if (dir.toString().size() > bestLength) {
                best = project;
                bestLength = dir.toString().size();
            }
        }
    }
    return best;
}

Project *ProjectManager::projectWithDirectory(const Utils::FilePath &directory)
{
    const Utils::FilePath dir = directory.absoluteFilePath();
    for (Project *project : std::as_const(instance()->m_projects)) {
        if (project->projectDirectory() == dir)
            return project;
    }
    return nullptr;
}

Project *ProjectManager::openProject(const Utils::FilePath &directory)
{
    if (directory.isEmpty() || !directory.isDir()) {
        const QString message = tr("Cannot open \"%1\" as a project: it is not a folder.")
                                    .arg(directory.toUserOutput());
        qWarning("%s", qPrintable(message));
        Core::MessageManager::writeSilently(message);
        return nullptr;
    }
    if (Project *existing = projectWithDirectory(directory))
        return existing;
    ProjectManager *self = instance();
    auto project = new Project(directory);
    self->m_projects.append(project);
    emit self->projectAdded(project);
    if (!self->m_startupProject)
        setStartupProject(project);
    return project;
}

void ProjectManager::closeProject(Project *project)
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

void ProjectManager::closeAllProjects()
{
    const QList<Project *> open = projects();
    for (Project *project : open)
        closeProject(project);
}

} // namespace ProjectExplorer
