/*
 * Keeps commands and menus by id and joins the two. Registering an action finds or makes the
 * Command for its id. The Command's own action sits in the menus and copies the state of the
 * newest live registered action, while a trigger runs the other way, from the Command's action to
 * the registered one. Containers place these actions in a menu or menu bar in group order, and
 * ActionBuilder gathers settings and registers once. The static functions share one manager
 * pointer, so an ActionManager must exist before an action is registered or a menu created.
 */
#include <coreplugin/actionmanager/actionmanager.h>

#include <coreplugin/coreconstants.h>

#include <utils/qtcassert.h>

#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace Core {

namespace {
ActionManager *theActionManager = nullptr;
}

// Command

Command::Command(Utils::Id id, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_action(new QAction(this))
{
    m_action->setObjectName(id.toString());
    // Disabled until an action is registered; updateFromCurrent() then copies the real state.
    m_action->setEnabled(false);
    // A checkable registered action toggles itself when triggered; mirroring then brings
    // this action's check state in line.
    connect(m_action, &QAction::triggered, this, [this] {
        if (QAction *current = actionForContext())
            current->trigger();
    });
}

QAction *Command::actionForContext() const
{
    // Newest registration first. Destroyed actions stay in the list as null pointers, so they are
    // skipped here rather than removed.
    for (auto it = m_registered.crbegin(); it != m_registered.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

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

void Command::updateFromCurrent()
{
    // Stop following the previous action first. Otherwise, after A and then B are registered, a
    // change to A would overwrite what was copied from B.
    disconnect(m_changedConnection);
    QAction *current = actionForContext();
    if (!current) {
        // Only the enabled state is reset. Text, icon and shortcuts keep their last values, so
        // menu entries stay readable while nothing is registered.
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
    mirror();
    // The raw pointer in the lambda is used only on a signal from current itself, so it is not
    // called once that action is gone.
    m_changedConnection = connect(current, &QAction::changed, this, mirror);
}

void Command::setDefaultKeySequence(const QKeySequence &key)
{
    // An empty key means no shortcut, so it becomes an empty list and not a list holding one empty
    // sequence.
    setDefaultKeySequences(key.isEmpty() ? QList<QKeySequence>() : QList<QKeySequence>{key});
}

void Command::setDefaultKeySequences(const QList<QKeySequence> &keys)
{
    m_defaultKeys = keys;
    setKeySequences(keys);
}

void Command::setKeySequences(const QList<QKeySequence> &keys)
{
    // m_defaultKeys is left alone, so the defaults can still be read after the shortcuts are
    // changed.
    m_action->setShortcuts(keys);
    emit keySequenceChanged();
}

QKeySequence Command::keySequence() const
{
    return m_action->shortcut();
}

QList<QKeySequence> Command::keySequences() const
{
    return m_action->shortcuts();
}

QString Command::description() const
{
    // Without an explicit description the mirrored text serves, less its mnemonic marker: "&Open"
    // gives "Open".
    if (!m_description.isEmpty())
        return m_description;
    QString text = m_action->text();
    return text.remove('&');
}

bool Command::isActive() const
{
    // Tells whether a live action is registered, not whether it is enabled.
    return actionForContext() != nullptr;
}

// ActionContainer

ActionContainer::ActionContainer(Utils::Id id, QMenu *menu, QMenuBar *menuBar, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_menu(menu)
    , m_menuBar(menuBar)
{
    // The fallback in groupIndexOrDefault() relies on G_DEFAULT_TWO being present from the start.
    appendGroup(Constants::G_DEFAULT_ONE);
    appendGroup(Constants::G_DEFAULT_TWO);
    appendGroup(Constants::G_DEFAULT_THREE);
}

ActionContainer::~ActionContainer()
{
    // Menus from createMenu() are also children of the shortcut window. The guarded pointer is
    // null if the window deleted the menu first, which makes this delete harmless.
    if (m_ownsMenu)
        delete m_menu.data();
}

QMenu *ActionContainer::menu() const
{
    return m_menu;
}

QMenuBar *ActionContainer::menuBar() const
{
    return m_menuBar;
}

QWidget *ActionContainer::widget() const
{
    if (m_menu)
        return m_menu;
    return m_menuBar;
}

qsizetype ActionContainer::groupIndex(Utils::Id group) const
{
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).id == group)
            return i;
    }
    return -1;
}

qsizetype ActionContainer::groupIndexOrDefault(Utils::Id group) const
{
    // In a fresh container no group gives index 1, the second default group. An unknown group
    // gives the same index, but after a soft assert.
    const qsizetype index = groupIndex(group.isValid() ? group : Constants::G_DEFAULT_TWO);
    QTC_ASSERT(index >= 0, return groupIndex(Constants::G_DEFAULT_TWO));
    return index;
}

void ActionContainer::appendGroup(Utils::Id group)
{
    insertGroup({}, group);
}

void ActionContainer::insertGroup(Utils::Id before, Utils::Id group)
{
    // Group ids stay unique within a container, so the first match in groupIndex() is the only
    // one. A duplicate or invalid id leaves the groups unchanged.
    QTC_ASSERT(group.isValid() && groupIndex(group) < 0, return );
    const qsizetype index = before.isValid() ? groupIndex(before) : -1;
    // With only the three default groups, inserting before G_DEFAULT_TWO uses index 1 and moves
    // that group to 2. An unknown 'before' gives -1 and so appends.
    m_groups.insert(index < 0 ? m_groups.size() : index, Group{group, {}});
}

void ActionContainer::insert(QAction *action, Utils::Id group)
{
    QWidget *target = widget();
    QTC_ASSERT(action && target, return );
    const qsizetype index = groupIndexOrDefault(group);
    // Before the first item of a later group, if any; else at the end.
    QAction *before = nullptr;
    // With groups One [A], Two [B] and Three [C], adding D to Two starts the search at index 2 and
    // finds C, so the menu reads A, B, D, C. Empty groups and deleted items are passed over.
    for (qsizetype i = index + 1; i < m_groups.size() && !before; ++i) {
        for (const QPointer<QAction> &item : std::as_const(m_groups.at(i).items)) {
            if (item) {
                before = item;
                break;
            }
        }
    }
    // A null 'before' makes insertAction() append. The group list must record the action too,
    // since later insertions find their place from it.
    target->insertAction(before, action);
    m_groups[index].items.append(action);
}

void ActionContainer::addAction(Command *command, Utils::Id group)
{
    QTC_ASSERT(command, return );
    // The command's own action is inserted, not the registered one, so the entry survives when
    // another action takes over the id.
    insert(command->action(), group);
}

void ActionContainer::addMenu(ActionContainer *menu, Utils::Id group)
{
    QTC_ASSERT(menu && menu->menu(), return );
    insert(menu->menu()->menuAction(), group);
}

void ActionContainer::addMenu(ActionContainer *before, ActionContainer *menu)
{
    QTC_ASSERT(menu && menu->menu(), return );
    QWidget *target = widget();
    QTC_ASSERT(target, return );
    QAction *beforeAction = before && before->menu() ? before->menu()->menuAction() : nullptr;
    for (Group &group : m_groups) {
        // The null test matters: a search for a null action could match an entry whose action has
        // been deleted.
        const qsizetype at = beforeAction ? group.items.indexOf(beforeAction) : -1;
        if (at >= 0) {
            target->insertAction(beforeAction, menu->menu()->menuAction());
            // Same position as in the widget, so both orders agree: placing M before Y in [X, Y]
            // finds index 1 and gives [X, M, Y].
            group.items.insert(at, menu->menu()->menuAction());
            return;
        }
    }
    addMenu(menu, Utils::Id());
}

void ActionContainer::addSeparator(Utils::Id group)
{
    // Having this container as parent is what marks the action as a separator to delete in
    // clear().
    auto separator = new QAction(this);
    separator->setSeparator(true);
    insert(separator, group);
}

void ActionContainer::clear()
{
    if (m_menu)
        m_menu->clear();
    else if (m_menuBar)
        m_menuBar->clear();
    // The groups themselves survive with their order, only emptied, so the container can be filled
    // again. Actions of commands and submenus have other parents and are not deleted here.
    for (Group &group : m_groups) {
        for (const QPointer<QAction> &item : std::as_const(group.items)) {
            // Separators are the container's own.
            if (item && item->parent() == this)
                delete item.data();
        }
        group.items.clear();
    }
}

// ActionManager

ActionManager::ActionManager(QWidget *shortcutWindow, QMenuBar *menuBar)
    : QObject(shortcutWindow)
    , m_shortcutWindow(shortcutWindow)
{
    QTC_CHECK(!theActionManager);
    theActionManager = this;
    // m_ownsMenu stays false for this container, so deleting it leaves the menu bar alone.
    m_containers << new ActionContainer("MenuBar", nullptr, menuBar, this);
}

ActionManager::~ActionManager()
{
    // Cleared before the QObject base deletes the child commands and containers, so lookups made
    // during that return null.
    if (theActionManager == this)
        theActionManager = nullptr;
}

ActionManager *ActionManager::instance()
{
    return theActionManager;
}

Command *ActionManager::registerAction(QAction *action, Utils::Id id, const Context &context)
{
    QTC_ASSERT(theActionManager, return nullptr);
    QTC_ASSERT(action && id.isValid(), return nullptr);
    // A further registration for a known id reuses its Command, so existing menu entries and
    // shortcuts carry on. The context passed then is ignored; only the first one is stored.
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
    // Done before the signals below, so their receivers find a command that already has its text
    // and state.
    cmd->setCurrentAction(action);
    if (isNew) {
        emit theActionManager->commandAdded(id);
        emit theActionManager->commandListChanged();
    }
    return cmd;
}

void ActionManager::unregisterAction(QAction *action, Utils::Id id)
{
    Command *cmd = command(id);
    QTC_ASSERT(cmd, return );
    // The newest remaining registration takes over: with A and then B registered, removing B
    // brings back A's text and state.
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

ActionContainer *ActionManager::createMenu(Utils::Id id)
{
    QTC_ASSERT(theActionManager, return nullptr);
    // Asking again for the same id returns the existing container, with whatever it already holds.
    if (ActionContainer *existing = actionContainer(id))
        return existing;
    auto menu = new QMenu(theActionManager->m_shortcutWindow);
    menu->setObjectName(id.toString());
    auto container = new ActionContainer(id, menu, nullptr, theActionManager);
    container->m_ownsMenu = true;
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

ActionBuilder::~ActionBuilder()
{
    // Even a builder on which nothing else was called registers its action here.
    ensureRegistered();
}

Command *ActionBuilder::ensureRegistered()
{
    if (m_registered)
        return m_command;
    // Set before the attempt, so a failed registration is not repeated and later calls return
    // null.
    m_registered = true;
    if (!m_contextAction)
        return nullptr;
    m_command = ActionManager::registerAction(m_contextAction, m_id, m_context);
    if (m_command) {
        // m_keysSet tells "never set" from "set to an empty list". Without it, registering a
        // second action for an id would wipe the command's shortcuts.
        if (m_keysSet)
            m_command->setDefaultKeySequences(m_keys);
        if (!m_description.isEmpty())
            m_command->setDescription(m_description);
    }
    return m_command;
}

ActionBuilder &ActionBuilder::setText(const QString &text)
{
    // Once registered, such changes reach the command through the action's changed signal, so this
    // setter works before and after registration.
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
    // The description belongs to the Command and is not mirrored from the action, so it is stored
    // for registration and also passed on if the command exists.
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

ActionBuilder &ActionBuilder::setContext(const Context &context)
{
    QTC_CHECK(!m_registered);
    m_context = context;
    return *this;
}

ActionBuilder &
ActionBuilder::addToContainer(Utils::Id containerId, Utils::Id groupId, bool needsToExist)
{
    // Looked up before registering, so a missing container does not trigger registration.
    ActionContainer *container = ActionManager::actionContainer(containerId);
    if (!container) {
        QTC_CHECK(!needsToExist);
        return *this;
    }
    // This registers the command at once, so setContext() has to come earlier in the chain.
    if (Command *cmd = ensureRegistered())
        container->addAction(cmd, groupId);
    return *this;
}

ActionBuilder &ActionBuilder::addOnTriggered(const std::function<void()> &function)
{
    // The action is also the receiver, so the connection ends with it.
    QObject::connect(
        m_contextAction, &QAction::triggered, m_contextAction, [function] { function(); });
    return *this;
}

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

QAction *ActionBuilder::commandAction()
{
    // Returns the mirroring action that menus hold, not the one from contextAction().
    Command *cmd = ensureRegistered();
    return cmd ? cmd->action() : nullptr;
}

} // namespace Core
