#pragma once

#include "chatviewlibrary.h"

#include <QObject>

namespace Tesselo::Chat {

// The chat view library's entry point: the Qt plug-in object the plug-in's loader asks for chat
// surfaces. In the plug-in's package it is the root of the library TesseloChatView; programs that
// link the chat view instead (the tests) have it as a static Qt plug-in.
class ChatWidgetFactory : public QObject, public ChatViewFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSELO_CHAT_VIEW_FACTORY_IID)
    Q_INTERFACES(Tesselo::Chat::ChatViewFactory)

public:
    QWidget *createChat(const QString &surface) override;
    void clearChat(QWidget *chat) override;
    void scrollChatToBottom(QWidget *chat) override;
};

} // namespace Tesselo::Chat
