#pragma once

#include <QObject>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tesselo::Chat {

// Helpers the chat documents create where they need them; no state.
class ChatUtils : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ChatUtils(QObject *parent = nullptr);

    Q_INVOKABLE void copyToClipboard(const QString &text);
    // Puts `text` into the current editor at its cursor, replacing the selection, as one undo
    // step, and gives the editor the keyboard. False when no editor can take it.
    Q_INVOKABLE static bool insertAtCursor(const QString &text);
    // Shows `markdown` in `document` (a TextEdit's textDocument) as Qt's own Markdown reader
    // renders GitHub's dialect, raw HTML left as typed text: "<b>" and std::vector<int> stay
    // visible.
    Q_INVOKABLE static void renderMarkdown(QQuickTextDocument *document, const QString &markdown);

    // Opens what the plug-in set to answer "Check Setup" under a failed request.
    static void checkSetup();
};

} // namespace Tesselo::Chat
