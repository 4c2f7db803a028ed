#pragma once

#include "context.h"

#include <utils/id.h>

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

QT_BEGIN_NAMESPACE
class QMenu;
class QMenuBar;
class QWidget;
QT_END_NAMESPACE

namespace Core {

class ActionManager;

namespace Internal {
class MainWindow;
}

// A user-visible command with an id and shortcuts. Its action() is what menus and the
// main window's shortcut map hold; triggering it triggers the action registered for the id.
// The registered action's text, icon, tool tip and enabled state are mirrored.
class Command : public QObject
{
    Q_OBJECT

public:
    Utils::Id id() const { return m_id; }
    QAction *action() const { return m_action; }
    // The action last registered for this id (the one plug-ins connect to), if still alive.
    QAction *actionForContext() const;
    Context context() const { return m_context; }

    void setDefaultKeySequence(const QKeySequence &key);
    void setDefaultKeySequences(const QList<QKeySequence> &keys);
    QList<QKeySequence> defaultKeySequences() const { return m_defaultKeys; }
    void setKeySequences(const QList<QKeySequence> &keys);
    QKeySequence keySequence() const;
    QList<QKeySequence> keySequences() const;

    void setDescription(const QString &text) { m_description = text; }
    QString description() const;

    bool isActive() const;

signals:
    void keySequenceChanged();
    void activeStateChanged();

private:
    friend class ActionManager;
    Command(Utils::Id id, QObject *parent);
    void setCurrentAction(QAction *action);
    void updateFromCurrent();

    Utils::Id m_id;
    Context m_context;
    QAction *m_action = nullptr;
    QList<QPointer<QAction>> m_registered;
    QList<QKeySequence> m_defaultKeys;
    QString m_description;
    QMetaObject::Connection m_changedConnection;
};

// A menu (or the menu bar) that commands and other menus are added to, by id. What is added
// goes to the end of a group, and the groups keep the order they were appended in, so an item
// lands where it belongs whenever it is added. Every container starts with the groups
// Constants::G_DEFAULT_ONE, G_DEFAULT_TWO and G_DEFAULT_THREE; no group means G_DEFAULT_TWO.
// A container made with ActionManager::createMenu() owns its menu.
class ActionContainer : public QObject
{
    Q_OBJECT

public:
    ~ActionContainer() override;

    Utils::Id id() const { return m_id; }
    QMenu *menu() const;
    QMenuBar *menuBar() const;

    void appendGroup(Utils::Id group);
    // Inserts group before the group 'before' (appends when there is no such group).
    void insertGroup(Utils::Id before, Utils::Id group);

    void addAction(Command *command, Utils::Id group = {});
    void addMenu(ActionContainer *menu, Utils::Id group = {});
    // Inserts menu before the menu 'before', in its group (appends when before is not here).
    void addMenu(ActionContainer *before, ActionContainer *menu);
    void addSeparator(Utils::Id group = {});
    void clear();

private:
    friend class ActionManager;
    ActionContainer(Utils::Id id, QMenu *menu, QMenuBar *menuBar, QObject *parent);

    struct Group
    {
        Utils::Id id;
        QList<QPointer<QAction>> items;
    };

    QWidget *widget() const;
    qsizetype groupIndex(Utils::Id group) const;
    // The index of group, or of the default group after a soft assert when it does not exist.
    qsizetype groupIndexOrDefault(Utils::Id group) const;
    void insert(QAction *action, Utils::Id group);

    Utils::Id m_id;
    QPointer<QMenu> m_menu;
    QPointer<QMenuBar> m_menuBar;
    bool m_ownsMenu = false;
    QList<Group> m_groups;
};

// Registry of commands and menus. The main window makes it and owns it: it is deleted with the
// window, and with it every command and every menu made through it. Its functions are static.
class ActionManager : public QObject
{
    Q_OBJECT

public:
    static ActionManager *instance();

    static Command *registerAction(QAction *action, Utils::Id id, const Context &context = {});
    static void unregisterAction(QAction *action, Utils::Id id);
    static Command *command(Utils::Id id);
    static QList<Command *> commands();

    // A new, empty menu; give it a title with menu()->setTitle() and add it to a container
    // (the menu bar: actionContainer(Constants::MENU_BAR)).
    static ActionContainer *createMenu(Utils::Id id);
    static ActionContainer *actionContainer(Utils::Id id);

signals:
    void commandListChanged();
    void commandAdded(Utils::Id id);

private:
    friend class Internal::MainWindow;
    // shortcutWindow is the owner; commands' shortcuts work within it.
    explicit ActionManager(QWidget *shortcutWindow, QMenuBar *menuBar);
    ~ActionManager() override;

    QPointer<QWidget> m_shortcutWindow;
    QList<Command *> m_commands;
    QList<ActionContainer *> m_containers;
};

// Builds an action owned by contextActionParent, registers it as the command actionId and
// sets it up, in one expression:
//     ActionBuilder(this, "My.Action").setText(tr("Do It")).addOnTriggered(this, &X::doIt);
// The command is registered when first needed, at the latest when the builder is destroyed.
class ActionBuilder
{
public:
    ActionBuilder(QObject *contextActionParent, Utils::Id actionId);
    ~ActionBuilder();
    ActionBuilder(const ActionBuilder &) = delete;
    ActionBuilder &operator=(const ActionBuilder &) = delete;

    ActionBuilder &setText(const QString &text);
    ActionBuilder &setIconText(const QString &text);
    ActionBuilder &setToolTip(const QString &toolTip);
    ActionBuilder &setCommandDescription(const QString &description);
    ActionBuilder &setIcon(const QIcon &icon);
    ActionBuilder &setIconVisibleInMenu(bool visible);
    ActionBuilder &setDefaultKeySequence(const QKeySequence &key);
    ActionBuilder &setDefaultKeySequences(const QList<QKeySequence> &keys);
    ActionBuilder &setEnabled(bool enabled);
    ActionBuilder &setVisible(bool visible);
    ActionBuilder &setCheckable(bool checkable);
    ActionBuilder &setChecked(bool checked);
    ActionBuilder &setMenuRole(QAction::MenuRole role);
    // Only takes effect before the command is registered.
    ActionBuilder &setContext(Utils::Id id);
    ActionBuilder &setContext(const Context &context);
    // Adds the command to the container's group. A container that does not exist is a soft
    // assert, unless needsToExist is false.
    ActionBuilder &
    addToContainer(Utils::Id containerId, Utils::Id groupId = {}, bool needsToExist = true);

    ActionBuilder &addOnTriggered(const std::function<void()> &function);
    template<class T, typename F>
    ActionBuilder &
    addOnTriggered(T *guard, F &&function, Qt::ConnectionType type = Qt::AutoConnection)
    {
        QObject::connect(
            contextAction(), &QAction::triggered, guard, std::forward<F>(function), type);
        return *this;
    }
    template<class T, typename F>
    ActionBuilder &
    setOnTriggered(T *guard, F &&function, Qt::ConnectionType type = Qt::AutoConnection)
    {
        return addOnTriggered(guard, std::forward<F>(function), type);
    }
    ActionBuilder &setOnTriggered(const std::function<void()> &function)
    {
        return addOnTriggered(function);
    }

    ActionBuilder &bindContextAction(QAction **destination);
    ActionBuilder &bindCommand(Command **destination);

    QAction *contextAction() const { return m_contextAction; }
    Command *command();
    QAction *commandAction();

private:
    Command *ensureRegistered();

    Utils::Id m_id;
    Context m_context;
    QPointer<QAction> m_contextAction;
    Command *m_command = nullptr;
    bool m_registered = false;
    QList<QKeySequence> m_keys;
    bool m_keysSet = false;
    QString m_description;
};

} // namespace Core
