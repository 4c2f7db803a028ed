/*
 * Leaves the chat request exactly as it came: prepareRequest() does nothing, and there is neither
 * a prompt template nor a stop word to add.
 */
#include "claudechat.h"

namespace Tesselo::Templates {

LLMCore::TemplateType ClaudeChat::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString ClaudeChat::name() const
{
    return QStringLiteral("Claude Chat");
}

QString ClaudeChat::promptTemplate() const
{
    return {};
}

QStringList ClaudeChat::stopWords() const
{
    return {};
}

void ClaudeChat::prepareRequest(QJsonObject &, const LLMCore::ContextData &) const {}

QString ClaudeChat::description() const
{
    return QStringLiteral("Claude Chat");
}

} // namespace Tesselo::Templates
