#include "chatoutputpane.h"

#include "chatwidget.h"

#include "llmcore/tesselotr.h"

namespace Tesselo::Chat {

ChatOutputPane::ChatOutputPane(QObject *parent)
    : Core::IOutputPane(parent)
{
    setId("TesseloChat");
    setDisplayName(Tr::tr("Tesselo Chat"));
    setPriorityInStatusBar(-40);
}

ChatOutputPane::~ChatOutputPane()
{
    delete m_chatWidget;
}

// The chat's Qt Quick scene is made when the area first shows the pane, not when the plug-in
// starts: most sessions never open a chat.
QWidget *ChatOutputPane::outputWidget(QWidget *parent)
{
    Q_UNUSED(parent)
    if (!m_chatWidget && !m_widgetMade) {
        m_widgetMade = true;
        m_chatWidget = new ChatWidget(nullptr, QStringLiteral("outputPane"));
    }
    return m_chatWidget;
}

QList<QWidget *> ChatOutputPane::toolBarWidgets() const
{
    return {};
}

void ChatOutputPane::clearContents()
{
    if (m_chatWidget)
        m_chatWidget->clear();
}

void ChatOutputPane::visibilityChanged(bool visible)
{
    // Shown, it also takes the keyboard (ChatWidget::showEvent), whether opened by its button
    // or its shortcut.
    if (visible && m_chatWidget)
        m_chatWidget->scrollToBottom();
}

void ChatOutputPane::setFocus()
{
    if (m_chatWidget)
        m_chatWidget->setFocus(Qt::OtherFocusReason);
}

bool ChatOutputPane::hasFocus() const
{
    return m_chatWidget && m_chatWidget->hasFocus();
}

bool ChatOutputPane::canFocus() const
{
    return true;
}

bool ChatOutputPane::canNavigate() const
{
    return false;
}

bool ChatOutputPane::canNext() const
{
    return false;
}

bool ChatOutputPane::canPrevious() const
{
    return false;
}

void ChatOutputPane::goToNext() {}

void ChatOutputPane::goToPrev() {}

} // namespace Tesselo::Chat
