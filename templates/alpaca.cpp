/*
 * Rewrites the messages of a chat request as Alpaca text sections. prepareRequest() hands
 * formatMessage() to formatMessageContents(), which stores the result as each message's content
 * and leaves its role as it was.
 */
#include "alpaca.h"

#include "chatmessages.h"

namespace Tesselo::Templates {

namespace {

// The blank line after each section keeps it apart from the next: user text "Hi" becomes "###
// Instruction:", "Hi" and an empty line. For an unknown role only the content is emptied; the
// message stays in the array.
QString formatMessage(const QString &role, const QString &content)
{
    if (role == "system")
        return content + "\n\n";
    if (role == "user")
        return "### Instruction:\n" + content + "\n\n";
    if (role == "assistant")
        return "### Response:\n" + content + "\n\n";
    // A turn the format has no section for is dropped rather than passed off as another role.
    return {};
}

} // namespace

LLMCore::TemplateType Alpaca::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString Alpaca::name() const
{
    return QStringLiteral("Alpaca");
}

QString Alpaca::promptTemplate() const
{
    return {};
}

QStringList Alpaca::stopWords() const
{
    // The section headers double as stop words, so a model that begins another turn by itself is
    // cut off there.
    return {QStringLiteral("### Instruction:"), QStringLiteral("### Response:")};
}

void Alpaca::prepareRequest(QJsonObject &request, const LLMCore::ContextData &) const
{
    formatMessageContents(request, formatMessage);
}

QString Alpaca::description() const
{
    return QStringLiteral(
        "The message will contain the following tokens: ### Instruction:\n### Response:\n");
}

} // namespace Tesselo::Templates
