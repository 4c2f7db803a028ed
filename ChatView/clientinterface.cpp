#include "clientinterface.h"

#include "chatmodel.h"

#include "llmcore/llmconfig.h"
#include "llmcore/logger.h"
#include "llmcore/prompttemplate.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/provider.h"
#include "llmcore/providersmanager.h"
#include "llmcore/requesthandler.h"
#include "settings/chatassistantsettings.h"
#include "settings/generalsettings.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/editormanager/ieditor.h>
#include <texteditor/textdocument.h>

#include <QUuid>

namespace Tesselo::Chat {

ClientInterface::ClientInterface(ChatModel *chatModel, QObject *parent)
    : QObject(parent)
    , m_requestHandler(new LLMCore::RequestHandler(this))
    , m_chatModel(chatModel)
{
    connect(m_requestHandler,
            &LLMCore::RequestHandler::completionReceived,
            this,
            &ClientInterface::handleLLMResponse);
    connect(m_requestHandler,
            &LLMCore::RequestHandler::requestFinished,
            this,
            &ClientInterface::handleRequestFinished);
}

ClientInterface::~ClientInterface() = default;

void ClientInterface::sendMessage(const QString &message, bool sharingCurrentFile)
{
    cancelRequest();

    m_chatModel->addMessage(message, ChatModel::User, QString());

    const auto &general = Settings::generalSettings();
    const auto &chat = Settings::chatAssistantSettings();
    const auto fail = [this](const QString &error) {
        Logger::instance().log(error, true);
        emit errorOccurred(error);
    };

    const QString providerName = general.caProvider.expandedValue();
    LLMCore::Provider *provider
        = LLMCore::ProvidersManager::instance()->getProviderByName(providerName);
    if (!provider) {
        fail(QStringLiteral("No provider found with name: %1").arg(providerName));
        return;
    }
    const QString templateName = general.caTemplate.expandedValue();
    LLMCore::PromptTemplate *promptTemplate
        = LLMCore::PromptTemplateManager::instance()->getChatTemplateByName(templateName);
    if (!promptTemplate) {
        fail(QStringLiteral("No template found with name: %1").arg(templateName));
        return;
    }

    LLMCore::ContextData context;
    context.prefix = message;
    context.suffix = QString();

    QString systemPrompt;
    if (chat.useChatSystemPrompt())
        systemPrompt = chat.chatSystemPrompt.expandedValue();
    if (sharingCurrentFile)
        systemPrompt += getCurrentFileContext();

    QJsonObject providerRequest{{"model", general.caModel.expandedValue()},
                                {"stream", chat.caStream()},
                                {"messages", m_chatModel->prepareMessagesForRequest(systemPrompt)}};
    promptTemplate->prepareRequest(providerRequest, context);
    provider->prepareRequest(providerRequest, LLMCore::RequestType::Chat);

    LLMCore::LLMConfig config;
    config.url
        = QUrl(QStringLiteral("%1%2").arg(general.caUrl.expandedValue(), provider->chatEndpoint()));
    config.provider = provider;
    config.promptTemplate = promptTemplate;
    config.providerRequest = providerRequest;
    config.requestType = LLMCore::RequestType::Chat;
    config.multiLineCompletion = false;
    config.apiKey = provider->apiKey();

    const QString requestId = QUuid::createUuid().toString();
    const QJsonObject request{{"id", requestId}};

    const QStringList errors
        = provider->validateRequest(config.providerRequest, promptTemplate->type());
    if (!errors.isEmpty()) {
        Logger::instance().log(QStringLiteral("Validate errors for chat request:"), true);
        Logger::instance().logMessages(errors, true);
        emit errorOccurred(QStringLiteral("Validate errors for chat request: %1")
                               .arg(errors.join(QLatin1String("; "))));
        return;
    }

    // Known before the request goes out: Stop and the next message must reach it even before
    // the reply's first text has made it the model's last message.
    m_currentRequestId = requestId;
    m_requestHandler->sendLLMRequest(config, request);
}

void ClientInterface::clearMessages()
{
    m_chatModel->clear();
    Logger::instance().log(QStringLiteral("Chat history cleared"), true);
}

void ClientInterface::cancelRequest()
{
    if (m_currentRequestId.isEmpty())
        return;
    // Forgotten first: the handler reports the cancelled request as finished before it returns,
    // and a stop the user asked for is no error to show.
    const QString requestId = std::exchange(m_currentRequestId, QString());
    m_requestHandler->cancelRequest(requestId);
}

void ClientInterface::handleLLMResponse(const QString &completion,
                                        const QJsonObject &request,
                                        bool isComplete)
{
    const QString id = request.value(QLatin1String("id")).toString();
    if (isComplete && id == m_currentRequestId)
        m_currentRequestId.clear();

    const QString text = completion.trimmed();
    if (text.isEmpty())
        return;

    m_chatModel->addMessage(text, ChatModel::Assistant, id);

    if (isComplete) {
        Logger::instance().log(QStringLiteral("Message completed. Final response for message ") + id
                                   + QStringLiteral(": ") + completion,
                               true);
        emit messageReceivedCompletely();
    }
}

void ClientInterface::handleRequestFinished(const QString &requestId,
                                            bool success,
                                            const QString &errorString)
{
    // Only the request still awaited speaks: a stopped or superseded one ended as asked, and a
    // complete reply has been delivered whatever became of its connection.
    if (requestId.isEmpty() || requestId != m_currentRequestId)
        return;
    m_currentRequestId.clear();
    if (!success)
        emit errorOccurred(errorString);
}

QString ClientInterface::getCurrentFileContext() const
{
    Core::IEditor *editor = Core::EditorManager::currentEditor();
    if (!editor) {
        Logger::instance().log(QStringLiteral("No active editor found"), true);
        return {};
    }
    auto *document = qobject_cast<TextEditor::TextDocument *>(editor->document());
    if (!document) {
        Logger::instance().log(QStringLiteral("Current document is not a text document"), true);
        return {};
    }

    const QString filePath = document->filePath().toString();
    const QString fileInfo
        = QStringLiteral("Language: %1\nFile: %2\n\n").arg(document->mimeType(), filePath);
    const QString content = document->plainText();
    Logger::instance().log(QStringLiteral("Got context from file: %1").arg(filePath), true);
    return QStringLiteral("Current file context:\n%1\nFile content:\n%2").arg(fileInfo, content);
}

} // namespace Tesselo::Chat
