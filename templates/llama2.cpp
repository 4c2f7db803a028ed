#include "llama2.h"

#include <QJsonArray>

namespace Tesselo::Templates {

namespace {

QString formatMessage(const QString &role, const QString &content)
{
    if (role == "system")
        return QStringLiteral("[INST]<<SYS>>\n%1\n<</SYS>>[/INST]\n").arg(content);
    if (role == "user")
        return QStringLiteral("[INST]%1[/INST]\n").arg(content);
    if (role == "assistant")
        return content + "\n";
    // A turn the format has no marker for is dropped rather than passed off as another role.
    return {};
}

} // namespace

LLMCore::TemplateType Llama2::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString Llama2::name() const
{
    return QStringLiteral("Llama 2");
}

QString Llama2::promptTemplate() const
{
    return {};
}

QStringList Llama2::stopWords() const
{
    return {QStringLiteral("[INST]")};
}

void Llama2::prepareRequest(QJsonObject &request, const LLMCore::ContextData &) const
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

QString Llama2::description() const
{
    return QStringLiteral("The message will contain the following tokens: [INST]%1[/INST]\n");
}

} // namespace Tesselo::Templates
