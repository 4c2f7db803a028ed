/*
 * Turns JSON-RPC messages and their ids into JSON and back. fromRawData() returns a message even
 * for bad input: it stores the parse error inside, and isValid() reports it later, so callers must
 * ask isValid() before using the content. A message made by the default constructor carries the
 * version mark, while one built from an object is taken as it stands.
 */
#include "jsonrpcmessages.h"

namespace LanguageServerProtocol {

static constexpr Key jsonRpcKey{"jsonrpc"};

MessageId::MessageId(const QJsonValue &value)
    : variant(value.isDouble() ? variant(value.toInt()) : variant(value.toString()))
{}

MessageId::operator QJsonValue() const
{
    if (const int *number = std::get_if<int>(this))
        return *number;
    return std::get<QString>(*this);
}

bool MessageId::isValid() const
{
    if (std::holds_alternative<int>(*this))
        return true;
    return !std::get<QString>(*this).isEmpty();
}

// The number 7 and the string "7" give the same text here though they are different ids.
QString MessageId::toString() const
{
    if (const int *number = std::get_if<int>(this))
        return QString::number(*number);
    return std::get<QString>(*this);
}

QDebug operator<<(QDebug debug, const MessageId &id)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MessageId(" << id.toString() << ')';
    return debug;
}

JsonRpcMessage::JsonRpcMessage()
{
    m_jsonObject.insert(jsonRpcKey, QStringLiteral("2.0"));
}

JsonRpcMessage::JsonRpcMessage(const QJsonObject &jsonObject)
    : m_jsonObject(jsonObject)
{}

JsonRpcMessage::JsonRpcMessage(QJsonObject &&jsonObject)
    : m_jsonObject(std::move(jsonObject))
{}

JsonRpcMessage JsonRpcMessage::fromRawData(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Starting from an empty object keeps the "2.0" mark off a message that failed to parse.
    JsonRpcMessage message{QJsonObject()};
    if (error.error != QJsonParseError::NoError)
        message.m_parseError = error.errorString();
    else if (!document.isObject())
        message.m_parseError = QStringLiteral("the message is not a JSON object");
    else
        message.m_jsonObject = document.object();
    return message;
}

QByteArray JsonRpcMessage::toRawData() const
{
    return QJsonDocument(m_jsonObject).toJson(QJsonDocument::Compact);
}

bool JsonRpcMessage::isValid(QString *errorMessage) const
{
    // Checked first, since after a failed parse the object is empty and the version test would
    // hide the real cause.
    if (!m_parseError.isEmpty()) {
        if (errorMessage)
            *errorMessage = m_parseError;
        return false;
    }
    if (m_jsonObject.value(jsonRpcKey).toString() != QLatin1String("2.0")) {
        if (errorMessage)
            *errorMessage = QStringLiteral("not a JSON-RPC 2.0 message");
        return false;
    }
    return true;
}

CancelRequest::CancelRequest(const CancelParameter &params)
    : Notification(QLatin1String(methodName), params)
{}

} // namespace LanguageServerProtocol
