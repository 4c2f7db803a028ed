#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace Tesselo::Templates {

// Hands each message object of the body's "messages" array to rewrite and stores what it makes
// of it. Elements that are not objects cannot be rewritten and are passed on as they came.
void rewriteMessages(QJsonObject &request,
                     const std::function<void(QJsonObject &message)> &rewrite);

// Replaces each message's "content" with format(role, content), for the chat formats that wrap
// every turn in the markers of its role.
void formatMessageContents(
    QJsonObject &request,
    const std::function<QString(const QString &role, const QString &content)> &format);

} // namespace Tesselo::Templates
