#pragma once

#include <utils/id.h>

#include <QList>
#include <QObject>
#include <QPointer>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
QT_END_NAMESPACE

namespace Core {

class ActionManager;
class Command;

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

} // namespace Core
