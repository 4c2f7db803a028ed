#include "projectpanelfactory.h"

#include "projectsettingswidget.h"

#include <algorithm>

namespace ProjectExplorer {

namespace {

QList<ProjectPanelFactory *> &registeredFactories()
{
    static QList<ProjectPanelFactory *> factories;
    return factories;
}

} // namespace

ProjectPanelFactory::ProjectPanelFactory()
{
    // The list comes into being before the first factory, so that a factory kept in a static
    // is destroyed, and unregisters, while the list still exists.
    registeredFactories().append(this);
}

ProjectPanelFactory::~ProjectPanelFactory()
{
    registeredFactories().removeAll(this);
}

ProjectSettingsWidget *ProjectPanelFactory::createWidget(Project *project) const
{
    return m_widgetCreator ? m_widgetCreator(project) : nullptr;
}

QList<ProjectPanelFactory *> ProjectPanelFactory::factories()
{
    QList<ProjectPanelFactory *> sorted = registeredFactories();
    std::stable_sort(sorted.begin(),
                     sorted.end(),
                     [](const ProjectPanelFactory *a, const ProjectPanelFactory *b) {
                         if (a->priority() != b->priority())
                             return a->priority() < b->priority();
                         return a->displayName() < b->displayName();
                     });
    return sorted;
}

} // namespace ProjectExplorer
