#pragma once

#include <coreplugin/icontext.h>

#include <utils/id.h>

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

namespace Core {

class ActionManager;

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

} // namespace Core
