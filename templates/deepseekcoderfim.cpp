/*
 * Builds a fill-in-the-middle prompt for DeepSeek Coder from the context's prefix and suffix,
 * using the layout in promptTemplate().
 */
#include "deepseekcoderfim.h"

namespace Tesselo::Templates {

LLMCore::TemplateType DeepSeekCoderFim::type() const
{
    return LLMCore::TemplateType::Fim;
}

QString DeepSeekCoderFim::name() const
{
    return QStringLiteral("DeepSeekCoder FIM");
}

QString DeepSeekCoderFim::promptTemplate() const
{
    // The bars (U+FF5C) and low blocks (U+2581) are not the ASCII | and _. Typed with those, the
    // markers would be ordinary text to the model.
    return QStringLiteral("<｜fim▁begin｜>%1<｜fim▁hole｜>%2<｜fim▁end｜>");
}

QStringList DeepSeekCoderFim::stopWords() const
{
    return {};
}

void DeepSeekCoderFim::prepareRequest(QJsonObject &request,
                                      const LLMCore::ContextData &context) const
{
    // Both parts go in with one arg() call, so a "%2" in the user's code stays literal.
    request["prompt"] = promptTemplate().arg(context.prefix, context.suffix);
}

QString DeepSeekCoderFim::description() const
{
    return QStringLiteral("The message will contain the following tokens: "
                          "<｜fim▁begin｜>%1<｜fim▁hole｜>%2<｜fim▁end｜>");
}

} // namespace Tesselo::Templates
