#pragma once

#include "ChatView/chatwidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QTest>

namespace ChatViewTesting {

// Scenes render in software: the offscreen platform has no OpenGL to offer.
inline void useSoftwareScenes()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// Collects every warning the QML engine writes (category "qml", "js", or a message naming a
// document of the module) while it lives; other messages go on to the previous handler.
class QmlWarningCatcher
{
public:
    QmlWarningCatcher()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&QmlWarningCatcher::handle);
    }
    ~QmlWarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    QmlWarningCatcher(const QmlWarningCatcher &) = delete;
    QmlWarningCatcher &operator=(const QmlWarningCatcher &) = delete;

    QStringList warnings;

private:
    static QmlWarningCatcher *&instance()
    {
        static QmlWarningCatcher *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
        const bool fromQml = category == "qml" || category == "js" || category.startsWith("qt.qml")
                             || message.contains(QLatin1String("qrc:/qt/qml/ChatView"))
                             || message.startsWith(QLatin1String("QQmlComponent"));
        if (QmlWarningCatcher *catcher = instance();
            catcher && fromQml && type != QtDebugMsg && type != QtInfoMsg)
            catcher->warnings.append(message);
        if (QmlWarningCatcher *catcher = instance(); catcher && catcher->m_previous)
            catcher->m_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
};

// The items under `root` (itself included) whose QML type or object name starts with `name`.
inline QList<QQuickItem *> findItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (QString::fromLatin1(root->metaObject()->className()).startsWith(name)
        || root->objectName() == name)
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found.append(findItems(child, name));
    return found;
}

inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> items = findItems(root, name);
    return items.isEmpty() ? nullptr : items.constFirst();
}

// Clicks the middle of `item` in the widget that shows it.
inline void click(Tesselo::Chat::ChatWidget *widget, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(widget, Qt::LeftButton, {}, centre.toPoint());
}

// One line of an Ollama chat stream.
inline QByteArray ollamaLine(const QString &text, bool done = false)
{
    const QJsonObject line{{"model", "test-model"},
                           {"message", QJsonObject{{"role", "assistant"}, {"content", text}}},
                           {"done", done}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace ChatViewTesting
