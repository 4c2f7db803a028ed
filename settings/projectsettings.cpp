#include "projectsettings.h"

#include "generalsettings.h"
#include "llmcore/tesselotr.h"

#include <coreplugin/icore.h>
#include <projectexplorer/project.h>
#include <projectexplorer/projectpanelfactory.h>
#include <utils/layoutbuilder.h>

#include <QCheckBox>
#include <QSignalBlocker>

namespace Tesselo::Settings {

namespace {

const char projectSettingsKey[] = "Tesselo.ProjectSettings";

} // namespace

ProjectSettingsNotifier::ProjectSettingsNotifier(ProjectExplorer::Project *project)
    : QObject(project)
{}

ProjectSettingsNotifier *ProjectSettingsNotifier::forProject(ProjectExplorer::Project *project)
{
    if (!project)
        return nullptr;
    if (auto notifier
        = project->findChild<ProjectSettingsNotifier *>(QString(), Qt::FindDirectChildrenOnly))
        return notifier;
    return new ProjectSettingsNotifier(project);
}

ProjectSettings::ProjectSettings(ProjectExplorer::Project *project)
    : m_project(project)
{
    setAutoApply(true);

    useGlobalSettings.setSettingsKey("Tesselo.UseGlobalSettings");
    useGlobalSettings.setDefaultValue(true);

    enableTesselo.setSettingsKey("Tesselo.EnableInProject");
    enableTesselo.setDisplayName(Tr::tr("Enable Tesselo"));
    enableTesselo.setLabel(Tr::tr("Enable Tesselo"));
    enableTesselo.setDefaultValue(false);

    chatHistoryPath.setSettingsKey("Tesselo.ChatHistoryPath");
    // Saving a chat creates the folder, so one that does not exist yet is fine.
    chatHistoryPath.setExpectedKind(Utils::PathChooser::Directory);
    chatHistoryPath.setLabelText(Tr::tr("Chat History Path:"));
    chatHistoryPath.setDefaultValue(
        QStringLiteral("%1/tesselo/chat_history").arg(Core::ICore::userResourcePath().toString()));

    // Loaded before the change handlers below are attached, so reading the stored values does not
    // save them again. Without a project the defaults stand.
    if (project)
        fromMap(Utils::storeFromVariant(project->namedSettings(projectSettingsKey)));

    const auto saveToProject = [this] {
        // The QPointer turns null once the project is destroyed, and save() then returns without
        // doing anything.
        save(m_project);
    };
    enableTesselo.addOnChanged(this, saveToProject);
    useGlobalSettings.addOnChanged(this, saveToProject);
    chatHistoryPath.addOnChanged(this, saveToProject);
}

// While the project follows the global settings, its own switch has no say: with the general
// switch off the answer is false even if enableTesselo is true here.
bool ProjectSettings::isEnabled() const
{
    if (useGlobalSettings())
        return generalSettings().enableTesselo();
    return enableTesselo();
}

void ProjectSettings::setUseGlobalSettings(bool useGlobal)
{
    useGlobalSettings.setValue(useGlobal);
}

void ProjectSettings::save(ProjectExplorer::Project *project)
{
    // The project may have been closed while its panel was still open.
    if (!project)
        return;
    Utils::Store map;
    toMap(map);
    project->setNamedSettings(projectSettingsKey, Utils::variantFromStore(map));
    emit ProjectSettingsNotifier::forProject(project)->saved();
    // Listeners of the general settings learn of the change as after an Apply of that page.
    generalSettings().apply();
}

ProjectSettingsWidget::ProjectSettingsWidget(QWidget *parent)
    : ProjectExplorer::ProjectSettingsWidget(parent)
{
    setGlobalSettingsId("Tesselo.GeneralOptions");
    setUseGlobalSettingsCheckBoxVisible(true);
}

void setupProjectPanel()
{
    // Constructing the factory registers it with the host.
    static ProjectPanelFactory factory;
    static const bool setUp = [] {
        factory.setPriority(1000);
        factory.setDisplayName(Tr::tr("Tesselo"));
        factory.setCreateWidgetFunction([](ProjectExplorer::Project *project) {
            auto widget = new ProjectSettingsWidget;

            auto settings = new ProjectSettings(project);
            settings->setParent(widget);

            QObject::connect(widget,
                             &ProjectExplorer::ProjectSettingsWidget::useGlobalSettingsChanged,
                             settings,
                             &ProjectSettings::setUseGlobalSettings);
            widget->setUseGlobalSettings(settings->useGlobalSettings());

            using namespace Layouting;
            // The stretch keeps the rows together at the top however tall the panel is.
            Column{settings->enableTesselo, Space(8), settings->chatHistoryPath, st}.attachTo(
                widget);

            // While the project follows the global settings, its greyed switch shows the
            // general one, which is what decides; the project's own value stays as it is.
            QCheckBox *enableBox = nullptr;
            for (QCheckBox *box : widget->findChildren<QCheckBox *>()) {
                if (box->text() == settings->enableTesselo.labelText())
                    enableBox = box;
            }
            const auto showState = [widget, settings, enableBox] {
                const bool useGlobal = settings->useGlobalSettings();
                widget->setEnabled(!useGlobal);
                if (!enableBox)
                    return;
                const QSignalBlocker blocker(enableBox);
                enableBox->setChecked(useGlobal ? generalSettings().enableTesselo()
                                                : settings->enableTesselo());
            };
            showState();
            settings->useGlobalSettings.addOnChanged(widget, showState);
            generalSettings().enableTesselo.addOnChanged(widget, showState);
            return widget;
        });
        return true;
    }();
    Q_UNUSED(setUp)
}

} // namespace Tesselo::Settings
