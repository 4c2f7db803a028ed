#pragma once

#include "llmcore/tesselo_global.h"

#include <QObject>
#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Tesselo::Chat {

// What the chat view library offers the plug-in: the chat's Qt Quick surfaces. The view lives in
// a library of its own, beside the plug-in's, so that Qt Quick is loaded when a chat is first
// shown and a session that never opens one never pays for it.
class ChatViewFactory
{
public:
    virtual ~ChatViewFactory() = default;

    // A new chat surface with a conversation of its own. `surface` names the place it stands in
    // ("outputPane", "sideBar"): it reopens the conversation it showed there last.
    virtual QWidget *createChat(const QString &surface) = 0;
    // For a widget createChat made: starts a new conversation, as the view's own Clear button
    // does (asking first when the old one is unsaved); brings the newest message into view.
    virtual void clearChat(QWidget *chat) = 0;
    virtual void scrollChatToBottom(QWidget *chat) = 0;
};

namespace ChatViewLibrary {

// The library's file name without its platform's prefix and suffix.
inline constexpr char fileBaseName[] = "TesseloChatView";

// The folder the chat view library is looked for in: the plug-in library's own.
TESSELO_EXPORT void setFolder(const QString &folder);
TESSELO_EXPORT QString folder();

// The chat view: one linked into the program if there is one, else the library, loaded on the
// first call. Null when it cannot be loaded; `error` then says why (written to the log once).
TESSELO_EXPORT ChatViewFactory *factory(QString *error = nullptr);

// A surface made by the factory, or, when the library cannot be loaded, a plain widget that
// says why. Never null.
TESSELO_EXPORT QWidget *createChat(const QString &surface);

// What "Check Setup" under a failed request opens: set by the plug-in, which knows the setup
// check's window. Without one the link does nothing.
TESSELO_EXPORT void setCheckSetupHandler(const std::function<void()> &handler);
TESSELO_EXPORT void checkSetup();

} // namespace ChatViewLibrary

} // namespace Tesselo::Chat

#define TESSELO_CHAT_VIEW_FACTORY_IID "org.tesselo.ChatViewFactory/1.0"
Q_DECLARE_INTERFACE(Tesselo::Chat::ChatViewFactory, TESSELO_CHAT_VIEW_FACTORY_IID)
