/*
 * Shows one of several panes at a time under a common header and gives each a numbered button to
 * show, hide or flash it. The button bar is a separate widget that can be placed outside the area.
 * Clicks go through togglePane() to showPane() or hidePanes(), and both then bring the checked
 * states in line with what is shown. One timer drives the blinking of all buttons, with the
 * remaining steps counted per pane.
 */
#include "outputpanearea.h"

#include <utils/qtcassert.h>
#include <utils/theme.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Core::Internal {

namespace {
// Timer steps per flash: 6 steps of 400 ms make about 2.4 seconds.
constexpr int blinkCount = 6;
constexpr int blinkInterval = 400;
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
    headerLayout->addStretch();

    auto clearButton = new QToolButton(header);
    clearButton->setObjectName("ClearOutputPane");
    clearButton->setText(tr("Clear"));
    clearButton->setToolTip(tr("Clear the output pane"));
    // Calls clear() by name, so a pane needs no common base class, just an invokable clear() such
    // as the slot of QPlainTextEdit.
    connect(clearButton, &QToolButton::clicked, this, [this] {
        if (QWidget *current = m_stack->currentWidget())
            QMetaObject::invokeMethod(current, "clear");
    });
    headerLayout->addWidget(clearButton);

    auto closeButton = new QToolButton(header);
    closeButton->setObjectName("CloseOutputPane");
    closeButton->setText(QString::fromUtf8("\u2715"));
    closeButton->setToolTip(tr("Close the output pane"));
    connect(closeButton, &QToolButton::clicked, this, &OutputPaneArea::hidePanes);
    headerLayout->addWidget(closeButton);

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_stack, 1);

    auto buttonLayout = new QHBoxLayout(m_buttonBar);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(2);
    m_buttonBar->setObjectName("OutputPaneButtons");

    m_blinkTimer->setInterval(blinkInterval);
    connect(m_blinkTimer, &QTimer::timeout, this, &OutputPaneArea::blink);
}

// The bar is created without a parent. Once placed in another widget it belongs to that one, so it
// is deleted here only if nobody took it.
OutputPaneArea::~OutputPaneArea()
{
    if (m_buttonBar && !m_buttonBar->parent())
        delete m_buttonBar;
}

// The result points into m_panes, so don't keep it across addPane(), which may move the elements.
OutputPaneArea::Pane *OutputPaneArea::find(Utils::Id id)
{
    for (Pane &pane : m_panes) {
        if (pane.id == id)
            return &pane;
    }
    return nullptr;
}

const OutputPaneArea::Pane *OutputPaneArea::find(Utils::Id id) const
{
    for (const Pane &pane : m_panes) {
        if (pane.id == id)
            return &pane;
    }
    return nullptr;
}

// Ids must be unique; a duplicate or a null widget gives a soft assert and null. Buttons are
// numbered from 1 in the order of adding, so the second pane titled "Log" reads "2 Log".
QToolButton *OutputPaneArea::addPane(Utils::Id id, const QString &title, QWidget *widget)
{
    QTC_ASSERT(widget && !find(id), return nullptr);
    m_stack->addWidget(widget);
    auto button = new QToolButton(m_buttonBar);
    button->setObjectName(id.toString() + "Button");
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setText(QString("%1 %2").arg(m_panes.size() + 1).arg(title));
    button->setToolTip(tr("Show or hide %1").arg(title));
    button->setProperty("flashing", false);
    m_buttonBar->layout()->addWidget(button);
    // Has to precede showPane() below, which looks the pane up in this list.
    m_panes.append({id, title, widget, button});
    connect(button, &QToolButton::clicked, this, [this, id] { togglePane(id); });
    if (m_panes.size() == 1)
        showPane(id);
    updateButtons();
    emit paneAdded(id, title, int(m_panes.size()));
    return button;
}

QToolButton *OutputPaneArea::button(Utils::Id id) const
{
    const Pane *pane = find(id);
    return pane ? pane->button.data() : nullptr;
}

QWidget *OutputPaneArea::pane(Utils::Id id) const
{
    const Pane *pane = find(id);
    return pane ? pane->widget.data() : nullptr;
}

Utils::Id OutputPaneArea::currentPane() const
{
    for (const Pane &pane : m_panes) {
        // The null test matters: with an empty stack currentWidget() is null too and would match a
        // pane whose widget is gone.
        if (pane.widget && pane.widget == m_stack->currentWidget())
            return pane.id;
    }
    return {};
}

bool OutputPaneArea::isPaneVisible(Utils::Id id) const
{
    // isHidden() looks at the area's own state, so a pane still counts as shown while the window
    // around it is not visible.
    return !isHidden() && currentPane() == id;
}

void OutputPaneArea::showPane(Utils::Id id)
{
    Pane *pane = find(id);
    QTC_ASSERT(pane && pane->widget, return );
    m_stack->setCurrentWidget(pane->widget);
    m_title->setText(pane->title);
    // Read before show(), so that visibilityChanged() is emitted when the area opens but not when
    // it merely switches panes.
    const bool wasHidden = isHidden();
    show();
    // Opening the pane answers its flashing button.
    pane->flashing = false;
    pane->blinksLeft = 0;
    // Copies pane->flashing into the button's property, so the flag has to be cleared first.
    setButtonHighlighted(*pane, false);
    updateButtons();
    if (wasHidden)
        emit visibilityChanged(true);
}

void OutputPaneArea::togglePane(Utils::Id id)
{
    if (isPaneVisible(id))
        hidePanes();
    else
        showPane(id);
}

void OutputPaneArea::hidePanes()
{
    if (isHidden())
        return;
    hide();
    updateButtons();
    emit visibilityChanged(false);
}

// A click has already toggled the checkable button by itself; this sets each button from the
// actual state. While the area is hidden the default id is compared, which leaves the panes'
// buttons unchecked.
void OutputPaneArea::updateButtons()
{
    const Utils::Id current = isHidden() ? Utils::Id() : currentPane();
    for (Pane &pane : m_panes) {
        if (pane.button)
            pane.button->setChecked(pane.id == current);
    }
}

// A repeated call restarts the count for this pane. A running timer is left alone, so other
// blinking buttons keep their rhythm.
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

// Stays true after the blinking ends for a hidden pane, until showPane() is called for it.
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

// The property holds the lasting flashing state, while the style sheet follows the current blink
// phase. In an off phase the property can be true without any highlight.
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

// Counts each blinking pane down and lights the button on even values. From 6, lit by
// flashButton(), the steps are 5 off, 4 on, 3 off, 2 on, 1 off, and at 0 the final state is set.
void OutputPaneArea::blink()
{
    bool anyBlinking = false;
    for (Pane &pane : m_panes) {
        if (pane.blinksLeft <= 0)
            continue;
        --pane.blinksLeft;
        if (pane.blinksLeft == 0) {
            // A pane the user can see needs no more attention; a hidden one stays lit.
            if (isPaneVisible(pane.id))
                pane.flashing = false;
            setButtonHighlighted(pane, pane.flashing);
        } else {
            anyBlinking = true;
            setButtonHighlighted(pane, pane.blinksLeft % 2 == 0);
        }
    }
    // Also ends the timer after showPane() has reset the last blinking pane to 0.
    if (!anyBlinking)
        m_blinkTimer->stop();
}

} // namespace Core::Internal
