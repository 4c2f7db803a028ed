#include "clientinterface.h"

#include "chatmodel.h"

#include "llmcore/logger.h"
#include "llmcore/requestbuilder.h"
#include "llmcore/requesthandler.h"
#include "settings/requestsettings.h"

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

    const LLMCore::BuiltRequest built = LLMCore::RequestBuilder::chatRequest(
        Settings::chatRequestSettings(),
        message,
        m_chatModel->requestHistory(),
        sharingCurrentFile ? getCurrentFileContext() : QString());
    if (built.failure == LLMCore::BuiltRequest::Failure::NotValid) {
        Logger::instance().log(QStringLiteral("Validate errors for chat request:"), true);
        Logger::instance().logMessages(built.errors, true);
        emit errorOccurred(QStringLiteral("Validate errors for chat request: %1")
                               .arg(built.errors.join(QLatin1String("; "))));
        return;
    }
    if (!built.isValid()) {
        const QString error = built.lookupFailure();
        Logger::instance().log(error, true);
        emit errorOccurred(error);
        return;
    }

    const QString requestId = QUuid::createUuid().toString();
    const QJsonObject request{{"id", requestId}};

    // Known before the request goes out: Stop and the next message must reach it even before
    // the reply's first text has made it the model's last message.
    m_currentRequestId = requestId;
    m_requestHandler->sendLLMRequest(built.config, request);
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
