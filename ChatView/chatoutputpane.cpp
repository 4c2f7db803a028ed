#include "chatoutputpane.h"

#include "chatviewlibrary.h"

#include <QWidget>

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

// The chat's Qt Quick scene, and the library it lives in, are loaded when the area first shows
// the pane, not when the plug-in starts: most sessions never open a chat.
QWidget *ChatOutputPane::outputWidget(QWidget *parent)
{
    Q_UNUSED(parent)
    if (!m_chatWidget && !m_widgetMade) {
        m_widgetMade = true;
        m_chatWidget = ChatViewLibrary::createChat(QStringLiteral("outputPane"));
    }
    return m_chatWidget;
}

QList<QWidget *> ChatOutputPane::toolBarWidgets() const
{
    return {};
}

void ChatOutputPane::clearContents()
{
    // Without a widget there is nothing to clear, and no library to load for it.
    if (!m_chatWidget)
        return;
    if (ChatViewFactory *chatView = ChatViewLibrary::factory())
        chatView->clearChat(m_chatWidget);
}

void ChatOutputPane::visibilityChanged(bool visible)
{
    // Shown, it also takes the keyboard (ChatWidget::showEvent), whether opened by its button
    // or its shortcut.
    if (!visible || !m_chatWidget)
        return;
    if (ChatViewFactory *chatView = ChatViewLibrary::factory())
        chatView->scrollChatToBottom(m_chatWidget);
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
