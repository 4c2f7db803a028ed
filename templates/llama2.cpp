/*
 * Rewrites chat messages with Llama 2 markers. prepareRequest() runs formatMessage() over them
 * through formatMessageContents(), which changes the content and keeps the role.
 */
#include "llama2.h"

#include "chatmessages.h"

namespace Tesselo::Templates {

namespace {

// User text "Hi" becomes "[INST]Hi[/INST]" and a line break, while assistant text gets only the
// line break. For an unknown role the message stays in the array with empty content.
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
    // [INST] opens a user turn, so generation ends if the model starts to write one itself.
    return {QStringLiteral("[INST]")};
}

void Llama2::prepareRequest(QJsonObject &request, const LLMCore::ContextData &) const
{
    formatMessageContents(request, formatMessage);
}

QString Llama2::description() const
{
    return QStringLiteral("The message will contain the following tokens: [INST]%1[/INST]\n");
}

} // namespace Tesselo::Templates
