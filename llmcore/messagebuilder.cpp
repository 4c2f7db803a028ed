/*
 * Collects prompt parts through chainable setters and writes them into a request in saveTo(). The
 * API and the template's type decide which fields are written before the template adds its own.
 */
#include "messagebuilder.h"

#include "prompttemplate.h"

#include <QJsonArray>

namespace Tesselo::LLMCore {

const QString MessageBuilder::SYSTEM_ROLE = QStringLiteral("system");
const QString MessageBuilder::USER_ROLE = QStringLiteral("user");
const QString MessageBuilder::ASSISTANT_ROLE = QStringLiteral("assistant");

MessageBuilder &MessageBuilder::addSystemMessage(const QString &text)
{
    systemMessage = text;
    return *this;
}

// Messages accumulate, but saveTo() sends only the last: after "a" and "b", the request carries
// "b".
MessageBuilder &MessageBuilder::addUserMessage(const QString &text)
{
    messages.append(Message{MessageRole::User, text});
    return *this;
}

MessageBuilder &MessageBuilder::addSuffix(const QString &text)
{
    suffix = text;
    return *this;
}

// Only the pointer is kept, so the template must stay alive until saveTo() has run.
MessageBuilder &MessageBuilder::addtTokenizer(PromptTemplate *promptTemplate)
{
    this->promptTemplate = promptTemplate;
    return *this;
}

QString MessageBuilder::roleToString(MessageRole role) const
{
    switch (role) {
    case MessageRole::System:
        return SYSTEM_ROLE;
    case MessageRole::Assistant:
        return ASSISTANT_ROLE;
    case MessageRole::User:
        break;
    }
    // Anything unexpected is sent as the user's own words.
    return USER_ROLE;
}

void MessageBuilder::saveTo(QJsonObject &request, ProvidersApi api) const
{
    // Without a template the request stays untouched, even if messages were added.
    if (!promptTemplate)
        return;

    const QString lastMessage = messages.isEmpty() ? QString() : messages.last().content;
    const ContextData context{lastMessage, suffix, systemMessage};

    switch (api) {
    case ProvidersApi::Ollama:
        // A fill-in-the-middle template gets prefix and suffix through the context, so no message
        // list is written. Chat templates fall through to the shared list.
        if (promptTemplate->type() == TemplateType::Fim) {
            request["system"] = systemMessage;
            break;
        }
        [[fallthrough]];
    case ProvidersApi::OpenAI:
        request["messages"] = QJsonArray{
            QJsonObject{{"role", SYSTEM_ROLE}, {"content", systemMessage}},
            QJsonObject{{"role", USER_ROLE}, {"content", lastMessage}},
        };
        break;
    // An unknown API value returns before the template runs.
    default:
        return;
    }

    promptTemplate->prepareRequest(request, context);
}

} // namespace Tesselo::LLMCore
