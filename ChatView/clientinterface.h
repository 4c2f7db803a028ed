#pragma once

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
class ClientInterface : public QObject
{
    Q_OBJECT

public:
    explicit ClientInterface(ChatModel *chatModel, QObject *parent = nullptr);
    ~ClientInterface() override;

    void sendMessage(const QString &message, bool sharingCurrentFile = false);
    void clearMessages();
    // Stops the reply being received, if any; its text so far stays in the model.
    void cancelRequest();

    LLMCore::RequestHandler *requestHandler() const { return m_requestHandler; }

signals:
    // A request that could not be sent, or whose reply failed: the text says why. Stopped and
    // superseded requests report nothing.
    void errorOccurred(const QString &error);
    void messageReceivedCompletely();

private:
    void handleLLMResponse(const QString &completion, const QJsonObject &request, bool isComplete);
    void handleRequestFinished(const QString &requestId, bool success, const QString &errorString);
    QString getCurrentFileContext() const;

    LLMCore::RequestHandler *m_requestHandler;
    ChatModel *m_chatModel;
    // The request whose reply is still to come in full; empty when none is.
    QString m_currentRequestId;
};

} // namespace Tesselo::Chat
