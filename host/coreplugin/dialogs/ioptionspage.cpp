/*
 * Holds the list of options pages and runs each page's life: widget() builds the page on first
 * use, apply() or cancel() settles the edits, and finish() drops the widget. Content comes from a
 * widget creator or, failing that, from the aspect container that the settings provider returns.
 */
#include <coreplugin/dialogs/ioptionspage.h>

#include <coreplugin/icore.h>

#include <utils/aspects.h>
#include <utils/layoutbuilder.h>
#include <utils/qtcsettings.h>

#include <QLabel>
#include <QVBoxLayout>

namespace Core {

namespace {

QList<IOptionsPage *> &registeredPages()
{
    // A function-local static is built on first use, so pages created during static initialisation
    // find a ready list.
    static QList<IOptionsPage *> pages;
    return pages;
}

// Aspects read and write the host's settings store. The hook asks ICore each time, so a
// settings folder chosen later (--settings-path) is honoured.
const bool settingsHookInstalled = [] {
    Utils::BaseAspect::setQtcSettingsProvider([] { return ICore::settings(); });
    return true;
}();

} // namespace

IOptionsPage::IOptionsPage(bool registerGlobally)
{
    Q_UNUSED(settingsHookInstalled)
    if (registerGlobally)
        registeredPages().append(this);
}

IOptionsPage::~IOptionsPage()
{
    // Does nothing for a page that was not registered globally.
    registeredPages().removeAll(this);
    delete m_widget;
}

const QList<IOptionsPage *> IOptionsPage::allOptionsPages()
{
    return registeredPages();
}

void IOptionsPage::setSettingsProvider(const std::function<Utils::AspectContainer *()> &provider)
{
    m_settingsProvider = provider;
}

void IOptionsPage::setWidgetCreator(const WidgetCreator &creator)
{
    m_widgetCreator = creator;
}

Utils::AspectContainer *IOptionsPage::settings() const
{
    return m_settingsProvider ? m_settingsProvider() : nullptr;
}

QWidget *IOptionsPage::widget()
{
    // Later calls return the same widget until finish() deletes it.
    if (m_widget)
        return m_widget;
    if (m_widgetCreator) {
        m_widget = m_widgetCreator();
    } else if (Utils::AspectContainer *container = settings()) {
        auto widget = new QWidget;
        if (const auto layouter = container->layouter()) {
            layouter().attachTo(widget);
        } else {
            // Without a layouter every aspect goes in one column, in order.
            Layouting::Items items;
            for (Utils::BaseAspect *aspect : container->aspects())
                items.append(aspect);
            // The stretch takes up the spare height and keeps the aspects at the top.
            items.append(Layouting::st);
            Layouting::Column(items).attachTo(widget);
        }
        m_widget = widget;
    } else {
        auto widget = new QWidget;
        auto layout = new QVBoxLayout(widget);
        layout->addWidget(new QLabel(QObject::tr("This page has no settings.")));
        layout->addStretch();
        m_widget = widget;
    }
    return m_widget;
}

void IOptionsPage::apply()
{
    // The page widget goes first, so anything its apply() puts into the aspects is included when
    // the container is applied and written. Without a widget the cast gives null and only the
    // container is handled.
    if (auto pageWidget = qobject_cast<IOptionsPageWidget *>(m_widget.data()))
        pageWidget->apply();
    if (Utils::AspectContainer *container = settings()) {
        container->apply();
        container->writeSettings();
    }
}

void IOptionsPage::cancel()
{
    if (auto pageWidget = qobject_cast<IOptionsPageWidget *>(m_widget.data()))
        pageWidget->cancel();
    if (Utils::AspectContainer *container = settings())
        container->cancel();
}

void IOptionsPage::finish()
{
    if (auto pageWidget = qobject_cast<IOptionsPageWidget *>(m_widget.data()))
        pageWidget->finish();
    // Only the widget goes; the page stays registered and keeps its provider and creator.
    delete m_widget;
}

} // namespace Core
