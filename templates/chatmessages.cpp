/*
 * Edits the "messages" array of a chat request for the templates; formatMessageContents() builds
 * on rewriteMessages(), which walks the array.
 */
#include "chatmessages.h"

#include <QJsonArray>

namespace Tesselo::Templates {

void rewriteMessages(QJsonObject &request, const std::function<void(QJsonObject &message)> &rewrite)
{
    // This is a copy, as is each message taken from it, so both must be written back. A body
    // without "messages" ends up with an empty array.
    QJsonArray messages = request.value("messages").toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!messages.at(i).isObject())
            continue;
        QJsonObject message = messages.at(i).toObject();
        rewrite(message);
        messages[i] = message;
    }
    request["messages"] = messages;
}

void formatMessageContents(
    QJsonObject &request,
    const std::function<QString(const QString &role, const QString &content)> &format)
{
    // Content that is not a string reads as empty, and so does a missing role.
    rewriteMessages(request, [&format](QJsonObject &message) {
        message["content"]
            = format(message.value("role").toString(), message.value("content").toString());
    });
}

} // namespace Tesselo::Templates
