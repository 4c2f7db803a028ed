/*
 * Provides the dialogs for opening a project and for editing its settings. The settings dialog
 * shows one project at a time: the chooser picks it, m_project remembers it, and each panel
 * factory supplies a tab for it. ProjectManager's signals keep the chooser and the startup button
 * current while the dialog is open. When the shown project is about to go, the dialog moves to
 * another one or closes.
 */
#include <projectexplorer/host/projects.h>
#include <projectexplorer/host/projectsettingsdialog.h>

#include <projectexplorer/project.h>
#include <projectexplorer/projectmanager.h>
#include <projectexplorer/projectpanelfactory.h>
#include <projectexplorer/projectsettingswidget.h>

#include <coreplugin/dialogs/ioptionspage.h>
#include <coreplugin/icore.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ProjectExplorer::Internal {

namespace {

// Compares the id with every registered options page, so pages registered later are found on the
// next call.
bool hasOptionsPage(Utils::Id id)
{
    const QList<Core::IOptionsPage *> pages = Core::IOptionsPage::allOptionsPages();
    return std::any_of(
        pages.begin(), pages.end(), [id](Core::IOptionsPage *page) { return page->id() == id; });
}

} // namespace

// Returns null both when the user cancels and when the folder cannot be opened; only the second
// case shows a warning. Choosing a folder that is already open returns its existing project.
Project *showOpenProjectDialog(QWidget *parent)
{
    QWidget *dialogParent = parent ? parent : Core::ICore::dialogParent();
    QFileDialog dialog(dialogParent, QObject::tr("Open Project"));
    dialog.setObjectName("OpenProjectDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return nullptr;
    const Utils::FilePath directory = Utils::FilePath::fromString(dialog.selectedFiles().first());
    Project *project = Host::openProject(directory);
    if (!project) {
        QMessageBox::warning(dialogParent,
                             QObject::tr("Open Project"),
                             QObject::tr("Cannot open \"%1\" as a project: it is not a folder.")
                                 .arg(directory.toUserOutput()));
    }
    return project;
}

// A null project means the startup project; if there is none either, a message is shown instead of
// the dialog. The call returns once the dialog has been closed.
void showProjectSettingsDialog(Project *project, QWidget *parent)
{
    QWidget *dialogParent = parent ? parent : Core::ICore::dialogParent();
    if (!project)
        project = ProjectManager::startupProject();
    if (!project) {
        QMessageBox::information(dialogParent,
                                 QObject::tr("Project Settings"),
                                 QObject::tr("No project is open. Open a folder with File > Open "
                                             "Project... first."));
        return;
    }
    ProjectSettingsDialog dialog(project, dialogParent);
    // Events are still handled while this runs, so projects can be added or removed under the open
    // dialog; its connections to ProjectManager deal with that.
    dialog.exec();
}

// Wraps a settings widget in a page with a header for switching to the global settings. The header
// mirrors the widget's state, and clicks in it go back to the widget, whose signals refresh the
// header again.
QWidget *createProjectPanel(ProjectSettingsWidget *widget, QWidget *parent)
{
    auto panel = new QWidget(parent);
    panel->setObjectName("ProjectPanel");
    auto layout = new QVBoxLayout(panel);

    auto useGlobal = new QCheckBox(QObject::tr("Use global settings"), panel);
    useGlobal->setObjectName("UseGlobalSettingsCheckBox");
    auto globalLink = new QLabel(panel);
    globalLink->setObjectName("GlobalSettingsLink");
    globalLink->setText("<a href=\"global\">" + QObject::tr("Global settings") + "</a>");

    auto header = new QHBoxLayout;
    header->addWidget(useGlobal);
    header->addWidget(globalLink);
    header->addStretch(1);
    layout->addLayout(header);
    // The layout makes the panel the widget's parent, so deleting the panel deletes the widget
    // too.
    layout->addWidget(widget, 1);

    const auto updateHeader = [useGlobal, globalLink, widget] {
        // Without the blocker, setChecked() would emit toggled and write the value straight back
        // into the widget.
        const QSignalBlocker blocker(useGlobal);
        useGlobal->setChecked(widget->useGlobalSettings());
        useGlobal->setEnabled(widget->isUseGlobalSettingsCheckBoxEnabled());
        useGlobal->setVisible(widget->isUseGlobalSettingsCheckBoxVisible());
        // The link leads somewhere only when an options page carries that id.
        globalLink->setVisible(widget->isUseGlobalSettingsCheckBoxVisible()
                               && widget->globalSettingsId().isValid()
                               && hasOptionsPage(widget->globalSettingsId()));
    };
    // The signals report only later changes, so the first state has to be copied by hand.
    updateHeader();
    QObject::connect(useGlobal, &QCheckBox::toggled, widget, [widget](bool checked) {
        widget->setUseGlobalSettings(checked);
    });
    QObject::connect(widget, &ProjectSettingsWidget::useGlobalSettingsChanged, panel, updateHeader);
    QObject::connect(widget,
                     &ProjectSettingsWidget::useGlobalSettingsCheckBoxEnabledChanged,
                     panel,
                     updateHeader);
    QObject::connect(widget,
                     &ProjectSettingsWidget::useGlobalSettingsCheckBoxVisibleChanged,
                     panel,
                     updateHeader);
    QObject::connect(widget, &ProjectSettingsWidget::globalSettingsIdChanged, panel, updateHeader);
    // The "global" target in the link text is just a placeholder; the page to open is asked from
    // the widget at the time of the click.
    QObject::connect(globalLink, &QLabel::linkActivated, widget, [widget] {
        Core::ICore::showOptionsDialog(widget->globalSettingsId(), widget);
    });
    return panel;
}

// Creates the controls, connects them and the manager's signals, and fills in the chooser and
// panels last, when every member they use exists.
ProjectSettingsDialog::ProjectSettingsDialog(Project *project, QWidget *parent)
    : QDialog(parent)
    , m_project(project)
{
    setObjectName("ProjectSettingsDialog");
    resize(760, 520);

    m_projectChooser = new QComboBox;
    m_projectChooser->setObjectName("ProjectSettingsDialog.ProjectChooser");
    m_startupButton = new QPushButton(tr("Set as Startup Project"));
    m_startupButton->setObjectName("ProjectSettingsDialog.StartupButton");
    m_tabs = new QTabWidget;
    m_tabs->setObjectName("ProjectSettingsDialog.Panels");

    auto chooserRow = new QHBoxLayout;
    chooserRow->addWidget(new QLabel(tr("Project:")));
    chooserRow->addWidget(m_projectChooser, 1);
    chooserRow->addWidget(m_startupButton);

    auto buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto layout = new QVBoxLayout(this);
    layout->addLayout(chooserRow);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);

    // activated comes from user choices only, so setCurrentIndex() in a rebuild does not end up
    // here. The index is looked up in the manager's list because the chooser is filled in that
    // order; the range check covers a list that has become shorter.
    connect(m_projectChooser, &QComboBox::activated, this, [this](int index) {
        const QList<Project *> projects = ProjectManager::projects();
        if (index >= 0 && index < projects.size())
            setProject(projects.at(index));
    });
    connect(m_startupButton, &QPushButton::clicked, this, [this] {
        ProjectManager::setStartupProject(m_project);
    });
    ProjectManager *manager = ProjectManager::instance();
    connect(
        manager, &ProjectManager::startupProjectChanged, this, [this] { rebuildProjectChooser(); });
    connect(manager, &ProjectManager::projectAdded, this, [this] { rebuildProjectChooser(); });
    connect(manager, &ProjectManager::aboutToRemoveProject, this, [this](Project *removed) {
        // Removing a project that is not shown needs nothing here; projectRemoved refreshes the
        // chooser afterwards.
        if (removed != m_project)
            return;
        // The panels edit the project that goes; show another open project, or close.
        const QList<Project *> projects = ProjectManager::projects();
        Project *next = nullptr;
        for (Project *candidate : projects) {
            // The list may still contain the project being removed, so it is skipped. With A and B
            // open and A shown, removing A switches to B.
            if (candidate != removed) {
                next = candidate;
                break;
            }
        }
        if (next) {
            setProject(next);
        } else {
            // With m_project null, a later chooser rebuild selects no entry, shows the plain title
            // and disables the startup button.
            m_project = nullptr;
            m_tabs->clear();
            reject();
        }
    });
    connect(manager, &ProjectManager::projectRemoved, this, [this] { rebuildProjectChooser(); });

    rebuildProjectChooser();
    rebuildPanels();
}

void ProjectSettingsDialog::setProject(Project *project)
{
    // Choosing the shown project again keeps its panels instead of recreating them.
    if (project == m_project)
        return;
    // Must be set before the rebuilds, since both read m_project.
    m_project = project;
    rebuildProjectChooser();
    rebuildPanels();
}

// The search is recursive, which is needed because the widgets sit inside a scroll area and a
// panel, not directly under the tabs.
QList<ProjectSettingsWidget *> ProjectSettingsDialog::panelWidgets() const
{
    return m_tabs->findChildren<ProjectSettingsWidget *>();
}

// Refills the list from ProjectManager, then restores the selection, the startup button and the
// window title to match m_project.
void ProjectSettingsDialog::rebuildProjectChooser()
{
    const QSignalBlocker blocker(m_projectChooser);
    m_projectChooser->clear();
    const QList<Project *> projects = ProjectManager::projects();
    for (Project *project : projects) {
        QString text = project->displayName();
        if (project == ProjectManager::startupProject())
            text += ' ' + tr("(startup project)");
        m_projectChooser->addItem(text, project->projectDirectory().toUserOutput());
        m_projectChooser->setItemData(m_projectChooser->count() - 1,
                                      project->projectDirectory().toUserOutput(),
                                      Qt::ToolTipRole);
    }
    // Works because entries were added in list order: with A and B open and B shown, the index is
    // 1. A project not in the list gives -1, which selects nothing.
    m_projectChooser->setCurrentIndex(projects.indexOf(m_project.data()));
    updateStartupButton();
    setWindowTitle(m_project ? tr("Project Settings: %1").arg(m_project->displayName())
                             : tr("Project Settings"));
}

// Replaces all tabs with new ones for m_project; without a project the tabs stay empty.
void ProjectSettingsDialog::rebuildPanels()
{
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // removeTab() only detaches a page, so it is deleted here, along with the panel and
        // settings widget inside it. The loop takes index 0 each time because the remaining tabs
        // move down.
        delete page;
    }
    if (!m_project)
        return;
    const QList<ProjectPanelFactory *> factories = ProjectPanelFactory::factories();
    for (ProjectPanelFactory *factory : factories) {
        ProjectSettingsWidget *widget = factory->createWidget(m_project);
        // A factory may return no widget for this project, and then gets no tab.
        if (!widget)
            continue;
        auto scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of the panel, and the tab widget takes the scroll area.
        scroll->setWidget(createProjectPanel(widget));
        m_tabs->addTab(scroll, factory->displayName());
    }
    // Reached with no tabs when there are no factories or none gave a widget; a label then fills
    // the space.
    if (m_tabs->count() == 0) {
        auto empty = new QLabel(tr("No project settings panels are available."));
        empty->setAlignment(Qt::AlignCenter);
        m_tabs->addTab(empty, tr("Project Settings"));
    }
}

// Enabled only when a project is shown and it is not already the startup project.
void ProjectSettingsDialog::updateStartupButton()
{
    m_startupButton->setEnabled(m_project && ProjectManager::startupProject() != m_project);
}

} // namespace ProjectExplorer::Internal
