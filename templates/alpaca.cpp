#include "alpaca.h"

#include <QJsonArray>

namespace Tesselo::Templates {

namespace {

QString formatMessage(const QString &role, const QString &content)
{
    if (role == "system")
        return content + "\n\n";
    if (role == "user")
        return "### Instruction:\n" + content + "\n\n";
    if (role == "assistant")
        return "### Response:\n" + content + "\n\n";
    // A turn the format has no section for is dropped rather than passed off as another role.
    return {};
}

} // namespace

LLMCore::TemplateType Alpaca::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString Alpaca::name() const
{
    return QStringLiteral("Alpaca");
}

QString Alpaca::promptTemplate() const
{
    return {};
}

QStringList Alpaca::stopWords() const
{
    return {QStringLiteral("### Instruction:"), QStringLiteral("### Response:")};
}

void Alpaca::prepareRequest(QJsonObject &request, const LLMCore::ContextData &) const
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

QString Alpaca::description() const
{
    return QStringLiteral(
        "The message will contain the following tokens: ### Instruction:\n### Response:\n");
}

} // namespace Tesselo::Templates
