/*
 * Leaves the chat request untouched, since Ollama applies the chat format kept with the model; the
 * prompt template and stop words are empty for the same reason.
 */
#include "ollamaautochat.h"

namespace Tesselo::Templates {

LLMCore::TemplateType OllamaAutoChat::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString OllamaAutoChat::name() const
{
    return QStringLiteral("Ollama Auto Chat");
}

QString OllamaAutoChat::promptTemplate() const
{
    return {};
}

QStringList OllamaAutoChat::stopWords() const
{
    return {};
}

void OllamaAutoChat::prepareRequest(QJsonObject &, const LLMCore::ContextData &) const {}

QString OllamaAutoChat::description() const
{
    return QStringLiteral("template will take from ollama modelfile");
}

} // namespace Tesselo::Templates
