#pragma once

#include "llmcore/tesselo_global.h"

#include <utils/aspects.h>

#include <projectexplorer/projectpanelfactory.h>
#include <projectexplorer/projectsettingswidget.h>

#include <QPointer>

namespace ProjectExplorer {
class Project;
}

namespace Tesselo::Settings {

// Announces every time a ProjectSettings stores its values in a project, so that a reader that
// keeps its own ProjectSettings for that project knows to read again. One per project, a child
// of it, made on first use.
class ProjectSettingsNotifier final : public QObject
{
    Q_OBJECT

public:
    static ProjectSettingsNotifier *forProject(ProjectExplorer::Project *project);

signals:
    void saved();

private:
    explicit ProjectSettingsNotifier(ProjectExplorer::Project *project);
};

// One project's own settings: whether Tesselo runs for it (unless it follows the general
// switch) and where its chat histories go. Stored inside the project; every change is saved at
// once. Readers construct one for the project they care about, read, and discard it.
class TESSELO_EXPORT ProjectSettings final : public Utils::AspectContainer
{
    Q_OBJECT

public:
    explicit ProjectSettings(ProjectExplorer::Project *project);

    Utils::BoolAspect enableTesselo{this};
    Utils::BoolAspect useGlobalSettings{this};
    Utils::FilePathAspect chatHistoryPath{this};

    // The general switch while the project follows the global settings, else its own.
    bool isEnabled() const;
    void setUseGlobalSettings(bool useGlobal);
    void save(ProjectExplorer::Project *project);

private:
    QPointer<ProjectExplorer::Project> m_project;
};

// The panel's widget; everything it shows comes from its ProjectSettings. The panel around it
// shows the use-global-settings check box, linked to the general settings.
class ProjectSettingsWidget final : public ProjectExplorer::ProjectSettingsWidget
{
    Q_OBJECT

public:
    explicit ProjectSettingsWidget(QWidget *parent = nullptr);
};

// The factory of the Tesselo panel; setupProjectPanel() makes the one instance.
class ProjectPanelFactory final : public ProjectExplorer::ProjectPanelFactory
{
};

// Registers the Tesselo panel of the project settings; once is enough.
void setupProjectPanel();

} // namespace Tesselo::Settings
