#pragma once

#include <QDialog>
#include <QPointer>

QT_BEGIN_NAMESPACE
class QComboBox;
class QPushButton;
class QTabWidget;
QT_END_NAMESPACE

namespace ProjectExplorer {

class Project;
class ProjectSettingsWidget;

namespace Internal {

// File > Open Project...: asks for a folder and opens it; null when cancelled or refused.
Project *showOpenProjectDialog(QWidget *parent = nullptr);

// Project > Project Settings...: the panels of project (by default the startup project).
// Tells the user when no project is open.
void showProjectSettingsDialog(Project *project = nullptr, QWidget *parent = nullptr);

// A panel: widget under a "Use global settings" check box (shown when the widget asks for it)
// that follows and sets the widget's use-global state.
QWidget *createProjectPanel(ProjectSettingsWidget *widget, QWidget *parent = nullptr);

// One tab per registered panel factory for the chosen project; changes apply at once.
class ProjectSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProjectSettingsDialog(Project *project, QWidget *parent = nullptr);

    Project *project() const { return m_project; }
    void setProject(Project *project);

    QTabWidget *tabWidget() const { return m_tabs; }
    QList<ProjectSettingsWidget *> panelWidgets() const;

private:
    void rebuildProjectChooser();
    void rebuildPanels();
    void updateStartupButton();

    QPointer<Project> m_project;
    QComboBox *m_projectChooser = nullptr;
    QPushButton *m_startupButton = nullptr;
    QTabWidget *m_tabs = nullptr;
};

} // namespace Internal
} // namespace ProjectExplorer
