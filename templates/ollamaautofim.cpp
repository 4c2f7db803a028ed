/*
 * Passes the context's prefix and suffix to Ollama as two separate fields and adds no markers,
 * which is why promptTemplate() and stopWords() are empty.
 */
#include "ollamaautofim.h"

namespace Tesselo::Templates {

LLMCore::TemplateType OllamaAutoFim::type() const
{
    return LLMCore::TemplateType::Fim;
}

QString OllamaAutoFim::name() const
{
    return QStringLiteral("Ollama Auto FIM");
}

QString OllamaAutoFim::promptTemplate() const
{
    return {};
}

QStringList OllamaAutoFim::stopWords() const
{
    return {};
}

void OllamaAutoFim::prepareRequest(QJsonObject &request, const LLMCore::ContextData &context) const
{
    // Both fields are written even when the text is empty, replacing values already in the body.
    request["prompt"] = context.prefix;
    request["suffix"] = context.suffix;
}

QString OllamaAutoFim::description() const
{
    return QStringLiteral("template will take from ollama modelfile");
}

} // namespace Tesselo::Templates
