#pragma once

// The ChatView module's names for the chat's model types, which live in the plug-in's core
// library (the command-line tool uses them too, without Qt Quick).

#include "chatmodel.h"

#include <QtQml/qqmlregistration.h>

namespace Tesselo::Chat {

struct MessagePartForeign
{
    Q_GADGET
    QML_FOREIGN(Tesselo::Chat::MessagePart)
    QML_VALUE_TYPE(messagePart)
};

// QML reaches the part types as MessagePart.Code and MessagePart.Text through this scope (a
// value type's own name must start in lower case).
namespace MessagePartType {
Q_NAMESPACE
QML_NAMED_ELEMENT(MessagePart)
QML_FOREIGN_NAMESPACE(Tesselo::Chat::MessagePart)
} // namespace MessagePartType

struct MessagePartsModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tesselo::Chat::MessagePartsModel)
    QML_NAMED_ELEMENT(MessagePartsModel)
};

struct ChatModelForeign
{
    Q_GADGET
    QML_FOREIGN(Tesselo::Chat::ChatModel)
    QML_NAMED_ELEMENT(ChatModel)
};

} // namespace Tesselo::Chat
