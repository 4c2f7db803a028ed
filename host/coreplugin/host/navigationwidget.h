#pragma once

#include <utils/id.h>

#include <QPointer>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QAction;
class QComboBox;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;
QT_END_NAMESPACE

namespace Core {

class INavigationWidgetFactory;

namespace Internal {

// Announces navigation factories as they are made and destroyed, so that the side bar can
// list them.
class NavigationFactoryRegistry : public QObject
{
    Q_OBJECT

public:
    static NavigationFactoryRegistry *instance();

signals:
    void factoryAdded(Core::INavigationWidgetFactory *factory);
    void factoryRemoved(Core::INavigationWidgetFactory *factory);
};

// The side bar on the left of the main window. A combo box chooses the view among the
// registered navigation factories (by priority, highest first); a factory's view is made on
// first use and kept, so it keeps its state while the user switches between views or hides
// the side bar. Each factory's activation sequence opens its view here. The side bar owns the
// views and their tool buttons.
class NavigationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationWidget(QWidget *parent = nullptr);
    ~NavigationWidget() override;

    // Shows the side bar with the factory's view (made now if needed) and gives the view focus.
    // Returns the view's widget, or null for an unknown id.
    QWidget *activateFactory(Utils::Id id);
    // Hides the side bar; its views stay.
    void closeSideBar();
    // Hides the side bar, or shows it with the last view (or the first of the chooser).
    void toggleSideBar();

    Utils::Id currentFactory() const;
    QWidget *currentView() const;
    // The view made for the factory, if any.
    QWidget *view(Utils::Id id) const;
    QComboBox *viewChooser() const { return m_chooser; }
    QToolButton *closeButton() const { return m_closeButton; }

signals:
    void shownChanged(bool shown);

private:
    struct Entry
    {
        INavigationWidgetFactory *factory = nullptr;
        QPointer<QWidget> view;
        QList<QPointer<QToolButton>> toolButtons;
        QPointer<QAction> command;
        Utils::Id commandId;
    };

    void addFactory(INavigationWidgetFactory *factory);
    void removeFactory(INavigationWidgetFactory *factory);
    void updateFactory(INavigationWidgetFactory *factory);
    void rebuildChooser();
    void showEntry(Entry &entry);
    Entry *find(Utils::Id id);
    const Entry *find(Utils::Id id) const;

    QList<Entry> m_entries;
    QComboBox *m_chooser = nullptr;
    QHBoxLayout *m_toolBarLayout = nullptr;
    QToolButton *m_closeButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    Utils::Id m_current;
};

} // namespace Internal
} // namespace Core
