/*
 * Describes a chat format that adds nothing: prepareRequest() leaves the body as it came, and the
 * prompt template and stop words are empty.
 */
#include "basicchat.h"

namespace Tesselo::Templates {

LLMCore::TemplateType BasicChat::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString BasicChat::name() const
{
    return QStringLiteral("Basic Chat");
}

QString BasicChat::promptTemplate() const
{
    return {};
}

QStringList BasicChat::stopWords() const
{
    return {};
}

void BasicChat::prepareRequest(QJsonObject &, const LLMCore::ContextData &) const {}

QString BasicChat::description() const
{
    return QStringLiteral("chat without tokens");
}

} // namespace Tesselo::Templates
