#include "chatoutputpane.h"

#include "chatviewlibrary.h"

#include "llmcore/tesselotr.h"

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <utility>

namespace Tesselo::Chat {

namespace {

// What the pane gives the output area: an empty holder, cheap to make whenever the area asks
// for it (the platform's output area may ask for every pane's widget at start-up). The chat
// surface, and with it the chat view library and Qt Quick, comes into it when it is first shown.
class ChatHolder : public QWidget
{
public:
    explicit ChatHolder(std::function<void()> firstShown)
        : m_firstShown(std::move(firstShown))
    {
        auto layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (m_firstShown)
            std::exchange(m_firstShown, {})();
    }

private:
    std::function<void()> m_firstShown;
};

} // namespace

ChatOutputPane::ChatOutputPane(QObject *parent)
    : Core::IOutputPane(parent)
{
    setId("TesseloChat");
    setDisplayName(Tr::tr("Tesselo Chat"));
    setPriorityInStatusBar(-40);
}

ChatOutputPane::~ChatOutputPane()
{
    delete m_holder;
}

QWidget *ChatOutputPane::outputWidget(QWidget *parent)
{
    Q_UNUSED(parent)
    if (!m_holder && !m_widgetMade) {
        m_widgetMade = true;
        m_holder = new ChatHolder([this] { makeChat(); });
    }
    return m_holder;
}

// Most sessions never open a chat: its scene, and the library it lives in, are loaded when the
// pane is first shown, not when the plug-in starts or the area asks for the pane's widget.
void ChatOutputPane::makeChat()
{
    if (m_chatWidget || !m_holder)
        return;
    m_chatWidget = ChatViewLibrary::createChat(QStringLiteral("outputPane"));
    m_holder->layout()->addWidget(m_chatWidget);
    m_holder->setFocusProxy(m_chatWidget);
    // Shown within a shown holder: it takes the keyboard as any chat does when opened.
    m_chatWidget->show();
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
    if (!visible)
        return;
    makeChat();
    if (!m_chatWidget)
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
