#include "clientinterface.h"

#include "chatmodel.h"

#include "llmcore/logger.h"
#include "llmcore/requestbuilder.h"
#include "llmcore/requesthandler.h"
#include "llmcore/tesselotr.h"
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

void ClientInterface::sendMessage(const QString &message,
                                  bool sharingCurrentFile,
                                  const QString &attachedContext)
{
    // A blank question is nothing to ask; some servers refuse an empty user turn.
    if (message.trimmed().isEmpty())
        return;
    cancelRequest();
    m_chatModel->addMessage(message, ChatModel::User, QString());
    sendConversation(sharingCurrentFile, attachedContext);
}

void ClientInterface::resendLastQuestion(bool sharingCurrentFile, const QString &attachedContext)
{
    cancelRequest();
    if (m_chatModel->lastUserRow() < 0)
        return;
    sendConversation(sharingCurrentFile, attachedContext);
}

QString ClientInterface::sharedContextFor(bool sharingCurrentFile,
                                          const QString &attachedContext) const
{
    return (sharingCurrentFile ? getCurrentFileContext() : QString()) + attachedContext;
}

void ClientInterface::sendConversation(bool sharingCurrentFile, const QString &attachedContext)
{
    const LLMCore::ChatRequestSettings settings = Settings::chatRequestSettings();
    const QString sharedContext = sharedContextFor(sharingCurrentFile, attachedContext);
    // Which messages go: as many as the limit leaves room for beside the system entry.
    const int systemTokens = m_chatModel->estimateTokenCount(
        (settings.useSystemPrompt ? settings.systemPrompt : QString()) + sharedContext);
    const int limit = m_chatModel->tokensThreshold();
    const ChatModel::RequestHistory history = m_chatModel->messagesForRequest(limit, systemTokens);
    if (!history.questionFits) {
        const int question
            = m_chatModel->getChatHistory().at(m_chatModel->lastUserRow()).tokenCount;
        const QString error
            = Tr::tr("The question alone is over the chat history token limit (%1 of %2 tokens), "
                     "so nothing was sent. Shorten it, or raise the limit in the Chat Assistant "
                     "settings.")
                  .arg(question)
                  .arg(limit);
        Logger::instance().log(error, true);
        emit errorOccurred(error);
        return;
    }

    const LLMCore::BuiltRequest built
        = LLMCore::RequestBuilder::chatRequest(settings,
                                               history.messages.constLast().content,
                                               ChatModel::toRequestHistory(history.messages),
                                               sharedContext);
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
    m_lastRequestUrl = built.config.url.toString();
    setCurrentRequest(requestId);
    m_requestHandler->sendLLMRequest(built.config, request);
}

void ClientInterface::setCurrentRequest(const QString &requestId)
{
    if (m_currentRequestId == requestId)
        return;
    m_currentRequestId = requestId;
    emit runningChanged();
}

void ClientInterface::clearMessages()
{
    cancelRequest();
    m_chatModel->clear();
    Logger::instance().log(QStringLiteral("Chat history cleared"), true);
}

QString ClientInterface::cancelRequest()
{
    if (m_currentRequestId.isEmpty())
        return {};
    // Forgotten first: the handler reports the cancelled request as finished before it returns,
    // and a stop the user asked for is no error to show.
    const QString requestId = m_currentRequestId;
    setCurrentRequest({});
    m_requestHandler->cancelRequest(requestId);
    return requestId;
}

void ClientInterface::handleLLMResponse(const QString &completion,
                                        const QJsonObject &request,
                                        bool isComplete)
{
    // Only the request still awaited writes into the conversation: a stopped one, or one whose
    // conversation was cleared or replaced by a loaded one, is not this conversation's.
    const QString id = request.value(QLatin1String("id")).toString();
    if (id.isEmpty() || id != m_currentRequestId)
        return;
    if (isComplete)
        setCurrentRequest({});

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
    setCurrentRequest({});
    if (!success)
        emit errorOccurred(errorString);
}

// Returns an empty text when no editor is open or its document is not text; sendMessage then goes
// on without file context.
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

    // The language is given as the MIME type: a C++ source yields "Language: text/x-c++src", then
    // its path on the next line and a blank line.
    const QString filePath = document->filePath().toString();
    const QString fileInfo
        = QStringLiteral("Language: %1\nFile: %2\n\n").arg(document->mimeType(), filePath);
    // Taken from the open document rather than the disk, so unsaved edits are included.
    const QString content = document->plainText();
    Logger::instance().log(QStringLiteral("Got context from file: %1").arg(filePath), true);
    return QStringLiteral("Current file context:\n%1\nFile content:\n%2").arg(fileInfo, content);
}

} // namespace Tesselo::Chat
