#include "chatwidget.h"

#include "chatrootview.h"

#include "llmcore/logger.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QTimer>

// The ChatView module's type registration, generated with the module. Referring to it keeps it,
// and the registration it makes when the program starts, in every program that shows a chat,
// whether or not the program also links the module's static QML plug-in.
void qml_register_types_ChatView();

namespace Tesselo::Chat {

ChatWidget::ChatWidget(QWidget *parent, const QString &surface)
    : QQuickWidget(parent)
{
    volatile auto registration = &qml_register_types_ChatView;
    Q_UNUSED(registration)
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    // The conversation is reopened once the scene is ready, which may be after setSource returns.
    connect(this, &QQuickWidget::statusChanged, this, [this, surface](QQuickWidget::Status status) {
        if (status == QQuickWidget::Ready && !surface.isEmpty()) {
            if (ChatRootView *root = rootView())
                root->restoreLastConversation(surface);
        }
        if (status != QQuickWidget::Error)
            return;
        for (const QQmlError &error : errors())
            Logger::instance().log(QStringLiteral("Chat view: %1").arg(error.toString()), true);
    });
    setFocusPolicy(Qt::StrongFocus);
}

// The scene is loaded when it is first needed: shown, or asked for. Not in the constructor: the
// first Qt Quick widget put into a window makes Qt create that window's native window anew, and
// keys typed meanwhile are lost with the old one. Made without its scene, the widget is put into
// its place at once, so the window is made anew right after the chat was asked for, and keys
// typed while the scene loads wait for the new window.
void ChatWidget::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // Where the module's qmldir lies among the resources; this Qt does not look there itself.
    engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    setSource(QUrl(QStringLiteral("qrc:/qt/qml/ChatView/qml/RootItem.qml")));
}

void ChatWidget::focusInput()
{
    if (QQuickItem *root = rootObject())
        QMetaObject::invokeMethod(root, "focusInput");
}

void ChatWidget::focusInEvent(QFocusEvent *event)
{
    QQuickWidget::focusInEvent(event);
    focusInput();
}

void ChatWidget::showEvent(QShowEvent *event)
{
    ensureLoaded();
    QQuickWidget::showEvent(event);
    // A chat comes into view because the user opened it, to type in it. The first scene shown in
    // a window makes Qt create that window anew, which drops the keyboard focus: so the focus is
    // given once the showing is done.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        if (QWidget *top = window(); top && !top->isActiveWindow())
            top->activateWindow();
        setFocus(Qt::OtherFocusReason);
        focusInput();
    });
}

void ChatWidget::clear()
{
    ensureLoaded();
    if (QQuickItem *root = rootObject())
        QMetaObject::invokeMethod(root, "requestClear");
}

void ChatWidget::scrollToBottom()
{
    if (QQuickItem *root = rootObject())
        QMetaObject::invokeMethod(root, "scrollToBottom");
}

ChatRootView *ChatWidget::rootView()
{
    ensureLoaded();
    return qobject_cast<ChatRootView *>(rootObject());
}

} // namespace Tesselo::Chat
