/*
 * Makes chat widgets and passes clear and scroll requests on to them.
 */
#include "chatwidgetfactory.h"

#include "chatwidget.h"

namespace Tesselo::Chat {

QWidget *ChatWidgetFactory::createChat(const QString &surface)
{
    // Made without a parent: the caller must take ownership.
    return new ChatWidget(nullptr, surface);
}

void ChatWidgetFactory::clearChat(QWidget *chat)
{
    // Null or another kind of widget is ignored.
    if (auto widget = qobject_cast<ChatWidget *>(chat))
        widget->clear();
}

void ChatWidgetFactory::scrollChatToBottom(QWidget *chat)
{
    if (auto widget = qobject_cast<ChatWidget *>(chat))
        widget->scrollToBottom();
}

} // namespace Tesselo::Chat
