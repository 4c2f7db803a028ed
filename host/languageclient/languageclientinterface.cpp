/*
 * Cuts a server's byte stream into messages and reports each one as a signal. Bytes gather in
 * m_buffer through parseData(), which alternates between two states told apart by m_contentLength:
 * -1 while a header is awaited, otherwise the size of the body still to come. A finished body goes
 * through m_currentMessage to the virtual parseCurrentMessage(). Sending adds no framing here:
 * sendMessage() passes bare JSON to sendData().
 */
#include "languageclientinterface.h"

namespace LanguageClient {

using namespace LanguageServerProtocol;

BaseClientInterface::BaseClientInterface() = default;

BaseClientInterface::~BaseClientInterface() = default;

void BaseClientInterface::sendMessage(const JsonRpcMessage message)
{
    sendData(message.toRawData());
}

void BaseClientInterface::resetBuffer()
{
    m_buffer.clear();
    m_currentMessage.clear();
    m_contentLength = -1;
}

void BaseClientInterface::parseData(const QByteArray &data)
{
    m_buffer.append(data);
    // One call may bring several messages or a piece of one, so the loop runs until the buffer
    // holds no complete part.
    while (true) {
        if (m_contentLength < 0) {
            const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                if (m_buffer.size() > maxHeaderSize) {
                    resetBuffer();
                    emit error(tr("The server sent a message header longer than %1 bytes.")
                                   .arg(maxHeaderSize));
                }
                return;
            }
            qsizetype length = -1;
            // Splitting at '\n' leaves a '\r' on the inner lines, which trimmed() takes off before
            // the number is read.
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            for (const QByteArray &line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0
                    && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive)
                           == 0) {
                    bool ok = false;
                    length = line.mid(colon + 1).trimmed().toLongLong(&ok);
                    if (!ok)
                        length = -1;
                }
            }
            if (length < 0 || length > maxMessageSize) {
                resetBuffer();
                emit error(length < 0 ? tr("The server sent a message without a valid length.")
                                      : tr("The server sent a message longer than %1 bytes.")
                                            .arg(maxMessageSize));
                return;
            }
            // The 4 is the length of the terminator: a header "Content-Length: 20" ends at 18, so
            // 22 bytes go.
            m_buffer.remove(0, headerEnd + 4);
            m_contentLength = length;
        }
        if (m_buffer.size() < m_contentLength)
            return;
        m_currentMessage = m_buffer.left(m_contentLength);
        m_buffer.remove(0, m_contentLength);
        // Back to the header state before slots run, so a resetBuffer() called from one of them
        // leaves nothing half read.
        m_contentLength = -1;
        parseCurrentMessage();
        m_currentMessage.clear();
    }
}

void BaseClientInterface::parseCurrentMessage()
{
    JsonRpcMessage message = JsonRpcMessage::fromRawData(m_currentMessage);
    QString errorMessage;
    if (!message.isValid(&errorMessage)) {
        emit error(tr("The server sent a message that could not be read: %1").arg(errorMessage));
        return;
    }
    emit messageReceived(message);
}

} // namespace LanguageClient
