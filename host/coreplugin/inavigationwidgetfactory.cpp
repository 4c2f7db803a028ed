/*
 * Keeps the list of living navigation factories and announces each arrival and departure through a
 * registry object. A factory joins in its constructor, when its name, id and priority are still
 * defaults; the setters then emit attributesChanged so that listeners can read the values again.
 */
#include <coreplugin/inavigationwidgetfactory.h>

#include <coreplugin/host/navigationwidget.h>

namespace Core {

namespace {
// Built on first use, so it is ready even for a factory that is itself a static object.
QList<INavigationWidgetFactory *> &registeredFactories()
{
    static QList<INavigationWidgetFactory *> factories;
    return factories;
}
} // namespace

namespace Internal {
NavigationFactoryRegistry *NavigationFactoryRegistry::instance()
{
    static NavigationFactoryRegistry registry;
    return &registry;
}
} // namespace Internal

INavigationWidgetFactory::INavigationWidgetFactory()
{
    registeredFactories().append(this);
    // The derived class is not constructed yet, so a directly connected listener must not call
    // createWidget() here.
    emit Internal::NavigationFactoryRegistry::instance()->factoryAdded(this);
}

INavigationWidgetFactory::~INavigationWidgetFactory()
{
    // Leaves the list before the signal, so listeners that read the list again no longer find this
    // factory. Its derived part is already destroyed by now.
    registeredFactories().removeOne(this);
    emit Internal::NavigationFactoryRegistry::instance()->factoryRemoved(this);
}

const QList<INavigationWidgetFactory *> INavigationWidgetFactory::allNavigationFactories()
{
    return registeredFactories();
}

void INavigationWidgetFactory::setDisplayName(const QString &displayName)
{
    m_displayName = displayName;
    emit attributesChanged();
}

void INavigationWidgetFactory::setPriority(int priority)
{
    m_priority = priority;
    emit attributesChanged();
}

void INavigationWidgetFactory::setId(Utils::Id id)
{
    m_id = id;
    emit attributesChanged();
}

void INavigationWidgetFactory::setActivationSequence(const QKeySequence &keys)
{
    m_activationSequence = keys;
    emit attributesChanged();
}

QString INavigationWidgetFactory::displayName() const
{
    return m_displayName;
}

int INavigationWidgetFactory::priority() const
{
    return m_priority;
}

Utils::Id INavigationWidgetFactory::id() const
{
    return m_id;
}

QKeySequence INavigationWidgetFactory::activationSequence() const
{
    return m_activationSequence;
}

void INavigationWidgetFactory::saveSettings(Utils::QtcSettings *, int, QWidget *) {}

void INavigationWidgetFactory::restoreSettings(Utils::QtcSettings *, int, QWidget *) {}

void INavigationWidgetFactory::addRootPath(Utils::Id,
                                           const QString &,
                                           const QIcon &,
                                           const Utils::FilePath &)
{}

void INavigationWidgetFactory::removeRootPath(Utils::Id) {}

} // namespace Core
