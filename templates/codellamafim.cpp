/*
 * Builds a fill-in-the-middle request for CodeLlama: prepareRequest() puts the context's prefix
 * and suffix into the layout from promptTemplate() and stores the result as "prompt".
 */
#include "codellamafim.h"

namespace Tesselo::Templates {

LLMCore::TemplateType CodeLlamaFim::type() const
{
    return LLMCore::TemplateType::Fim;
}

QString CodeLlamaFim::name() const
{
    return QStringLiteral("CodeLlama FIM");
}

QString CodeLlamaFim::promptTemplate() const
{
    // The spaces belong to the layout: prefix "int a =" and suffix ";" give "<PRE> int a = <SUF>;
    // <MID>".
    return QStringLiteral("<PRE> %1 <SUF>%2 <MID>");
}

QStringList CodeLlamaFim::stopWords() const
{
    return {QStringLiteral("<EOT>"),
            QStringLiteral("<PRE>"),
            QStringLiteral("<SUF"),
            QStringLiteral("<MID>")};
}

void CodeLlamaFim::prepareRequest(QJsonObject &request, const LLMCore::ContextData &context) const
{
    // A single arg() call, so "%2" occurring in the prefix is not taken for the suffix marker.
    request["prompt"] = promptTemplate().arg(context.prefix, context.suffix);
}

QString CodeLlamaFim::description() const
{
    return QStringLiteral("The message will contain the following tokens: <PRE> %1 <SUF>%2 <MID>");
}

} // namespace Tesselo::Templates
