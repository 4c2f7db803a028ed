/*
 * Turns plain settings plus a prompt into a BuiltRequest that holds either a finished JSON body
 * with its address or the reason there is none. Both request functions begin with the same lookup
 * step and return early if it fails, then fill the config in place, let the provider adapt the
 * body, and validate it last. They differ in how the prompt gets in: completions go through
 * MessageBuilder, chats through a ready "messages" array that the template then works on. Nothing
 * is kept between calls; each result carries its own config.
 */
#include "requestbuilder.h"

#include "messagebuilder.h"
#include "prompttemplate.h"
#include "prompttemplatemanager.h"
#include "provider.h"
#include "providersmanager.h"
#include "threadcheck.h"

#include <QJsonObject>
#include <QUrl>

namespace Tesselo::LLMCore {

namespace {

using TemplateLookup = PromptTemplate *(PromptTemplateManager::*)(const QString &) const;

// A build begun: the provider and the template the settings name, found (in the config, with
// the request's type and key), or the failure that names the one missing.
BuiltRequest begin(const QString &providerName,
                   const QString &templateName,
                   TemplateLookup lookup,
                   RequestType type)
{
    BuiltRequest built;
    LLMConfig &config = built.config;
    // The provider is looked up first, so when both names are unknown the result is NoProvider and
    // the template name goes unmentioned.
    config.provider = ProvidersManager::instance()->getProviderByName(providerName);
    if (!config.provider) {
        built.failure = BuiltRequest::Failure::NoProvider;
        built.missingName = providerName;
        return built;
    }
    // The lookup is a pointer to a member function, which lets completions and chats search by
    // different rules while sharing the failure handling.
    config.promptTemplate = (PromptTemplateManager::instance()->*lookup)(templateName);
    if (!config.promptTemplate) {
        built.failure = BuiltRequest::Failure::NoTemplate;
        built.missingName = templateName;
        return built;
    }
    config.requestType = type;
    config.apiKey = config.provider->apiKey();
    return built;
}

// The provider's last word on a body that is otherwise complete.
void validate(BuiltRequest &built)
{
    // Runs after the last change to the body, since a later change would go out unchecked. One
    // objection is enough for NotValid, and the config stays filled in.
    built.errors = built.config.provider->validateRequest(built.config.providerRequest,
                                                          built.config.promptTemplate->type());
    if (!built.errors.isEmpty())
        built.failure = BuiltRequest::Failure::NotValid;
}

} // namespace

QString BuiltRequest::lookupFailure() const
{
    switch (failure) {
    case Failure::NoProvider:
        return QStringLiteral("No provider found with name: %1").arg(missingName);
    case Failure::NoTemplate:
        return QStringLiteral("No template found with name: %1").arg(missingName);
    // These outcomes have no missing name to report; the objections behind NotValid are in errors.
    case Failure::None:
    case Failure::NotValid:
        break;
    }
    return {};
}

BuiltRequest RequestBuilder::completionRequest(const CompletionRequestSettings &settings,
                                               const ContextData &context)
{
    TESSELO_ASSERT_GUI_THREAD();
    BuiltRequest built = begin(settings.providerName,
                               settings.templateName,
                               &PromptTemplateManager::getFimTemplateByName,
                               RequestType::CodeCompletion);
    // Past this check both the provider and the template are non-null, which the unguarded calls
    // below rely on.
    if (!built.isValid())
        return built;
    LLMConfig &config = built.config;
    Provider *provider = config.provider;
    PromptTemplate *promptTemplate = config.promptTemplate;
    // The template's own type decides here, not the request type: a completion whose template is
    // not of type Fim goes to the chat endpoint.
    const QString endpoint = promptTemplate->type() == TemplateType::Fim
                                 ? provider->completionEndpoint()
                                 : provider->chatEndpoint();
    config.url = QUrl(QString(settings.url + endpoint));
    config.providerRequest = QJsonObject{
        {QLatin1String("model"), settings.model},
        {QLatin1String("stream"), settings.stream},
    };
    config.multiLineCompletion = settings.multiLineCompletion;

    // Without stop words the "stop" key is left out altogether, so no empty array is sent.
    const QJsonArray stopWords = QJsonArray::fromStringList(promptTemplate->stopWords());
    if (!stopWords.isEmpty())
        config.providerRequest.insert(QLatin1String("stop"), stopWords);

    // The context reader starts each of its pieces with a line break of its own.
    QString systemInstruction;
    if (settings.useSystemPrompt)
        systemInstruction += settings.systemPrompt;
    // Joined with no separator: "A" followed by "\nB" gives "A\nB". With the system prompt
    // switched off, the context's text stands alone.
    systemInstruction += context.systemPrompt;

    // Claude takes the OpenAI shape here; its provider converts the body afterwards.
    const ProvidersApi api = provider->description().requestShape;
    MessageBuilder()
        .addSystemMessage(systemInstruction)
        .addUserMessage(context.prefix)
        .addSuffix(context.suffix)
        .addtTokenizer(promptTemplate)
        .saveTo(config.providerRequest, api);

    provider->prepareRequest(config.providerRequest, RequestType::CodeCompletion);
    validate(built);
    return built;
}

BuiltRequest RequestBuilder::chatRequest(const ChatRequestSettings &settings,
                                         const QString &message,
                                         const QList<Message> &history,
                                         const QString &sharedContext)
{
    TESSELO_ASSERT_GUI_THREAD();
    BuiltRequest built = begin(settings.providerName,
                               settings.templateName,
                               &PromptTemplateManager::getChatTemplateByName,
                               RequestType::Chat);
    if (!built.isValid())
        return built;

    QString systemPrompt;
    if (settings.useSystemPrompt)
        systemPrompt = settings.systemPrompt;
    systemPrompt += sharedContext;

    LLMConfig &config = built.config;
    // One arg call fills both markers in a single pass, so a sequence such as "%20" inside the
    // configured address is not taken for a marker.
    config.url = QUrl(QStringLiteral("%1%2").arg(settings.url, config.provider->chatEndpoint()));
    config.multiLineCompletion = false;
    config.providerRequest = QJsonObject{
        {QLatin1String("model"), settings.model},
        {QLatin1String("stream"), settings.stream},
        {QLatin1String("messages"), chatMessages(systemPrompt, history)},
    };
    // The array above is made from the history alone, so the newest message is handed to the
    // template separately.
    config.promptTemplate->prepareRequest(config.providerRequest,
                                          ContextData{message, QString(), {}});
    config.provider->prepareRequest(config.providerRequest, RequestType::Chat);
    validate(built);
    return built;
}

// For example, a history of user "a", system "b", assistant "c" gives three entries: the given
// system prompt, "a" and "c".
QJsonArray RequestBuilder::chatMessages(const QString &systemPrompt, const QList<Message> &history)
{
    QJsonArray messages{QJsonObject{{QLatin1String("role"), MessageBuilder::SYSTEM_ROLE},
                                    {QLatin1String("content"), systemPrompt}}};
    for (const Message &entry : history) {
        if (entry.role == MessageRole::System)
            continue;
        // Every role other than User is written as the assistant's, so a role added to MessageRole
        // would need its own case here.
        messages.append(
            QJsonObject{{QLatin1String("role"),
                         entry.role == MessageRole::User ? MessageBuilder::USER_ROLE
                                                         : MessageBuilder::ASSISTANT_ROLE},
                        {QLatin1String("content"), entry.content}});
    }
    return messages;
}

} // namespace Tesselo::LLMCore
