/*
 * Ties each handshake message to the JSON it carries: InitializeRequest takes InitializeParams,
 * the reply is read as InitializeResult, and InitializedNotification then completes the exchange.
 */
#pragma once

// The "initialize" handshake: what the client sends and what the server answers.

#include <languageserverprotocol/jsonrpcmessages.h>
#include <languageserverprotocol/lsptypes.h>

namespace LanguageServerProtocol {

class InitializeParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    // Adds the process id, a null root and empty capabilities, so the object is valid at once; the
    // inherited constructors that take existing JSON add no such defaults.
    InitializeParams();

    void setClientInfo(const QString &name, const QString &version);
    void setInitializationOptions(const QJsonObject &options);
    void setRootUri(const DocumentUri &uri);
    void setCapabilities(const QJsonObject &capabilities);

    bool isValid() const override;
};

// What the server answered to "initialize".
class InitializeResult : public JsonObject
{
public:
    using JsonObject::JsonObject;

    QJsonObject capabilities() const { return typedValue<QJsonObject>(capabilitiesKey); }
    QString serverName() const;
    QString serverVersion() const;

    // Tests presence only: {"capabilities": null} passes, and capabilities() then returns an empty
    // object.
    bool isValid() const override { return contains(capabilitiesKey); }

private:
    static constexpr Key capabilitiesKey{"capabilities"};
};

class InitializeRequest : public Request<InitializeResult, std::nullptr_t, InitializeParams>
{
public:
    explicit InitializeRequest(const InitializeParams &params);
    static constexpr char methodName[] = "initialize";
};

class InitializedNotification : public Notification<QJsonObject>
{
public:
    InitializedNotification();
    static constexpr char methodName[] = "initialized";
};

} // namespace LanguageServerProtocol
