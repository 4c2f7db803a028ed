#pragma once

#include <coreplugin/ioutputpane.h>

#include <utils/id.h>

#include <QPointer>
#include <QWidget>

#include <limits>

QT_BEGIN_NAMESPACE
class QAction;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
QT_END_NAMESPACE

namespace Core::Internal {

// Announces output panes as they are made and destroyed, so that the area can list them.
class OutputPaneRegistry : public QObject
{
    Q_OBJECT

public:
    static OutputPaneRegistry *instance();
    // Every pane alive, in the order they were made.
    static QList<IOutputPane *> allOutputPanes();

signals:
    void paneAdded(Core::IOutputPane *pane);
    void paneRemoved(Core::IOutputPane *pane);
};

// The bottom area of the main window. It lists every registered IOutputPane as a button in the
// status bar, ordered by priority (highest first, equal priorities in the order they came),
// and shows one pane at a time below a header with the pane's title, its tool-bar widgets,
// Previous and Next buttons for panes that navigate, Clear and Close. Panes are numbered from
// 1 in button order; each pane has a Window menu command whose shortcut carries its number
// (Alt+number, Ctrl+number on macOS, up to 9). A pane's button can flash and carry a badge.
class OutputPaneArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int LowestPriority = std::numeric_limits<int>::min();

    explicit OutputPaneArea(QWidget *parent = nullptr);
    ~OutputPaneArea() override;

    // Adds a plain widget as a pane, owned by the area. With the default priority it goes after
    // every pane there is.
    QToolButton *
    addPane(Utils::Id id, const QString &title, QWidget *widget, int priority = LowestPriority);

    QWidget *buttonBar() const { return m_buttonBar; }
    QToolButton *button(Utils::Id id) const;
    // The pane's widget, asked of the pane now if it was not needed before.
    QWidget *pane(Utils::Id id) const;
    IOutputPane *outputPane(Utils::Id id) const;
    // The panes in button order.
    QList<IOutputPane *> outputPanes() const;
    QToolButton *clearButton() const { return m_clearButton; }

    // flags are IOutputPane::Flags; WithFocus gives the pane focus when it can take it.
    void showPane(Utils::Id id, int flags = IOutputPane::WithFocus);
    void togglePane(Utils::Id id, int flags = IOutputPane::WithFocus);
    void hidePanes();
    bool isPaneVisible(Utils::Id id) const;
    Utils::Id currentPane() const;
    // Calls the shown pane's clearContents().
    void clearCurrentPane();

    // Highlights the pane's button: it blinks a few times and, while the pane is hidden, stays
    // highlighted until the pane is opened.
    void flashButton(Utils::Id id);
    bool isFlashing(Utils::Id id) const;
    bool isBlinking(Utils::Id id) const;
    // The number the pane's button shows as its badge; 0 shows none.
    int badgeNumber(Utils::Id id) const;

signals:
    void visibilityChanged(bool visible);

private:
    struct Pane
    {
        QPointer<IOutputPane> pane;
        int order = 0;
        QPointer<QWidget> widget;
        QList<QPointer<QWidget>> toolBarWidgets;
        QPointer<QToolButton> button;
        QPointer<QAction> command;
        Utils::Id commandId;
        int badge = 0;
        int blinksLeft = 0;
        bool flashing = false;
        bool widgetAsked = false;
    };

    void registerPane(IOutputPane *pane);
    void unregisterPane(IOutputPane *pane);
    void updatePane(IOutputPane *pane);
    void sortPanes();
    void orderWindowMenu();
    void updateButtonTexts();
    QWidget *ensureWidget(Pane &pane);
    void setCurrent(Pane *pane);
    void updateHeader();
    void giveBack(Pane &pane);
    Pane *find(Utils::Id id);
    const Pane *find(Utils::Id id) const;
    Pane *find(IOutputPane *pane);
    void setButtonHighlighted(Pane &pane, bool on);
    void blink();
    void updateButtons();

    QList<Pane> m_panes;
    int m_nextOrder = 0;
    QPointer<IOutputPane> m_current;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_toolBarLayout = nullptr;
    QToolButton *m_prevButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QToolButton *m_clearButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    // Lives in the status bar once the main window places it there.
    QPointer<QWidget> m_buttonBar;
    QTimer *m_blinkTimer = nullptr;
};

} // namespace Core::Internal
