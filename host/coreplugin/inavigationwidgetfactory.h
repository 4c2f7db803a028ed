#pragma once

#include <utils/filepath.h>
#include <utils/id.h>
#include <utils/qtcsettings.h>

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>

QT_BEGIN_NAMESPACE
class QToolButton;
class QWidget;
QT_END_NAMESPACE

namespace Core {

// What a factory makes for the side bar. The side bar takes ownership of the widget and of
// the tool buttons, which it shows above the view.
struct NavigationView
{
    QWidget *widget = nullptr;
    QList<QToolButton *> dockToolBarWidgets;
};

// Makes views for the main window's side bar. Constructing a factory registers it: the side
// bar's view chooser lists it by priority (highest first) under its display name, and its
// activation sequence opens its view in the side bar.
class INavigationWidgetFactory : public QObject
{
    Q_OBJECT

public:
    INavigationWidgetFactory();
    ~INavigationWidgetFactory() override;

    // Every factory alive, in the order they were made.
    static const QList<INavigationWidgetFactory *> allNavigationFactories();

    void setDisplayName(const QString &displayName);
    void setPriority(int priority);
    void setId(Utils::Id id);
    void setActivationSequence(const QKeySequence &keys);

    QString displayName() const;
    int priority() const;
    Utils::Id id() const;
    QKeySequence activationSequence() const;

    // A new view each time it is called; the caller owns what it gets.
    virtual NavigationView createWidget() = 0;

    virtual void saveSettings(Utils::QtcSettings *settings, int position, QWidget *widget);
    virtual void restoreSettings(Utils::QtcSettings *settings, int position, QWidget *widget);
    virtual void addRootPath(Utils::Id id,
                             const QString &displayName,
                             const QIcon &icon,
                             const Utils::FilePath &path);
    virtual void removeRootPath(Utils::Id id);

signals:
    // The display name, priority, id or activation sequence changed; the side bar re-reads them.
    void attributesChanged();

private:
    QString m_displayName;
    int m_priority = 0;
    Utils::Id m_id;
    QKeySequence m_activationSequence;
};

} // namespace Core
