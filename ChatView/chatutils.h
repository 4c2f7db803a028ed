#pragma once

#include <QObject>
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
};

} // namespace Tesselo::Chat
