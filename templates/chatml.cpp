/*
 * Wraps each chat message in ChatML markers, whatever its role. prepareRequest() passes
 * formatMessage() to formatMessageContents(), which replaces the content and keeps the role field.
 */
#include "chatml.h"

#include "chatmessages.h"

namespace Tesselo::Templates {

namespace {

QString formatMessage(const QString &role, const QString &content)
{
    // One arg() call fills both markers, so a %1 or %2 inside the content stays as typed. Role
    // "user" with "Hi" gives three lines: <|im_start|>user, Hi, <|im_end|>.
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
    formatMessageContents(request, formatMessage);
}

QString ChatML::description() const
{
    return QStringLiteral(
        "The message will contain the following tokens: <|im_start|>%1\n%2\n<|im_end|>");
}

} // namespace Tesselo::Templates
