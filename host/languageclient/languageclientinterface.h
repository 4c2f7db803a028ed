#pragma once

#include <languageserverprotocol/jsonrpcmessages.h>
#include <utils/filepath.h>

#include <QObject>

namespace LanguageClient {

// The connection to one language server. The client hands each message over as the bare JSON
// bytes of one message (sendData); the interface reports every message of the server through
// messageReceived. An interface over a byte stream feeds what it reads to parseData, which
// takes the protocol's "Content-Length" framing.
class BaseClientInterface : public QObject
{
    Q_OBJECT

public:
    BaseClientInterface();
    ~BaseClientInterface() override;

    void sendMessage(const LanguageServerProtocol::JsonRpcMessage message);
    void start() { startImpl(); }

    // Where the server's paths live; a local server gives an empty path.
    virtual Utils::FilePath serverDeviceTemplate() const = 0;

    void resetBuffer();

    // Bounds on what a server can make the client hold while a framed message arrives.
    static constexpr qsizetype maxHeaderSize = 4 * 1024;
    static constexpr qsizetype maxMessageSize = 64 * 1024 * 1024;

signals:
    void messageReceived(const LanguageServerProtocol::JsonRpcMessage message);
    void finished();
    void error(const QString &message);
    void started();

protected:
    virtual void startImpl() { emit started(); }
    virtual void sendData(const QByteArray &data) = 0;
    void parseData(const QByteArray &data);
    // Turns the message just framed (currentMessage()) into messageReceived.
    virtual void parseCurrentMessage();
    const QByteArray &currentMessage() const { return m_currentMessage; }

private:
    QByteArray m_buffer;
    QByteArray m_currentMessage;
    qsizetype m_contentLength = -1;
};

} // namespace LanguageClient
