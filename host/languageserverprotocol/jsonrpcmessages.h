/*
 * Models JSON-RPC messages as typed views over one QJsonObject. Notification adds a method and
 * parameters, RequestBase adds an id and a callback on top of it, and Response reads the result or
 * error. Accessors read the JSON afresh at each call, so a message from the server can be wrapped
 * in the fitting type from its object and then checked with isValid(). For an outgoing request,
 * set the callback, then take responseHandler(), which pairs it with the id; when the answer
 * arrives, the handler rebuilds the typed Response from the generic message.
 */
#pragma once

#include "jsonobject.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

namespace LanguageServerProtocol {

// A request id: a number or a string, as the sender chose.
class MessageId : public std::variant<int, QString>
{
public:
    // An empty string is the invalid id, so a default-made id fails isValid(); the integer 0 is a
    // valid one.
    MessageId()
        : variant(QString())
    {}
    explicit MessageId(int id)
        : variant(id)
    {}
    explicit MessageId(const QString &id)
        : variant(id)
    {}
    // A number becomes an integer id, anything else a string id (empty unless it is a string).
    explicit MessageId(const QJsonValue &value);

    operator QJsonValue() const;

    bool isValid() const;
    QString toString() const;

    // Hashes the held alternative alone. Equality comes from the variant, which also compares the
    // alternative, so 1 and "1" stay separate keys even if their hashes met.
    friend size_t qHash(const MessageId &id, size_t seed = 0)
    {
        if (const int *number = std::get_if<int>(&id))
            return ::qHash(*number, seed);
        return ::qHash(std::get<QString>(id), seed);
    }
};

QDebug operator<<(QDebug debug, const MessageId &id);

class JsonRpcMessage;

// What the client calls when the answer to a request arrives.
struct ResponseHandler
{
    MessageId id;
    std::function<void(const JsonRpcMessage &)> callback;
};

// One JSON-RPC 2.0 message. On the wire it is the bare JSON object, compact.
class JsonRpcMessage
{
public:
    JsonRpcMessage();
    explicit JsonRpcMessage(const QJsonObject &jsonObject);
    explicit JsonRpcMessage(QJsonObject &&jsonObject);
    // Parses bytes; a text that is not a JSON object gives an invalid message with parseError().
    static JsonRpcMessage fromRawData(const QByteArray &data);
    virtual ~JsonRpcMessage() = default;

    static QByteArray jsonRpcMimeType() { return "application/vscode-jsonrpc"; }

    QByteArray toRawData() const;
    // Overrides call the base version first, so version and parse errors are reported before those
    // of the subtype. errorMessage may be null, and is written only on failure.
    virtual bool isValid(QString *errorMessage) const;
    const QJsonObject &toJsonObject() const { return m_jsonObject; }
    const QString parseError() { return m_parseError; }

    // The request's id and callback; only requests with a callback have one.
    virtual std::optional<ResponseHandler> responseHandler() const { return std::nullopt; }

protected:
    // Holds the whole content of the message. Subclasses write through to it, so a copy cut down
    // to JsonRpcMessage still serialises in full; what it loses is the callback of a request.
    QJsonObject m_jsonObject;

private:
    QString m_parseError;
};

// A message with a method name and parameters of type Params. The constructor from a name builds
// an outgoing message with the version mark; those from an object keep what was received, even if
// it is malformed, until isValid() is asked.
template<typename Params>
class Notification : public JsonRpcMessage
{
public:
    Notification(const QString &methodName, const Params &params)
    {
        setMethod(methodName);
        setParams(params);
    }
    explicit Notification(const QJsonObject &jsonObject)
        : JsonRpcMessage(jsonObject)
    {}
    explicit Notification(QJsonObject &&jsonObject)
        : JsonRpcMessage(std::move(jsonObject))
    {}

    using Parameters = Params;

    QString method() const { return fromJsonValue<QString>(m_jsonObject.value(methodKey)); }
    void setMethod(const QString &method) { m_jsonObject.insert(methodKey, method); }

    // Gives no value when the key is missing. A JSON null is a value, and for an object type reads
    // as one without keys.
    std::optional<Params> params() const
    {
        const QJsonValue value = m_jsonObject.value(paramsKey);
        if (value.isUndefined())
            return std::nullopt;
        return fromJsonValue<Params>(value);
    }
    void setParams(const Params &params) { m_jsonObject.insert(paramsKey, toJson(params)); }
    void clearParams() { m_jsonObject.remove(paramsKey); }

    bool isValid(QString *errorMessage) const override
    {
        return JsonRpcMessage::isValid(errorMessage) && m_jsonObject.value(methodKey).isString()
               && parametersAreValid(errorMessage);
    }

    // Missing parameters pass; a subclass whose method needs them has to override this.
    virtual bool parametersAreValid(QString *errorMessage) const
    {
        const std::optional<Params> parameters = params();
        // Plain types such as QString have no isValid() to call, so the test is compiled for
        // JsonObject types alone.
        if constexpr (std::is_base_of_v<JsonObject, Params>) {
            if (parameters && !parameters->isValid()) {
                if (errorMessage)
                    *errorMessage = QStringLiteral("invalid parameters of %1").arg(method());
                return false;
            }
        }
        return true;
    }

protected:
    static constexpr Key methodKey{"method"};
    static constexpr Key paramsKey{"params"};

private:
    static QJsonValue toJson(const Params &params)
    {
        if constexpr (std::is_base_of_v<JsonObject, Params>)
            return QJsonObject(params);
        else
            return QJsonValue(params);
    }
};

// A notification without parameters.
template<>
class Notification<std::nullptr_t> : public JsonRpcMessage
{
public:
    // There is no setParams() here, so the "params" key is left out of what is built rather than
    // sent as null.
    explicit Notification(const QString &methodName) { setMethod(methodName); }
    explicit Notification(const QJsonObject &jsonObject)
        : JsonRpcMessage(jsonObject)
    {}

    QString method() const { return m_jsonObject.value(QLatin1String("method")).toString(); }
    void setMethod(const QString &method) { m_jsonObject.insert(QLatin1String("method"), method); }

    bool isValid(QString *errorMessage) const override
    {
        return JsonRpcMessage::isValid(errorMessage)
               && m_jsonObject.value(QLatin1String("method")).isString();
    }
};

// The error object of a failed response. ErrorDataType is the type of the optional "data" key;
// data() gives no value when it is missing or null.
template<typename ErrorDataType>
class ResponseError : public JsonObject
{
public:
    using JsonObject::JsonObject;

    // serverErrorStart and serverErrorEnd bound a range rather than name single errors: -32002 and
    // -32001 lie inside it, -32800 outside.
    enum ErrorCodes {
        ParseError = -32700,
        InvalidRequest = -32600,
        MethodNotFound = -32601,
        InvalidParams = -32602,
        InternalError = -32603,
        serverErrorStart = -32099,
        serverErrorEnd = -32000,
        ServerNotInitialized = -32002,
        UnknownErrorCode = -32001,
        RequestCancelled = -32800,
    };

    int code() const { return typedValue<int>(codeKey); }
    void setCode(int code) { insert(codeKey, code); }
    QString message() const { return typedValue<QString>(messageKey); }
    void setMessage(const QString &message) { insert(messageKey, message); }
    std::optional<ErrorDataType> data() const { return optionalValue<ErrorDataType>(dataKey); }
    void clearData() { remove(dataKey); }

    // Both keys must be there, but their types are not checked: code() gives 0 for a code that is
    // not a number.
    bool isValid() const override { return contains(codeKey) && contains(messageKey); }

    // The code's name, ": " and the message.
    QString toString() const
    {
        return errorCodesToString(code()) + QLatin1String(": ") + message();
    }

    static QString errorCodesToString(int code)
    {
        switch (code) {
        case ParseError:
            return QStringLiteral("ParseError");
        case InvalidRequest:
            return QStringLiteral("InvalidRequest");
        case MethodNotFound:
            return QStringLiteral("MethodNotFound");
        case InvalidParams:
            return QStringLiteral("InvalidParams");
        case InternalError:
            return QStringLiteral("InternalError");
        case serverErrorStart:
            return QStringLiteral("serverErrorStart");
        case serverErrorEnd:
            return QStringLiteral("serverErrorEnd");
        case ServerNotInitialized:
            return QStringLiteral("ServerNotInitialized");
        case RequestCancelled:
            return QStringLiteral("RequestCancelled");
        // Codes without a case of their own show their number, so -32050 gives "Error -32050" when
        // untranslated.
        default:
            return QCoreApplication::translate("QtC::LanguageClient", "Error %1").arg(code);
        }
    }

private:
    static constexpr Key codeKey{"code"};
    static constexpr Key messageKey{"message"};
    static constexpr Key dataKey{"data"};
};

// The answer to a request. Result and error are separate keys: setting one leaves the other in
// place, which is what clearResult() and clearError() are for.
template<typename Result, typename ErrorDataType>
class Response : public JsonRpcMessage
{
public:
    explicit Response(const MessageId &id) { setId(id); }
    explicit Response(const QJsonObject &jsonObject)
        : JsonRpcMessage(jsonObject)
    {}
    explicit Response(QJsonObject &&jsonObject)
        : JsonRpcMessage(std::move(jsonObject))
    {}

    using Error = ResponseError<ErrorDataType>;

    MessageId id() const { return MessageId(m_jsonObject.value(idKey)); }
    void setId(const MessageId &id) { m_jsonObject.insert(idKey, QJsonValue(id)); }

    // No result when the key is missing; a null result counts only where Result is null.
    std::optional<Result> result() const
    {
        const QJsonValue value = m_jsonObject.value(resultKey);
        if (value.isUndefined())
            return std::nullopt;
        // Where Result is nullptr_t, null is the success value and must not be taken for a missing
        // result.
        if constexpr (!std::is_same_v<Result, std::nullptr_t>) {
            if (value.isNull())
                return std::nullopt;
        }
        return fromJsonValue<Result>(value);
    }
    void setResult(const Result &result)
    {
        // An explicit null keeps the "result" key present; without it result() would report that
        // there is none.
        if constexpr (std::is_same_v<Result, std::nullptr_t>)
            m_jsonObject.insert(resultKey, QJsonValue::Null);
        else if constexpr (std::is_base_of_v<JsonObject, Result>)
            m_jsonObject.insert(resultKey, QJsonObject(result));
        else
            m_jsonObject.insert(resultKey, QJsonValue(result));
    }
    void clearResult() { m_jsonObject.remove(resultKey); }

    std::optional<Error> error() const
    {
        const QJsonValue value = m_jsonObject.value(errorKey);
        // Anything but an object, null included, counts as no error.
        if (!value.isObject())
            return std::nullopt;
        return Error(value.toObject());
    }
    void setError(const Error &error) { m_jsonObject.insert(errorKey, QJsonObject(error)); }
    void clearError() { m_jsonObject.remove(errorKey); }

    bool isValid(QString *errorMessage) const override
    {
        if (!JsonRpcMessage::isValid(errorMessage))
            return false;
        // Presence is enough, so a null id, which JSON-RPC allows on an error answer, passes
        // although id() then gives an invalid MessageId.
        if (!m_jsonObject.contains(idKey)) {
            if (errorMessage)
                *errorMessage = QStringLiteral("response without id");
            return false;
        }
        return true;
    }

private:
    static constexpr Key idKey{"id"};
    static constexpr Key resultKey{"result"};
    static constexpr Key errorKey{"error"};
};

// What every request adds to its notification: an id, a fresh braced UUID text unless one is
// set, and an optional callback for its response.
template<typename Base, typename Result, typename ErrorDataType>
class RequestBase : public Base
{
public:
    using Base::Base;

    using Response = LanguageServerProtocol::Response<Result, ErrorDataType>;
    using ResponseCallback = std::function<void(Response)>;

    // A missing or null id reads as the invalid empty string id. The this-> is needed because Base
    // is a template parameter.
    MessageId id() const { return MessageId(this->m_jsonObject.value(idKey)); }
    void setId(const MessageId &id) { this->m_jsonObject.insert(idKey, QJsonValue(id)); }

    void setResponseCallback(const ResponseCallback &callback) { m_callback = callback; }

    std::optional<ResponseHandler> responseHandler() const final
    {
        if (!m_callback)
            return std::nullopt;
        // Copied so that the handler can outlive the request; capturing this would leave it
        // dangling once the request is gone.
        const ResponseCallback callback = m_callback;
        return ResponseHandler{id(), [callback](const JsonRpcMessage &message) {
                                   callback(Response(message.toJsonObject()));
                               }};
    }

    bool isValid(QString *errorMessage) const override
    {
        if (!Base::isValid(errorMessage))
            return false;
        if (!id().isValid()) {
            if (errorMessage)
                *errorMessage = QStringLiteral("request without a valid id");
            return false;
        }
        return true;
    }

protected:
    void setFreshId() { setId(MessageId(QUuid::createUuid().toString())); }

private:
    static constexpr Key idKey{"id"};
    ResponseCallback m_callback;
};

template<typename Result, typename ErrorDataType, typename Params>
class Request : public RequestBase<Notification<Params>, Result, ErrorDataType>
{
    using Base = RequestBase<Notification<Params>, Result, ErrorDataType>;

public:
    Request(const QString &methodName, const Params &params)
        : Base(methodName, params)
    {
        // The inherited message constructor sets no id, and without one isValid() would refuse the
        // request.
        this->setFreshId();
    }
    explicit Request(const QJsonObject &jsonObject)
        : Base(jsonObject)
    {}
};

// A request without parameters ("shutdown").
template<typename Result, typename ErrorDataType>
class Request<Result, ErrorDataType, std::nullptr_t>
    : public RequestBase<Notification<std::nullptr_t>, Result, ErrorDataType>
{
    using Base = RequestBase<Notification<std::nullptr_t>, Result, ErrorDataType>;

public:
    explicit Request(const QString &methodName)
        : Base(methodName)
    {
        this->setFreshId();
    }
};

// The parameters of a cancellation: the id is that of the request to be stopped, and must keep the
// number or string type it was sent with.
class CancelParameter : public JsonObject
{
public:
    using JsonObject::JsonObject;
    explicit CancelParameter(const MessageId &id) { setId(id); }

    MessageId id() const { return MessageId(value(idKey)); }
    void setId(const MessageId &id) { insert(idKey, QJsonValue(id)); }

    bool isValid() const override { return contains(idKey); }

private:
    static constexpr Key idKey{"id"};
};

// A notification, so it has no id or response of its own; the id travels inside the parameters.
class CancelRequest : public Notification<CancelParameter>
{
public:
    explicit CancelRequest(const CancelParameter &params);
    static constexpr char methodName[] = "$/cancelRequest";
};

} // namespace LanguageServerProtocol
