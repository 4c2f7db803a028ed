/*
 * Shows one output pane at a time under a common header and gives each registered pane a numbered
 * button and, once it has an id, a command. The order of m_panes, kept by sortPanes(), decides
 * button order, numbers, shortcuts and menu order alike. Panes come and go through the registry
 * and steer the area through their own signals, which registerPane() connects. m_current stays set
 * while the area is hidden, so what is on show depends on it and on isHidden() together. Widgets
 * are fetched late, by ensureWidget(), and handed back on destruction.
 */
#include <coreplugin/host/outputpanearea.h>

#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>

#include <utils/qtcassert.h>
#include <utils/theme/theme.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Core::Internal {

namespace {
// Timer steps of one flash; at 400 ms each, 6 steps take about 2.4 seconds. An even count makes
// the first step visible: 6 drops to 5, an odd remainder, and blink() turns off the light that
// flashButton() switched on.
constexpr int blinkCount = 6;
constexpr int blinkInterval = 400;

// A plain widget shown as a pane; the pane owns the widget.
class WidgetOutputPane final : public IOutputPane
{
public:
    WidgetOutputPane(Utils::Id id, const QString &title, QWidget *widget, int priority)
        : IOutputPane(nullptr)
        , m_widget(widget)
    {
        setId(id);
        setDisplayName(title);
        setPriorityInStatusBar(priority);
    }
    ~WidgetOutputPane() override { delete m_widget; }

    QWidget *outputWidget(QWidget *) override { return m_widget; }
    void clearContents() override
    {
        // Called by name, since a plain QWidget has no clear(): the widget needs it as a slot or
        // invokable method, as QPlainTextEdit has. Otherwise the call fails and the contents stay.
        if (m_widget)
            QMetaObject::invokeMethod(m_widget, "clear");
    }
    void setFocus() override
    {
        if (m_widget)
            m_widget->setFocus(Qt::OtherFocusReason);
    }
    bool hasFocus() const override { return m_widget && m_widget->hasFocus(); }
    bool canFocus() const override { return m_widget && m_widget->focusPolicy() != Qt::NoFocus; }
    bool canNavigate() const override { return false; }
    bool canNext() const override { return false; }
    bool canPrevious() const override { return false; }
    void goToNext() override {}
    void goToPrev() override {}

private:
    QPointer<QWidget> m_widget;
};

QToolButton *
makeHeaderButton(QWidget *parent, const char *name, const QString &text, const QString &toolTip)
{
    auto button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    return button;
}
} // namespace

OutputPaneArea::OutputPaneArea(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_stack(new QStackedWidget(this))
    , m_buttonBar(new QWidget)
    , m_blinkTimer(new QTimer(this))
{
    setObjectName("OutputPaneArea");
    auto header = new QWidget(this);
    auto headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(6, 2, 2, 2);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    headerLayout->addWidget(m_title);
    m_toolBarLayout = new QHBoxLayout;
    m_toolBarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolBarLayout->setSpacing(2);
    headerLayout->addLayout(m_toolBarLayout);
    headerLayout->addStretch();

    m_prevButton = makeHeaderButton(
        header, "PreviousItem", QString::fromUtf8("\u25b2"), tr("Go to the previous item"));
    connect(m_prevButton, &QToolButton::clicked, this, [this] {
        if (m_current)
            m_current->goToPrev();
    });
    headerLayout->addWidget(m_prevButton);
    m_nextButton = makeHeaderButton(
        header, "NextItem", QString::fromUtf8("\u25bc"), tr("Go to the next item"));
    connect(m_nextButton, &QToolButton::clicked, this, [this] {
        if (m_current)
            m_current->goToNext();
    });
    headerLayout->addWidget(m_nextButton);

    m_clearButton
        = makeHeaderButton(header, "ClearOutputPane", tr("Clear"), tr("Clear the output pane"));
    connect(m_clearButton, &QToolButton::clicked, this, &OutputPaneArea::clearCurrentPane);
    headerLayout->addWidget(m_clearButton);

    auto closeButton = makeHeaderButton(
        header, "CloseOutputPane", QString::fromUtf8("\u2715"), tr("Close the output pane"));
    connect(closeButton, &QToolButton::clicked, this, &OutputPaneArea::hidePanes);
    headerLayout->addWidget(closeButton);

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_stack, 1);

    // The bar was made without a parent, so it can be placed away from the area; the destructor
    // deletes it only if nobody adopted it.
    auto buttonLayout = new QHBoxLayout(m_buttonBar);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(2);
    m_buttonBar->setObjectName("OutputPaneButtons");

    m_blinkTimer->setInterval(blinkInterval);
    connect(m_blinkTimer, &QTimer::timeout, this, &OutputPaneArea::blink);

    OutputPaneRegistry *registry = OutputPaneRegistry::instance();
    connect(registry, &OutputPaneRegistry::paneAdded, this, &OutputPaneArea::registerPane);
    connect(registry, &OutputPaneRegistry::paneRemoved, this, &OutputPaneArea::unregisterPane);
    // Connected first, then the panes already there are taken in; registerPane() ignores one it
    // knows, so none is doubled.
    for (IOutputPane *pane : OutputPaneRegistry::allOutputPanes())
        registerPane(pane);
    updateHeader();
}

OutputPaneArea::~OutputPaneArea()
{
    // Panes made by addPane() are children and die in the base class destructor, after m_panes is
    // gone. Without this, their removal could still reach unregisterPane().
    disconnect(OutputPaneRegistry::instance(), nullptr, this, nullptr);
    // Panes own their widgets: hand back those of panes that outlive the area.
    for (Pane &pane : m_panes)
        giveBack(pane);
    if (m_buttonBar && !m_buttonBar->parent())
        delete m_buttonBar;
}

// Detaches the widgets from the stack and the tool bar so the area's destruction doesn't delete
// them. For a pane already destroyed nothing is detached, and whatever is left goes with the area.
void OutputPaneArea::giveBack(Pane &pane)
{
    if (!pane.pane)
        return;
    if (pane.widget)
        pane.widget->setParent(nullptr);
    for (const QPointer<QWidget> &widget : std::as_const(pane.toolBarWidgets)) {
        if (widget)
            widget->setParent(nullptr);
    }
}

// Wraps a plain widget in a pane and returns the pane's button. Nothing is registered directly:
// creating the pane has to make the registry announce it, which runs registerPane() and gives
// button() something to find. A null widget or an id in use gives null.
QToolButton *
OutputPaneArea::addPane(Utils::Id id, const QString &title, QWidget *widget, int priority)
{
    QTC_ASSERT(widget && !find(id), return nullptr);
    // The area owns it: it goes with the area's children.
    auto pane = new WidgetOutputPane(id, title, widget, priority);
    pane->setParent(this);
    return button(id);
}

// Makes the pane's record and button and wires its signals. The pane may not have an id yet, so
// updatePane() fills in the rest, now and on each attributesChanged.
void OutputPaneArea::registerPane(IOutputPane *outputPane)
{
    if (!outputPane || find(outputPane))
        return;
    Pane pane;
    pane.pane = outputPane;
    pane.order = m_nextOrder++;
    auto button = new QToolButton(m_buttonBar);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setProperty("flashing", false);
    m_buttonBar->layout()->addWidget(button);
    pane.button = button;
    m_panes.append(pane);

    // The lambdas hold the pane, not its record or id: records move when m_panes grows or is
    // sorted, and the id may change later.
    connect(button, &QToolButton::clicked, this, [this, outputPane] {
        if (outputPane->id().isValid())
            togglePane(outputPane->id());
    });
    connect(outputPane, &IOutputPane::attributesChanged, this, [this, outputPane] {
        updatePane(outputPane);
    });
    connect(outputPane, &IOutputPane::showPage, this, [this, outputPane](int flags) {
        showPane(outputPane->id(), flags);
    });
    connect(outputPane, &IOutputPane::hidePage, this, [this, outputPane] {
        // A hide request from a pane that isn't on show is ignored, or it would close another
        // pane.
        if (isPaneVisible(outputPane->id()))
            hidePanes();
    });
    connect(outputPane, &IOutputPane::togglePage, this, [this, outputPane](int flags) {
        togglePane(outputPane->id(), flags);
    });
    connect(outputPane, &IOutputPane::flashButton, this, [this, outputPane] {
        flashButton(outputPane->id());
    });
    connect(outputPane, &IOutputPane::setBadgeNumber, this, [this, outputPane](int number) {
        if (Pane *pane = find(outputPane)) {
            pane->badge = std::max(0, number);
            updateButtonTexts();
        }
    });
    connect(outputPane, &IOutputPane::navigateStateUpdate, this, [this, outputPane] {
        if (m_current == outputPane)
            updateHeader();
    });
    updatePane(outputPane);
}

void OutputPaneArea::unregisterPane(IOutputPane *outputPane)
{
    Pane *pane = find(outputPane);
    if (!pane)
        return;
    const bool wasCurrent = m_current == outputPane;
    delete pane->button;
    delete pane->command;
    // The pane's own destructor deleted or kept its widgets; only the stack's page goes.
    if (pane->widget)
        m_stack->removeWidget(pane->widget);
    m_panes.removeAt(pane - m_panes.data());
    if (wasCurrent) {
        m_current = nullptr;
        if (!isHidden())
            hide();
        updateHeader();
        emit visibilityChanged(false);
    }
    // The panes behind it move up, so their numbers and shortcuts change: without the second of
    // three, the third becomes number 2.
    sortPanes();
}

// Brings everything that shows the pane's attributes up to date. It ends in sortPanes() because a
// changed priority can move the pane and renumber others.
void OutputPaneArea::updatePane(IOutputPane *outputPane)
{
    Pane *pane = find(outputPane);
    QTC_ASSERT(pane, return );
    const Utils::Id id = outputPane->id();
    if (pane->button) {
        pane->button->setObjectName(id.toString() + "Button");
    }
    // The command is named after the pane's id, so a new id needs a new action. Without an
    // ActionManager there are only the buttons.
    if (id.isValid() && pane->commandId != id && ActionManager::instance()) {
        // The pane's command: Window > its name, with the shortcut of its number.
        delete pane->command;
        pane->commandId = id;
        QAction *action = nullptr;
        ActionBuilder(this, Utils::Id(Constants::OUTPUTPANE_PREFIX).withSuffix(id.toString()))
            .setText(outputPane->displayName())
            .addToContainer(Constants::M_WINDOW, Constants::G_WINDOW_PANES, false)
            .addOnTriggered(this, [this, id] { showPane(id); })
            .bindContextAction(&action);
        pane->command = action;
    }
    if (pane->command)
        pane->command->setText(outputPane->displayName());
    if (m_current == outputPane)
        m_title->setText(outputPane->displayName());
    sortPanes();
}

// Restores the order of m_panes and all that follows from it. Sorting moves the records, so a Pane
// pointer or reference taken before the call may denote another pane afterwards and has to be
// looked up again.
void OutputPaneArea::sortPanes()
{
    // Highest priority first, then order of arrival: priorities 0, -100 and 50 come out as 50, 0,
    // -100 and get the numbers 1, 2, 3. A record whose pane is gone counts as lowest.
    std::stable_sort(m_panes.begin(), m_panes.end(), [](const Pane &a, const Pane &b) {
        const int pa = a.pane ? a.pane->priorityInStatusBar() : LowestPriority;
        const int pb = b.pane ? b.pane->priorityInStatusBar() : LowestPriority;
        return pa != pb ? pa > pb : a.order < b.order;
    });
    auto layout = qobject_cast<QHBoxLayout *>(m_buttonBar->layout());
    for (int i = 0; i < m_panes.size(); ++i) {
        if (QToolButton *button = m_panes.at(i).button) {
            // Taking each button out and putting it back at i works from any starting order: C, A,
            // B becomes A, C, B, then A, B, C.
            layout->removeWidget(button);
            layout->insertWidget(i, button);
        }
    }
    orderWindowMenu();
    updateButtonTexts();
}

// The Window menu lists the panes in the order of their numbers, whatever order they came in.
// Their group is the menu's last, so each goes to the end in turn.
void OutputPaneArea::orderWindowMenu()
{
    ActionContainer *window
        = ActionManager::instance() ? ActionManager::actionContainer(Constants::M_WINDOW) : nullptr;
    QMenu *menu = window ? window->menu() : nullptr;
    if (!menu)
        return;
    for (const Pane &pane : std::as_const(m_panes)) {
        if (!pane.commandId.isValid())
            continue;
        if (Command *command = ActionManager::command(
                Utils::Id(Constants::OUTPUTPANE_PREFIX).withSuffix(pane.commandId.toString()))) {
            menu->removeAction(command->action());
            menu->addAction(command->action());
        }
    }
}

void OutputPaneArea::updateButtonTexts()
{
    for (int i = 0; i < m_panes.size(); ++i) {
        Pane &pane = m_panes[i];
        if (!pane.pane || !pane.button)
            continue;
        // Numbers start at 1: a first pane titled General Messages with badge 3 reads "1 General
        // Messages (3)".
        const int number = i + 1;
        const QString title = pane.pane->displayName();
        QString text = QString("%1 %2").arg(number).arg(title);
        if (pane.badge > 0)
            text += QString(" (%1)").arg(pane.badge);
        pane.button->setText(text);
        pane.button->setProperty("badgeNumber", pane.badge);

        // The shortcut carries the number the button shows, as long as there are digits.
        QKeySequence key;
        // The digit keys follow each other in Qt::Key, so number 3 gives Key_0 + 3 = Key_3. From
        // the tenth pane on the key stays empty, which takes away a shortcut the pane had at a
        // lower number.
        if (number <= 9) {
#ifdef Q_OS_MACOS
            key = QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number));
#else
            key = QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + number));
#endif
        }
        if (Command *command
            = pane.commandId.isValid() ? ActionManager::command(
                  Utils::Id(Constants::OUTPUTPANE_PREFIX).withSuffix(pane.commandId.toString()))
                                       : nullptr) {
            if (command->keySequence() != key)
                command->setDefaultKeySequence(key);
            command->action()->setToolTip(tr("Show the %1 pane").arg(title));
        }
        pane.button->setToolTip(
            key.isEmpty()
                ? tr("Show or hide %1").arg(title)
                : tr("Show or hide %1 (%2)").arg(title, key.toString(QKeySequence::NativeText)));
    }
}

OutputPaneArea::Pane *OutputPaneArea::find(Utils::Id id)
{
    if (!id.isValid())
        return nullptr;
    for (Pane &pane : m_panes) {
        if (pane.pane && pane.pane->id() == id)
            return &pane;
    }
    return nullptr;
}

const OutputPaneArea::Pane *OutputPaneArea::find(Utils::Id id) const
{
    return const_cast<OutputPaneArea *>(this)->find(id);
}

OutputPaneArea::Pane *OutputPaneArea::find(IOutputPane *outputPane)
{
    for (Pane &pane : m_panes) {
        if (pane.pane == outputPane)
            return &pane;
    }
    return nullptr;
}

QToolButton *OutputPaneArea::button(Utils::Id id) const
{
    const Pane *pane = find(id);
    return pane ? pane->button.data() : nullptr;
}

// Makes the pane's widget if it wasn't asked for yet, without showing the pane; the const_casts
// are needed because this fills the record.
QWidget *OutputPaneArea::pane(Utils::Id id) const
{
    Pane *pane = const_cast<OutputPaneArea *>(this)->find(id);
    return pane ? const_cast<OutputPaneArea *>(this)->ensureWidget(*pane) : nullptr;
}

IOutputPane *OutputPaneArea::outputPane(Utils::Id id) const
{
    const Pane *pane = find(id);
    return pane ? pane->pane.data() : nullptr;
}

QList<IOutputPane *> OutputPaneArea::outputPanes() const
{
    QList<IOutputPane *> result;
    for (const Pane &pane : m_panes) {
        if (pane.pane)
            result.append(pane.pane);
    }
    return result;
}

QWidget *OutputPaneArea::ensureWidget(Pane &pane)
{
    // The flag and not the widget marks the first call, so a pane that returned null isn't asked
    // again. It is set before the call, so a nested request doesn't ask twice.
    if (!pane.widgetAsked && pane.pane) {
        pane.widgetAsked = true;
        pane.widget = pane.pane->outputWidget(m_stack);
        if (pane.widget)
            m_stack->addWidget(pane.widget);
        for (QWidget *widget : pane.pane->toolBarWidgets()) {
            if (!widget)
                continue;
            widget->hide();
            m_toolBarLayout->addWidget(widget);
            pane.toolBarWidgets.append(widget);
        }
    }
    return pane.widget;
}

Utils::Id OutputPaneArea::currentPane() const
{
    return m_current ? m_current->id() : Utils::Id();
}

bool OutputPaneArea::isPaneVisible(Utils::Id id) const
{
    // isHidden() tells whether the area itself was hidden, not whether the window is on screen, so
    // a pane can count as visible before the window is shown.
    return id.isValid() && !isHidden() && currentPane() == id;
}

void OutputPaneArea::setCurrent(Pane *pane)
{
    if (m_current == pane->pane)
        return;
    if (Pane *old = find(m_current.data())) {
        for (const QPointer<QWidget> &widget : std::as_const(old->toolBarWidgets)) {
            if (widget)
                widget->hide();
        }
    }
    m_current = pane->pane;
    ensureWidget(*pane);
    if (pane->widget)
        m_stack->setCurrentWidget(pane->widget);
    for (const QPointer<QWidget> &widget : std::as_const(pane->toolBarWidgets)) {
        if (widget)
            widget->show();
    }
    updateHeader();
}

void OutputPaneArea::updateHeader()
{
    m_title->setText(m_current ? m_current->displayName() : QString());
    const bool navigates = m_current && m_current->canNavigate();
    m_prevButton->setVisible(navigates);
    m_nextButton->setVisible(navigates);
    m_prevButton->setEnabled(navigates && m_current->canPrevious());
    m_nextButton->setEnabled(navigates && m_current->canNext());
    m_clearButton->setEnabled(m_current);
}

// Makes the pane current and the area visible, then tells the pane that lost its place, the new
// one, and last the area's own listeners if the area was hidden. For the pane already on show no
// visibility signal is sent, but its flashing ends and it gets the focus if asked.
void OutputPaneArea::showPane(Utils::Id id, int flags)
{
    Pane *pane = find(id);
    QTC_ASSERT(pane && pane->pane, return );
    IOutputPane *previous = m_current;
    const bool wasHidden = isHidden();
    setCurrent(pane);
    show();
    // Opening the pane answers its flashing button.
    pane->flashing = false;
    // With 0 blinks left the timer passes this pane over; blink() stops the timer at its next step
    // if no other pane is blinking.
    pane->blinksLeft = 0;
    setButtonHighlighted(*pane, false);
    // A click toggles a checkable button by itself, so the check marks are set again from the real
    // state.
    updateButtons();
    IOutputPane *shown = pane->pane;
    if (previous && previous != shown && !wasHidden)
        previous->visibilityChanged(false);
    if (wasHidden || previous != shown)
        shown->visibilityChanged(true);
    if ((flags & IOutputPane::WithFocus) && shown->canFocus())
        shown->setFocus();
    if (wasHidden)
        emit visibilityChanged(true);
}

void OutputPaneArea::togglePane(Utils::Id id, int flags)
{
    if (isPaneVisible(id))
        hidePanes();
    else
        showPane(id, flags);
}

void OutputPaneArea::hidePanes()
{
    if (isHidden())
        return;
    // hide() comes first, because updateButtons() reads isHidden() to uncheck the buttons.
    // m_current stays, so currentPane() still names the last pane.
    hide();
    updateButtons();
    if (m_current)
        m_current->visibilityChanged(false);
    emit visibilityChanged(false);
}

void OutputPaneArea::clearCurrentPane()
{
    if (m_current)
        m_current->clearContents();
}

void OutputPaneArea::updateButtons()
{
    const Utils::Id current = isHidden() ? Utils::Id() : currentPane();
    for (Pane &pane : m_panes) {
        if (pane.button)
            pane.button->setChecked(current.isValid() && pane.pane && pane.pane->id() == current);
    }
}

// Starts or restarts the pane's blinking. flashing is set before setButtonHighlighted(), which
// copies it to the button's property. The timer is shared: when it already runs for another pane,
// the first step may come sooner than 400 ms.
void OutputPaneArea::flashButton(Utils::Id id)
{
    Pane *pane = find(id);
    QTC_ASSERT(pane, return );
    pane->flashing = true;
    pane->blinksLeft = blinkCount;
    setButtonHighlighted(*pane, true);
    if (!m_blinkTimer->isActive())
        m_blinkTimer->start();
}

// Stays true after the blinking for a pane out of sight, until showPane() opens it; isBlinking()
// is true only during the steps.
bool OutputPaneArea::isFlashing(Utils::Id id) const
{
    const Pane *pane = find(id);
    return pane && pane->flashing;
}

bool OutputPaneArea::isBlinking(Utils::Id id) const
{
    const Pane *pane = find(id);
    return pane && pane->blinksLeft > 0;
}

int OutputPaneArea::badgeNumber(Utils::Id id) const
{
    const Pane *pane = find(id);
    return pane ? pane->badge : 0;
}

// The parameter on is the light of the moment, whereas the flashing property carries the pane's
// state and doesn't change with each blink.
void OutputPaneArea::setButtonHighlighted(Pane &pane, bool on)
{
    if (!pane.button)
        return;
    pane.button->setProperty("flashing", pane.flashing);
    if (on) {
        const QColor color = Utils::creatorColor(Utils::Theme::OutputPaneButtonFlashColor);
        pane.button->setStyleSheet(
            QString("QToolButton { background-color: %1; color: black; border-radius: 3px; }")
                .arg(color.name()));
    } else {
        pane.button->setStyleSheet({});
    }
}

void OutputPaneArea::blink()
{
    bool anyBlinking = false;
    for (Pane &pane : m_panes) {
        if (pane.blinksLeft <= 0)
            continue;
        // From 6, the steps leave 5, 4, 3, 2, 1: off, on, off, on, off. The step to 0 settles the
        // button: lit if the pane is still out of sight, plain if it is visible.
        --pane.blinksLeft;
        if (pane.blinksLeft == 0) {
            // A pane the user can see needs no more attention; a hidden one stays lit.
            if (pane.pane && isPaneVisible(pane.pane->id()))
                pane.flashing = false;
            setButtonHighlighted(pane, pane.flashing);
        } else {
            anyBlinking = true;
            setButtonHighlighted(pane, pane.blinksLeft % 2 == 0);
        }
    }
    if (!anyBlinking)
        m_blinkTimer->stop();
}

} // namespace Core::Internal
