/*
 * Builds a fill-in-the-middle prompt for Qwen: prepareRequest() fills the layout from
 * promptTemplate() with the context's prefix and suffix.
 */
#include "qwenfim.h"

namespace Tesselo::Templates {

LLMCore::TemplateType QwenFim::type() const
{
    return LLMCore::TemplateType::Fim;
}

QString QwenFim::name() const
{
    return QStringLiteral("Qwen FIM");
}

QString QwenFim::promptTemplate() const
{
    // The middle marker comes last because the model continues from there: "a(" and ")" give
    // <|fim_prefix|>a(<|fim_suffix|>)<|fim_middle|>.
    return QStringLiteral("<|fim_prefix|>%1<|fim_suffix|>%2<|fim_middle|>");
}

QStringList QwenFim::stopWords() const
{
    return {QStringLiteral("<|endoftext|>"), QStringLiteral("<|EOT|>")};
}

void QwenFim::prepareRequest(QJsonObject &request, const LLMCore::ContextData &context) const
{
    // Filled in one arg() call, so a "%2" in the prefix is not replaced.
    request["prompt"] = promptTemplate().arg(context.prefix, context.suffix);
}

QString QwenFim::description() const
{
    return QStringLiteral("The message will contain the following tokens: "
                          "<|fim_prefix|>%1<|fim_suffix|>%2<|fim_middle|>");
}

} // namespace Tesselo::Templates
