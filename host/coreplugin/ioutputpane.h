#pragma once

#include <coreplugin/icontext.h>

#include <utils/id.h>
#include <utils/store.h>

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QWidget;
QT_END_NAMESPACE

namespace Core {

class OutputWindow;

// A pane of the main window's bottom output area. Constructing one registers it: the area
// lists every registered pane as a button, ordered by priorityInStatusBar (highest first), and
// shows one pane at a time. The pane keeps ownership of the widgets it hands out; the area
// only places them and gives them back when it goes first.
class IOutputPane : public QObject
{
    Q_OBJECT

public:
    explicit IOutputPane(QObject *parent = nullptr);
    ~IOutputPane() override;

    // Asked once, when the pane is first shown; parent is the area's page stack.
    virtual QWidget *outputWidget(QWidget *parent) = 0;
    // Shown in the area's header while the pane is the current one.
    virtual QList<QWidget *> toolBarWidgets() const;

    Utils::Id id() const;
    QString displayName() const;
    int priorityInStatusBar() const;

    virtual const QList<OutputWindow *> outputWindows() const { return {}; }
    virtual void ensureWindowVisible(OutputWindow *window);

    // Called by the area's Clear action while this pane is shown.
    virtual void clearContents() = 0;
    // Called when the pane is shown (true) or hidden, or another pane takes its place (false).
    virtual void visibilityChanged(bool visible);

    virtual void setFocus() = 0;
    virtual bool hasFocus() const = 0;
    virtual bool canFocus() const = 0;

    virtual bool canNavigate() const = 0;
    virtual bool canNext() const = 0;
    virtual bool canPrevious() const = 0;
    virtual void goToNext() = 0;
    virtual void goToPrev() = 0;

    void setFont(const QFont &font);
    void setWheelZoomEnabled(bool enabled);

    enum Flag { NoModeSwitch = 0, ModeSwitch = 1, WithFocus = 2, EnsureSizeHint = 4 };
    Q_DECLARE_FLAGS(Flags, Flag)

public slots:
    void popup(int flags);
    void hide();
    void toggle(int flags);
    void navigateStateChanged();
    void flash();
    void setIconBadgeNumber(int number);

signals:
    void showPage(int flags);
    void hidePage();
    void togglePage(int flags);
    void navigateStateUpdate();
    void flashButton();
    void setBadgeNumber(int number);

    void zoomInRequested(int range);
    void zoomOutRequested(int range);
    void resetZoomRequested();
    void wheelZoomEnabledChanged(bool enabled);
    void fontChanged(const QFont &font);

    // The id, display name or priority changed; the area re-reads them.
    void attributesChanged();

protected:
    void setId(const Utils::Id &id);
    void setDisplayName(const QString &name);
    void setPriorityInStatusBar(int priority);

    // Adds a filter field to the pane's tool bar; its text is filterText(), and every change
    // calls updateFilter().
    void setupFilterUi(const Utils::Key &historyKey);
    QString filterText() const;
    void setFilteringEnabled(bool enable);
    void setupContext(const char *context, QWidget *widget);
    void setupContext(const Context &context, QWidget *widget);
    void setZoomButtonsEnabled(bool enabled);

private:
    virtual void updateFilter();

    Utils::Id m_id;
    QString m_displayName;
    int m_priority = -1;
    QPointer<QLineEdit> m_filter;
    Context m_context;
    bool m_zoomButtonsEnabled = false;
};

} // namespace Core

Q_DECLARE_OPERATORS_FOR_FLAGS(Core::IOutputPane::Flags)
