#pragma once

#include <utils/filepath.h>

#include <QObject>

namespace ProjectExplorer {

class Project;

// The open projects. The startup project is the first one opened unless another is chosen;
// closing it makes the first remaining project the startup project.
class ProjectManager : public QObject
{
    Q_OBJECT

public:
    static ProjectManager *instance();

    static QList<Project *> projects();
    static bool hasProjects();
    static Project *startupProject();
    static void setStartupProject(Project *project);
    // The open project whose folder contains filePath (the innermost one), or null.
    static Project *projectForFile(const Utils::FilePath &filePath);
    static Project *projectWithDirectory(const Utils::FilePath &directory);

    // Opens an existing folder as a project; an already open folder returns its project.
    // Returns null, with a logged reason, when the folder does not exist.
    static Project *openProject(const Utils::FilePath &directory);
    static void closeProject(Project *project);
    static void closeAllProjects();

signals:
    void projectAdded(ProjectExplorer::Project *project);
    void aboutToRemoveProject(ProjectExplorer::Project *project);
    void projectRemoved(ProjectExplorer::Project *project);
    void startupProjectChanged(ProjectExplorer::Project *project);

private:
    ProjectManager() = default;
    ~ProjectManager() override;

    QList<Project *> m_projects;
    Project *m_startupProject = nullptr;
};

} // namespace ProjectExplorer
