/*
 * Base part of an output pane: it enters itself in the list of living panes, stores the attributes
 * and can supply a filter field. Calls such as popup(), hide(), flash() and setIconBadgeNumber()
 * change nothing in the pane itself; they only emit signals, so their effect depends on what is
 * connected.
 */
#include <coreplugin/ioutputpane.h>

#include <coreplugin/host/outputpanearea.h>

#include <QLineEdit>

namespace Core {

namespace {
QList<IOutputPane *> &registeredPanes()
{
    static QList<IOutputPane *> panes;
    return panes;
}
} // namespace

namespace Internal {
OutputPaneRegistry *OutputPaneRegistry::instance()
{
    static OutputPaneRegistry registry;
    return &registry;
}

QList<IOutputPane *> OutputPaneRegistry::allOutputPanes()
{
    return registeredPanes();
}
} // namespace Internal

IOutputPane::IOutputPane(QObject *parent)
    : QObject(parent)
{
    registeredPanes().append(this);
    // Sent while the pane is still under construction, with id, name and priority not yet set;
    // attributesChanged follows from each setter.
    emit Internal::OutputPaneRegistry::instance()->paneAdded(this);
}

IOutputPane::~IOutputPane()
{
    registeredPanes().removeOne(this);
    emit Internal::OutputPaneRegistry::instance()->paneRemoved(this);
    // The field is created without a parent, so the pane deletes it, after the listeners of
    // paneRemoved have run.
    delete m_filter;
}

QList<QWidget *> IOutputPane::toolBarWidgets() const
{
    if (m_filter)
        return {m_filter.data()};
    return {};
}

Utils::Id IOutputPane::id() const
{
    return m_id;
}

QString IOutputPane::displayName() const
{
    return m_displayName;
}

int IOutputPane::priorityInStatusBar() const
{
    return m_priority;
}

void IOutputPane::ensureWindowVisible(OutputWindow *) {}

void IOutputPane::visibilityChanged(bool) {}

void IOutputPane::setFont(const QFont &font)
{
    emit fontChanged(font);
}

void IOutputPane::setWheelZoomEnabled(bool enabled)
{
    emit wheelZoomEnabledChanged(enabled);
}

void IOutputPane::popup(int flags)
{
    emit showPage(flags);
}

void IOutputPane::hide()
{
    emit hidePage();
}

void IOutputPane::toggle(int flags)
{
    emit togglePage(flags);
}

void IOutputPane::navigateStateChanged()
{
    emit navigateStateUpdate();
}

void IOutputPane::flash()
{
    emit flashButton();
}

void IOutputPane::setIconBadgeNumber(int number)
{
    emit setBadgeNumber(number);
}

void IOutputPane::setId(const Utils::Id &id)
{
    m_id = id;
    emit attributesChanged();
}

void IOutputPane::setDisplayName(const QString &name)
{
    m_displayName = name;
    emit attributesChanged();
}

void IOutputPane::setPriorityInStatusBar(int priority)
{
    m_priority = priority;
    emit attributesChanged();
}

void IOutputPane::setupFilterUi(const Utils::Key &historyKey)
{
    // A second call keeps the field and its text and only renames it; connecting again would run
    // updateFilter() twice for each edit.
    if (!m_filter) {
        m_filter = new QLineEdit;
        m_filter->setPlaceholderText(tr("Filter output..."));
        m_filter->setClearButtonEnabled(true);
        m_filter->setMaximumWidth(200);
        connect(m_filter, &QLineEdit::textChanged, this, [this] { updateFilter(); });
    }
    m_filter->setObjectName(Utils::stringFromKey(historyKey));
}

QString IOutputPane::filterText() const
{
    return m_filter ? m_filter->text() : QString();
}

void IOutputPane::setFilteringEnabled(bool enable)
{
    // Before setupFilterUi() there is no field, so the call is dropped and not remembered.
    if (m_filter)
        m_filter->setEnabled(enable);
}

void IOutputPane::setupContext(const char *context, QWidget *widget)
{
    // Context skips an invalid id, which would leave it empty, and an empty context means
    // everywhere.
    setupContext(Context(Utils::Id(context)), widget);
}

void IOutputPane::setupContext(const Context &context, QWidget *)
{
    // Replaces any earlier context instead of adding to it; the widget is not used.
    m_context = context;
}

void IOutputPane::setZoomButtonsEnabled(bool enabled)
{
    m_zoomButtonsEnabled = enabled;
}

void IOutputPane::updateFilter() {}

} // namespace Core
