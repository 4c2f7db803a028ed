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
    explicit ChatWidget(QWidget *parent = nullptr);

    // Empties the conversation, as the view's own Clear button does.
    Q_INVOKABLE void clear();
    // Brings the newest message into view once the scene has laid itself out.
    Q_INVOKABLE void scrollToBottom();

    // The scene's root; null only if the document failed to load (the errors are logged).
    ChatRootView *rootView() const;
};

} // namespace Tesselo::Chat
