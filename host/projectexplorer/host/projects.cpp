/*
 * Opens folders as projects and closes them, with ProjectManager holding the list of open ones.
 * Opening checks the folder, looks for a project already using it, and only then creates and
 * registers a new one. Closing goes through ProjectManager as well.
 */
#include <projectexplorer/host/projects.h>

#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>

#include <coreplugin/messagemanager.h>

#include <QCoreApplication>

namespace ProjectExplorer::Host {

namespace {

Project *projectWithDirectory(const Utils::FilePath &directory)
{
    // Made absolute so that a relative path can match; only the same directory counts, not a
    // parent or subfolder.
    const Utils::FilePath dir = directory.absoluteFilePath();
    for (Project *project : ProjectManager::projects()) {
        if (project->projectDirectory() == dir)
            return project;
    }
    return nullptr;
}

} // namespace

Project *openProject(const Utils::FilePath &directory)
{
    if (directory.isEmpty() || !directory.isDir()) {
        const QString message
            = QCoreApplication::translate("ProjectExplorer::ProjectManager",
                                          "Cannot open \"%1\" as a project: it is not a folder.")
                  .arg(directory.toUserOutput());
        qWarning("%s", qPrintable(message));
        Core::MessageManager::writeSilently(message);
        return nullptr;
    }
    // Keeps one project per directory: opening the same folder twice returns the first project.
    if (Project *existing = projectWithDirectory(directory))
        return existing;
    auto project = new Project(directory);
    ProjectManager::addProject(project);
    return project;
}

void closeProject(Project *project)
{
    ProjectManager::removeProject(project);
}

void closeAllProjects()
{
    // Closing shrinks the manager's list, so the loop walks its own copy.
    const QList<Project *> open = ProjectManager::projects();
    for (Project *project : open)
        closeProject(project);
}

} // namespace ProjectExplorer::Host
