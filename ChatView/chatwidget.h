#pragma once

#include <QQuickWidget>

namespace Tesselo::Chat {

class ChatRootView;

// One chat surface as a widget: the ChatView module's RootItem scene, with a conversation of its
// own. What the output pane and the side bar show.
class ChatWidget : public QQuickWidget
{
    Q_OBJECT

public:
    // `surface` names the place the chat stands in ("outputPane", "sideBar"): the chat reopens
    // the conversation it showed there last. Without one it starts empty and remembers nothing.
    explicit ChatWidget(QWidget *parent = nullptr, const QString &surface = {});

    // Starts a new conversation, as the view's own Clear button does (asking first when the
    // old one is unsaved).
    Q_INVOKABLE void clear();
    // Brings the newest message into view once the scene has laid itself out.
    Q_INVOKABLE void scrollToBottom();

    // The scene's root, the scene loaded first if it is not yet; null only if the document
    // failed to load (the errors are logged).
    ChatRootView *rootView();

protected:
    // Keyboard focus given to the chat goes to its input, so typing right away is not lost.
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ensureLoaded();
    void focusInput();

    bool m_loaded = false;
};

} // namespace Tesselo::Chat
