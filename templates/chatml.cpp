#include "chatml.h"

#include <QJsonArray>

namespace Tesselo::Templates {

namespace {

QString formatMessage(const QString &role, const QString &content)
{
    return QStringLiteral("<|im_start|>%1\n%2\n<|im_end|>").arg(role, content);
}

} // namespace

LLMCore::TemplateType ChatML::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString ChatML::name() const
{
    return QStringLiteral("ChatML");
}

QString ChatML::promptTemplate() const
{
    return {};
}

QStringList ChatML::stopWords() const
{
    return {QStringLiteral("<|im_start|>"), QStringLiteral("<|im_end|>")};
}

void ChatML::prepareRequest(QJsonObject &request, const LLMCore::ContextData &) const
{
    QJsonArray messages = request.value("messages").toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // Only message objects can be rewritten; anything else is passed on as it came.
        if (!messages.at(i).isObject())
            continue;
        QJsonObject message = messages.at(i).toObject();
        message["content"]
            = formatMessage(message.value("role").toString(), message.value("content").toString());
        messages[i] = message;
    }
    request["messages"] = messages;
}

QString ChatML::description() const
{
    return QStringLiteral(
        "The message will contain the following tokens: <|im_start|>%1\n%2\n<|im_end|>");
}

} // namespace Tesselo::Templates
