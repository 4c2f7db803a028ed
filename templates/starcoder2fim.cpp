/*
 * Builds a fill-in-the-middle prompt for StarCoder2: prepareRequest() fills the layout from
 * promptTemplate() with the context's prefix and suffix.
 */
#include "starcoder2fim.h"

namespace Tesselo::Templates {

LLMCore::TemplateType StarCoder2Fim::type() const
{
    return LLMCore::TemplateType::Fim;
}

QString StarCoder2Fim::name() const
{
    return QStringLiteral("StarCoder2 FIM");
}

QString StarCoder2Fim::promptTemplate() const
{
    // These markers have no vertical bars. "a(" and ")" give
    // <fim_prefix>a(<fim_suffix>)<fim_middle>, and the model writes on from the end.
    return QStringLiteral("<fim_prefix>%1<fim_suffix>%2<fim_middle>");
}

QStringList StarCoder2Fim::stopWords() const
{
    return {QStringLiteral("<|endoftext|>"),
            QStringLiteral("<file_sep>"),
            QStringLiteral("<fim_prefix>"),
            QStringLiteral("<fim_suffix>"),
            QStringLiteral("<fim_middle>")};
}

void StarCoder2Fim::prepareRequest(QJsonObject &request, const LLMCore::ContextData &context) const
{
    // One arg() call for both parts leaves a "%2" in the user's code as it is.
    request["prompt"] = promptTemplate().arg(context.prefix, context.suffix);
}

QString StarCoder2Fim::description() const
{
    return QStringLiteral(
        "The message will contain the following tokens: <fim_prefix>%1<fim_suffix>%2<fim_middle>");
}

} // namespace Tesselo::Templates
