/*
 * Turns a chat request into a code completion one. prepareRequest() replaces the content of user
 * messages with an instruction built from the context's prefix and suffix; messages of other
 * roles, such as a system message, keep their text.
 */
#include "claudecodecompletion.h"

#include "chatmessages.h"

namespace Tesselo::Templates {

LLMCore::TemplateType ClaudeCodeCompletion::type() const
{
    // Chat although it serves completion, because the request carries a messages array rather than
    // a single prompt.
    return LLMCore::TemplateType::Chat;
}

QString ClaudeCodeCompletion::name() const
{
    return QStringLiteral("Claude Code Completion");
}

QString ClaudeCodeCompletion::promptTemplate() const
{
    return {};
}

QStringList ClaudeCodeCompletion::stopWords() const
{
    return {};
}

void ClaudeCodeCompletion::prepareRequest(QJsonObject &request,
                                          const LLMCore::ContextData &context) const
{
    rewriteMessages(request, [&context](QJsonObject &message) {
        if (message.value("role").toString() == "user") {
            // The user's original text is discarded, and with several user messages each gets this
            // same instruction. Filling both parts in one arg() call keeps a "%2" in the prefix
            // from being replaced by the suffix.
            message["content"] = QStringLiteral("Complete the code ONLY between these parts:\n"
                                                "Before: %1\nAfter: %2\n")
                                     .arg(context.prefix, context.suffix);
        }
    });
}

QString ClaudeCodeCompletion::description() const
{
    return QStringLiteral("Claude Chat for code completion");
}

} // namespace Tesselo::Templates
