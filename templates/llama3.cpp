/*
 * Wraps each chat message in Llama 3 markers, with the role as the header. prepareRequest()
 * applies formatMessage() through formatMessageContents(), so the role field itself is kept.
 */
#include "llama3.h"

#include "chatmessages.h"

namespace Tesselo::Templates {

namespace {

QString formatMessage(const QString &role, const QString &content)
{
    // Role "user" with "Hi" gives <|start_header_id|>user<|end_header_id|>Hi<|eot_id|>. As both
    // values go into one arg() call, "%2" in either is left alone.
    return QStringLiteral("<|start_header_id|>%1<|end_header_id|>%2<|eot_id|>").arg(role, content);
}

} // namespace

LLMCore::TemplateType Llama3::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString Llama3::name() const
{
    return QStringLiteral("Llama 3");
}

QString Llama3::promptTemplate() const
{
    return {};
}

QStringList Llama3::stopWords() const
{
    // The same three markers that formatMessage() writes; a change to one list needs the other
    // changed too.
    return {QStringLiteral("<|start_header_id|>"),
            QStringLiteral("<|end_header_id|>"),
            QStringLiteral("<|eot_id|>")};
}

void Llama3::prepareRequest(QJsonObject &request, const LLMCore::ContextData &) const
{
    formatMessageContents(request, formatMessage);
}

QString Llama3::description() const
{
    return QStringLiteral("The message will contain the following tokens: "
                          "<|start_header_id|>%1<|end_header_id|>%2<|eot_id|>");
}

} // namespace Tesselo::Templates
