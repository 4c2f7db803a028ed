/*
 * Puts a stable proxy QAction in menus and shortcuts for each command id, while the actions that
 * do the work come and go behind it. A trigger of the proxy is passed on to the newest live action
 * registered for the id, and changes to that action are copied back to the proxy. The manager
 * keeps the lists of commands and containers, and its static functions reach them through one
 * global pointer, so it must exist before anything is registered. The builder collects settings on
 * a new action and registers it once, on first need or on destruction.
 */
#include "actionmanager.h"

#include <utils/qtcassert.h>

#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace Core {

namespace {
// Set by the constructor and cleared by the destructor. Outside that span lookups return null or
// an empty list, while registerAction() and createMenu() raise a soft assert.
ActionManager *theActionManager = nullptr;
}

// Command

Command::Command(Utils::Id id, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_action(new QAction(this))
{
    m_action->setObjectName(id.toString());
    // With nothing registered yet a trigger would have no target, so the proxy stays disabled
    // until updateFromCurrent() copies the state of a real action.
    m_action->setEnabled(false);
    // A checkable registered action toggles itself when triggered; mirroring then brings
    // this action's check state in line.
    connect(m_action, &QAction::triggered, this, [this] {
        if (QAction *current = actionForContext())
            current->trigger();
    });
}

// Searches from the newest registration back and skips pointers whose action was deleted. With A
// registered, then B, the result is B; once B is destroyed it is A again.
QAction *Command::actionForContext() const
{
    for (auto it = m_registered.crbegin(); it != m_registered.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

// Puts the action on top of the earlier ones instead of replacing them, which is what makes the
// fallback on destruction or unregistering possible.
void Command::setCurrentAction(QAction *action)
{
    m_registered.append(action);
    connect(action, &QObject::destroyed, this, [this] {
        // The pointer is already cleared; fall back to an earlier registration, if any.
        updateFromCurrent();
        emit activeStateChanged();
    });
    updateFromCurrent();
    emit activeStateChanged();
}

// Points the proxy at whatever actionForContext() now returns. Must run after every change to
// m_registered, or the proxy keeps showing the previous action.
void Command::updateFromCurrent()
{
    // Drops the link to the previously mirrored action first; otherwise a change to an action that
    // is no longer current would overwrite the proxy.
    disconnect(m_changedConnection);
    QAction *current = actionForContext();
    if (!current) {
        // Text, icon and shortcuts stay as they were last set; the command is merely greyed out
        // until another action is registered.
        m_action->setEnabled(false);
        return;
    }
    auto mirror = [this, current] {
        m_action->setText(current->text());
        m_action->setIconText(current->iconText());
        m_action->setToolTip(current->toolTip());
        m_action->setIcon(current->icon());
        m_action->setIconVisibleInMenu(current->isIconVisibleInMenu());
        m_action->setCheckable(current->isCheckable());
        m_action->setChecked(current->isChecked());
        m_action->setEnabled(current->isEnabled());
        m_action->setVisible(current->isVisible());
        m_action->setMenuRole(current->menuRole());
    };
    // The changed signal reports later changes only, so the present state is copied once by hand.
    mirror();
    m_changedConnection = connect(current, &QAction::changed, this, mirror);
}

void Command::setDefaultKeySequence(const QKeySequence &key)
{
    // An empty sequence becomes an empty list, so the command ends up with no shortcut rather than
    // with one blank entry.
    setDefaultKeySequences(key.isEmpty() ? QList<QKeySequence>() : QList<QKeySequence>{key});
}

// Remembers the defaults and also applies them at once, replacing shortcuts set earlier through
// setKeySequences().
void Command::setDefaultKeySequences(const QList<QKeySequence> &keys)
{
    m_defaultKeys = keys;
    setKeySequences(keys);
}

void Command::setKeySequences(const QList<QKeySequence> &keys)
{
    m_action->setShortcuts(keys);
    emit keySequenceChanged();
}

QKeySequence Command::keySequence() const
{
    // With several shortcuts this is the first one in the list.
    return m_action->shortcut();
}

QList<QKeySequence> Command::keySequences() const
{
    return m_action->shortcuts();
}

// An explicit description wins. Otherwise the proxy's text is used without its mnemonic marks, so
// "&Open" gives "Open".
QString Command::description() const
{
    if (!m_description.isEmpty())
        return m_description;
    QString text = m_action->text();
    return text.remove('&');
}

// Tells whether a live action is registered; a disabled one counts as well.
bool Command::isActive() const
{
    return actionForContext() != nullptr;
}

// ActionContainer

ActionContainer::ActionContainer(Utils::Id id, QMenu *menu, QMenuBar *menuBar, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_menu(menu)
    , m_menuBar(menuBar)
{}

QMenu *ActionContainer::menu() const
{
    return m_menu;
}

QMenuBar *ActionContainer::menuBar() const
{
    return m_menuBar;
}

void ActionContainer::addAction(Command *command)
{
    QTC_ASSERT(command, return );
    if (m_menu)
        m_menu->addAction(command->action());
    else if (m_menuBar)
        m_menuBar->addAction(command->action());
}

void ActionContainer::addSeparator()
{
    if (m_menu)
        m_menu->addSeparator();
    else if (m_menuBar)
        m_menuBar->addSeparator();
}

void ActionContainer::addMenu(ActionContainer *menu)
{
    addMenu(nullptr, menu);
}

// Finds the entry to insert in front of. Null means append, and is returned when no menu is given
// or when that menu is not in this container. The caller must have checked that m_menu or
// m_menuBar is set.
QAction *ActionContainer::insertionPoint(ActionContainer *before) const
{
    if (!before || !before->menu())
        return nullptr;
    const QList<QAction *> actions = m_menu ? m_menu->actions() : m_menuBar->actions();
    QAction *beforeAction = before->menu()->menuAction();
    return actions.contains(beforeAction) ? beforeAction : nullptr;
}

void ActionContainer::addMenu(ActionContainer *before, ActionContainer *menu)
{
    QTC_ASSERT(menu && menu->menu(), return );
    QTC_ASSERT(m_menu || m_menuBar, return );
    QAction *point = insertionPoint(before);
    if (m_menu)
        m_menu->insertMenu(point, menu->menu());
    else
        m_menuBar->insertMenu(point, menu->menu());
}

// Qt deletes only entries that the menu itself owns, such as separators. The proxies belong to
// their commands and survive, so they can be added again.
void ActionContainer::clear()
{
    if (m_menu)
        m_menu->clear();
    else if (m_menuBar)
        m_menuBar->clear();
}

// ActionManager

ActionManager::ActionManager(QWidget *shortcutWindow, QMenuBar *menuBar)
    : m_shortcutWindow(shortcutWindow)
{
    QTC_CHECK(!theActionManager);
    theActionManager = this;
    // The menu bar is wrapped like any other container, so actionContainer() finds it by id. Its
    // parent is the manager, which deletes it.
    m_containers << new ActionContainer("MenuBar", nullptr, menuBar, this);
}

ActionManager::~ActionManager()
{
    // Runs before QObject deletes the child commands and containers, so code reacting to their
    // destruction already finds no manager.
    if (theActionManager == this)
        theActionManager = nullptr;
}

ActionManager *ActionManager::instance()
{
    return theActionManager;
}

// Reuses the command when the id is known, so several actions can share one id, the latest being
// current. The context is stored only when the command is created.
Command *ActionManager::registerAction(QAction *action, Utils::Id id, const Context &context)
{
    QTC_ASSERT(theActionManager, return nullptr);
    QTC_ASSERT(action && id.isValid(), return nullptr);
    Command *cmd = command(id);
    const bool isNew = !cmd;
    if (isNew) {
        cmd = new Command(id, theActionManager);
        cmd->m_context = context;
        theActionManager->m_commands << cmd;
        // Shortcuts only work for actions that are part of a window.
        if (theActionManager->m_shortcutWindow)
            theActionManager->m_shortcutWindow->addAction(cmd->action());
    }
    // Comes before the signals below, so listeners to commandAdded() find a command that already
    // mirrors its action.
    cmd->setCurrentAction(action);
    if (isNew) {
        emit theActionManager->commandAdded(id);
        emit theActionManager->commandListChanged();
    }
    return cmd;
}

// Removes every entry for this action and falls back to an earlier registration, if there is one.
// The command itself stays in the list, along with its shortcuts, and the action is not deleted.
void ActionManager::unregisterAction(QAction *action, Utils::Id id)
{
    Command *cmd = command(id);
    QTC_ASSERT(cmd, return );
    cmd->m_registered.removeAll(action);
    cmd->updateFromCurrent();
    emit cmd->activeStateChanged();
}

Command *ActionManager::command(Utils::Id id)
{
    if (!theActionManager)
        return nullptr;
    for (Command *cmd : std::as_const(theActionManager->m_commands)) {
        if (cmd->id() == id)
            return cmd;
    }
    return nullptr;
}

QList<Command *> ActionManager::commands()
{
    return theActionManager ? theActionManager->m_commands : QList<Command *>();
}

// Asking twice for the same id gives the same container, so callers can share a menu without
// agreeing on who creates it.
ActionContainer *ActionManager::createMenu(Utils::Id id)
{
    QTC_ASSERT(theActionManager, return nullptr);
    if (ActionContainer *existing = actionContainer(id))
        return existing;
    auto menu = new QMenu(theActionManager->m_shortcutWindow);
    menu->setObjectName(id.toString());
    auto container = new ActionContainer(id, menu, nullptr, theActionManager);
    theActionManager->m_containers << container;
    return container;
}

ActionContainer *ActionManager::actionContainer(Utils::Id id)
{
    if (!theActionManager)
        return nullptr;
    for (ActionContainer *container : std::as_const(theActionManager->m_containers)) {
        if (container->id() == id)
            return container;
    }
    return nullptr;
}

// ActionBuilder

ActionBuilder::ActionBuilder(QObject *contextActionParent, Utils::Id actionId)
    : m_id(actionId)
    , m_contextAction(new QAction(contextActionParent))
{
    m_contextAction->setObjectName(actionId.toString());
}

// Makes a builder used as a single expression work: if nothing in the chain needed the command, it
// is registered here, at the end of the statement.
ActionBuilder::~ActionBuilder()
{
    ensureRegistered();
}

Command *ActionBuilder::ensureRegistered()
{
    if (m_registered)
        return m_command;
    // Set before registering, so registration is tried once only. After a failure later calls
    // return the null m_command.
    m_registered = true;
    // The action belongs to the parent passed in and may have been deleted along with it; then
    // there is nothing to register.
    if (!m_contextAction)
        return nullptr;
    m_command = ActionManager::registerAction(m_contextAction, m_id, m_context);
    if (m_command) {
        // An unset list is not the same as an empty one. Without setDefaultKeySequences() an
        // existing command keeps its shortcuts, while an explicitly empty list removes them.
        if (m_keysSet)
            m_command->setDefaultKeySequences(m_keys);
        if (!m_description.isEmpty())
            m_command->setDescription(m_description);
    }
    return m_command;
}

// Like the other setters that write to the context action, this also works after registration,
// because the command mirrors changes to its current action.
ActionBuilder &ActionBuilder::setText(const QString &text)
{
    m_contextAction->setText(text);
    return *this;
}

ActionBuilder &ActionBuilder::setIconText(const QString &text)
{
    m_contextAction->setIconText(text);
    return *this;
}

ActionBuilder &ActionBuilder::setToolTip(const QString &toolTip)
{
    m_contextAction->setToolTip(toolTip);
    return *this;
}

ActionBuilder &ActionBuilder::setCommandDescription(const QString &description)
{
    m_description = description;
    if (m_command)
        m_command->setDescription(description);
    return *this;
}

ActionBuilder &ActionBuilder::setIcon(const QIcon &icon)
{
    m_contextAction->setIcon(icon);
    return *this;
}

ActionBuilder &ActionBuilder::setIconVisibleInMenu(bool visible)
{
    m_contextAction->setIconVisibleInMenu(visible);
    return *this;
}

ActionBuilder &ActionBuilder::setDefaultKeySequence(const QKeySequence &key)
{
    return setDefaultKeySequences({key});
}

// Keys live on the command, not on the context action, so they are kept until it exists and passed
// on directly afterwards.
ActionBuilder &ActionBuilder::setDefaultKeySequences(const QList<QKeySequence> &keys)
{
    m_keys = keys;
    m_keysSet = true;
    if (m_command)
        m_command->setDefaultKeySequences(keys);
    return *this;
}

ActionBuilder &ActionBuilder::setEnabled(bool enabled)
{
    m_contextAction->setEnabled(enabled);
    return *this;
}

ActionBuilder &ActionBuilder::setVisible(bool visible)
{
    m_contextAction->setVisible(visible);
    return *this;
}

ActionBuilder &ActionBuilder::setCheckable(bool checkable)
{
    m_contextAction->setCheckable(checkable);
    return *this;
}

ActionBuilder &ActionBuilder::setChecked(bool checked)
{
    m_contextAction->setChecked(checked);
    return *this;
}

ActionBuilder &ActionBuilder::setMenuRole(QAction::MenuRole role)
{
    m_contextAction->setMenuRole(role);
    return *this;
}

ActionBuilder &ActionBuilder::setContext(Utils::Id id)
{
    return setContext(Context(id));
}

// The context is handed over once, in ensureRegistered(), so this belongs before addToContainer(),
// bindCommand() and other calls that register.
ActionBuilder &ActionBuilder::setContext(const Context &context)
{
    QTC_CHECK(!m_registered);
    m_context = context;
    return *this;
}

// Registers the command as a side effect, since the container holds the command's proxy and not
// the context action.
ActionBuilder &ActionBuilder::addToContainer(Utils::Id containerId)
{
    ActionContainer *container = ActionManager::actionContainer(containerId);
    QTC_ASSERT(container, return *this);
    if (Command *cmd = ensureRegistered())
        container->addAction(cmd);
    return *this;
}

ActionBuilder &ActionBuilder::addOnTriggered(const std::function<void()> &function)
{
    // The lambda drops the checked argument of triggered(). Using the action as context object
    // ties the connection to the action's lifetime.
    QObject::connect(
        m_contextAction, &QAction::triggered, m_contextAction, [function] { function(); });
    return *this;
}

// Hands out the builder's own action without registering it, unlike bindCommand(), which may also
// store null if registration fails.
ActionBuilder &ActionBuilder::bindContextAction(QAction **destination)
{
    QTC_ASSERT(destination, return *this);
    *destination = m_contextAction;
    return *this;
}

ActionBuilder &ActionBuilder::bindCommand(Command **destination)
{
    QTC_ASSERT(destination, return *this);
    *destination = ensureRegistered();
    return *this;
}

Command *ActionBuilder::command()
{
    return ensureRegistered();
}

// Returns the proxy that menus show, not the action from contextAction().
QAction *ActionBuilder::commandAction()
{
    Command *cmd = ensureRegistered();
    return cmd ? cmd->action() : nullptr;
}

} // namespace Core
