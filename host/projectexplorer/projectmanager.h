#pragma once

#include <utils/filepath.h>

#include <QObject>

namespace ProjectExplorer {

class Project;

// The open projects. The startup project is the first one added unless another is chosen;
// removing it makes the first remaining project the startup project. The host opens folders as
// projects through <projectexplorer/host/projects.h>.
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

    // The manager takes the project; the first one becomes the startup project.
    static void addProject(Project *project);
    // Announces the project's going, forgets it and deletes it.
    static void removeProject(Project *project);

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
