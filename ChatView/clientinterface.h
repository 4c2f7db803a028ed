#pragma once

#include "llmcore/tesselo_global.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace Tesselo::LLMCore {
class RequestHandler;
}

namespace Tesselo::Chat {

class ChatModel;

// Sends what the user types in a chat to the configured model server and streams the reply into
// the chat's model, as one assistant message that grows in place. One request at a time: a new
// message, or Stop, ends the reply still running.
class TESSELO_EXPORT ClientInterface : public QObject
{
    Q_OBJECT

public:
    explicit ClientInterface(ChatModel *chatModel, QObject *parent = nullptr);
    ~ClientInterface() override;

    // Adds the question to the conversation and asks the model about it. `attachedContext` (the
    // documents and selections the user attached) follows the system prompt and the current
    // file. An empty or blank message does nothing.
    void sendMessage(const QString &message,
                     bool sharingCurrentFile = false,
                     const QString &attachedContext = {});
    // Asks the model again about the conversation's newest question, as it stands (after a
    // failed request, or once its reply has been taken away to be generated again).
    void resendLastQuestion(bool sharingCurrentFile = false, const QString &attachedContext = {});
    // Cancels the running request, then empties the conversation.
    void clearMessages();
    // Stops the reply being received, if any; its text so far stays in the model. Returns the
    // id of the request stopped, or an empty string when none was running.
    QString cancelRequest();
    bool isRunning() const { return !m_currentRequestId.isEmpty(); }
    // The URL of the last request sent: what a failure names as tried.
    QString lastRequestUrl() const { return m_lastRequestUrl; }

    LLMCore::RequestHandler *requestHandler() const { return m_requestHandler; }

signals:
    // A request that could not be sent, or whose reply failed: the text says why. Stopped and
    // superseded requests report nothing.
    void errorOccurred(const QString &error);
    void messageReceivedCompletely();
    // A request started or ended (complete, failed or stopped).
    void runningChanged();

private:
    void handleLLMResponse(const QString &completion, const QJsonObject &request, bool isComplete);
    void handleRequestFinished(const QString &requestId, bool success, const QString &errorString);
    QString getCurrentFileContext() const;
    // What follows the system prompt: the current file (when shared), then what was attached.
    QString sharedContextFor(bool sharingCurrentFile, const QString &attachedContext) const;
    void sendConversation(bool sharingCurrentFile, const QString &attachedContext);
    void setCurrentRequest(const QString &requestId);

    LLMCore::RequestHandler *m_requestHandler;
    ChatModel *m_chatModel;
    // The request whose reply is still to come in full; empty when none is.
    QString m_currentRequestId;
    QString m_lastRequestUrl;
};

} // namespace Tesselo::Chat
