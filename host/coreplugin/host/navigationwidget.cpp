/*
 * Keeps one Entry per registered factory and drives the combo box, the stack of views and the tool
 * buttons from that list. Factories come and go through the registry's signals; an addition or
 * attribute change runs updateFactory(), which refreshes the factory's command and rebuilds the
 * combo box. The combo box, the commands and the toggle action all open views through
 * activateFactory(), which makes the view if needed and hands over to showEntry(). m_current names
 * the last view shown and outlives closing, so toggleSideBar() can return to it.
 */
#include <coreplugin/host/navigationwidget.h>

#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/inavigationwidgetfactory.h>

#include <utils/qtcassert.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Core::Internal {

namespace {
// Id of the command that opens a factory's view: a factory "Projects" gets
// "QtCreator.Sidebar.Projects".
Utils::Id commandId(Utils::Id factory)
{
    return Utils::Id("QtCreator.Sidebar.").withSuffix(factory.toString());
}
} // namespace

NavigationWidget::NavigationWidget(QWidget *parent)
    : QWidget(parent)
    , m_chooser(new QComboBox(this))
    , m_closeButton(new QToolButton(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName("NavigationSideBar");
    m_chooser->setObjectName("NavigationViewChooser");
    m_chooser->setToolTip(tr("Choose the view"));
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from a choice by the user, not from setCurrentIndex(), so updating the
    // combo box in code doesn't open a view.
    connect(m_chooser, &QComboBox::activated, this, [this](int index) {
        activateFactory(Utils::Id::fromString(m_chooser->itemData(index).toString()));
    });

    m_closeButton->setObjectName("CloseNavigationSideBar");
    m_closeButton->setText(QString::fromUtf8("\u2715"));
    m_closeButton->setToolTip(tr("Close the side bar"));
    m_closeButton->setAutoRaise(true);
    connect(m_closeButton, &QToolButton::clicked, this, &NavigationWidget::closeSideBar);

    auto header = new QHBoxLayout;
    header->setContentsMargins(2, 2, 2, 2);
    header->setSpacing(2);
    header->addWidget(m_chooser);
    m_toolBarLayout = new QHBoxLayout;
    m_toolBarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolBarLayout->setSpacing(2);
    header->addLayout(m_toolBarLayout);
    header->addStretch();
    header->addWidget(m_closeButton);

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(m_stack, 1);

    NavigationFactoryRegistry *registry = NavigationFactoryRegistry::instance();
    connect(
        registry, &NavigationFactoryRegistry::factoryAdded, this, &NavigationWidget::addFactory);
    connect(registry,
            &NavigationFactoryRegistry::factoryRemoved,
            this,
            &NavigationWidget::removeFactory);
    // Factories made before the connections above would be missed, so they are added by hand;
    // addFactory() ignores one it already has.
    for (INavigationWidgetFactory *factory : INavigationWidgetFactory::allNavigationFactories())
        addFactory(factory);
    // Nothing to show until the user opens a view.
    QWidget::hide();

    if (!ActionManager::instance())
        return;
    QAction *toggle = nullptr;
    ActionBuilder(this, Constants::TOGGLE_LEFT_SIDEBAR)
        .setText(tr("Show &Side Bar"))
        .setCheckable(true)
#ifdef Q_OS_MACOS
        .setDefaultKeySequence(QKeySequence(Qt::CTRL | Qt::Key_0))
#else
        .setDefaultKeySequence(QKeySequence(Qt::ALT | Qt::Key_0))
#endif
        .addToContainer(Constants::M_WINDOW, {}, false)
        .addOnTriggered(this, [this] { toggleSideBar(); })
        .bindContextAction(&toggle);
    // Keeps the check mark right when the side bar is opened or closed by other means than this
    // action.
    connect(this, &NavigationWidget::shownChanged, toggle, &QAction::setChecked);
}

void NavigationWidget::toggleSideBar()
{
    if (!isHidden()) {
        closeSideBar();
        return;
    }
    // m_current is invalid before the first use and after its factory went. The first item of the
    // combo box, the one with the highest priority, is then used.
    Utils::Id id = m_current;
    if (!find(id) && m_chooser->count() > 0)
        id = Utils::Id::fromString(m_chooser->itemData(0).toString());
    // Triggering the checkable action has already ticked it. If no view could be opened, this
    // signal takes the tick away again.
    if (!activateFactory(id))
        emit shownChanged(false);
}

NavigationWidget::~NavigationWidget()
{
    // Cut before the base class destroys the children, so that a factory coming or going meanwhile
    // can't call into a half-destroyed side bar.
    disconnect(NavigationFactoryRegistry::instance(), nullptr, this, nullptr);
}

NavigationWidget::Entry *NavigationWidget::find(Utils::Id id)
{
    if (!id.isValid())
        return nullptr;
    for (Entry &entry : m_entries) {
        if (entry.factory->id() == id)
            return &entry;
    }
    return nullptr;
}

const NavigationWidget::Entry *NavigationWidget::find(Utils::Id id) const
{
    return const_cast<NavigationWidget *>(this)->find(id);
}

void NavigationWidget::addFactory(INavigationWidgetFactory *factory)
{
    if (!factory)
        return;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.factory == factory)
            return;
    }
    Entry entry;
    entry.factory = factory;
    m_entries.append(entry);
    // The factory's own constructor sets its attributes after this one registered it.
    connect(factory, &INavigationWidgetFactory::attributesChanged, this, [this, factory] {
        updateFactory(factory);
    });
    updateFactory(factory);
}

void NavigationWidget::removeFactory(INavigationWidgetFactory *factory)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [factory](const Entry &e) {
        return e.factory == factory;
    });
    if (it == m_entries.end())
        return;
    // The view's code comes with its factory: it goes when the factory goes.
    delete it->view;
    for (const QPointer<QToolButton> &button : std::as_const(it->toolButtons))
        delete button;
    delete it->command;
    const bool wasCurrent = it->factory->id() == m_current;
    m_entries.erase(it);
    if (wasCurrent) {
        // Cleared before closing, so that handlers of shownChanged don't get the id of a removed
        // factory from currentFactory().
        m_current = {};
        closeSideBar();
    }
    rebuildChooser();
}

void NavigationWidget::updateFactory(INavigationWidgetFactory *factory)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [factory](const Entry &e) {
        return e.factory == factory;
    });
    QTC_ASSERT(it != m_entries.end(), return );
    const Utils::Id id = factory->id();
    // Commands are named after the factory's id, so none is made until the id is valid, and a
    // changed id replaces the old action. With an unchanged id only the text and shortcut are
    // refreshed below.
    if (id.isValid() && it->commandId != id && ActionManager::instance()) {
        delete it->command;
        it->commandId = id;
        QAction *action = nullptr;
        ActionBuilder(this, commandId(id))
            .setText(tr("Activate %1 View").arg(factory->displayName()))
            .addOnTriggered(this, [this, id] { activateFactory(id); })
            .bindContextAction(&action);
        it->command = action;
    }
    if (it->command) {
        it->command->setText(tr("Activate %1 View").arg(factory->displayName()));
        if (Command *command = ActionManager::command(commandId(it->commandId))) {
            if (command->keySequence() != factory->activationSequence())
                command->setDefaultKeySequence(factory->activationSequence());
        }
    }
    rebuildChooser();
}

// Refills the combo box from scratch and selects m_current again, since clearing loses the
// selection. Factories without a valid id are left out until a later updateFactory() finds one.
void NavigationWidget::rebuildChooser()
{
    QList<INavigationWidgetFactory *> factories;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.factory->id().isValid())
            factories.append(entry.factory);
    }
    // The stable sort leaves equal priorities in the order of registration: priorities 100, 500,
    // 100 give the second factory, then the first, then the third.
    std::stable_sort(factories.begin(),
                     factories.end(),
                     [](INavigationWidgetFactory *a, INavigationWidgetFactory *b) {
                         return a->priority() > b->priority();
                     });
    // clear() and addItem() change the current index; blocked, users of viewChooser() don't see
    // those passing states.
    const QSignalBlocker blocker(m_chooser);
    m_chooser->clear();
    for (INavigationWidgetFactory *factory : std::as_const(factories))
        m_chooser->addItem(factory->displayName(), factory->id().toString());
    m_chooser->setCurrentIndex(m_chooser->findData(m_current.toString()));
}

QWidget *NavigationWidget::activateFactory(Utils::Id id)
{
    Entry *entry = find(id);
    if (!entry)
        return nullptr;
    if (!entry->view) {
        const NavigationView made = entry->factory->createWidget();
        // A factory that delivers no widget leaves the entry without a view, so the next
        // activation asks it again. Buttons it did deliver are deleted here, since no layout will
        // take them.
        QTC_ASSERT(made.widget, qDeleteAll(made.dockToolBarWidgets); return nullptr);
        entry->view = made.widget;
        m_stack->addWidget(made.widget);
        for (QToolButton *button : made.dockToolBarWidgets) {
            button->hide();
            m_toolBarLayout->addWidget(button);
            entry->toolButtons.append(button);
        }
    }
    showEntry(*entry);
    return entry->view;
}

void NavigationWidget::showEntry(Entry &entry)
{
    for (Entry &other : m_entries) {
        // Compared by address, so entry must be an element of m_entries and not a copy.
        const bool current = &other == &entry;
        for (const QPointer<QToolButton> &button : std::as_const(other.toolButtons)) {
            if (button)
                button->setVisible(current);
        }
    }
    m_current = entry.factory->id();
    m_stack->setCurrentWidget(entry.view);
    {
        const QSignalBlocker blocker(m_chooser);
        m_chooser->setCurrentIndex(m_chooser->findData(m_current.toString()));
    }
    // isHidden() asks whether the side bar itself was hidden, not whether it is on screen, so this
    // also works before the main window is shown. It has to be read before show().
    const bool wasHidden = isHidden();
    show();
    entry.view->setFocus(Qt::ShortcutFocusReason);
    if (wasHidden)
        emit shownChanged(true);
}

void NavigationWidget::closeSideBar()
{
    if (isHidden())
        return;
    QWidget::hide();
    emit shownChanged(false);
}

Utils::Id NavigationWidget::currentFactory() const
{
    return m_current;
}

QWidget *NavigationWidget::currentView() const
{
    const Entry *entry = find(m_current);
    return entry ? entry->view.data() : nullptr;
}

QWidget *NavigationWidget::view(Utils::Id id) const
{
    const Entry *entry = find(id);
    return entry ? entry->view.data() : nullptr;
}

} // namespace Core::Internal
