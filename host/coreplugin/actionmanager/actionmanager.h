#pragma once

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/command.h>
#include <coreplugin/icontext.h>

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
