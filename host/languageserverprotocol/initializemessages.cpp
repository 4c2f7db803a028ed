/*
 * Builds the JSON for the client's side of the handshake and reads the server's identity from the
 * reply. A default-built InitializeParams already holds the keys isValid() asks for, and the
 * setters replace or add single keys before InitializeRequest wraps the result. Reading is
 * lenient: absent server details come back as empty strings.
 */
#include <languageserverprotocol/initializemessages.h>

#include <QCoreApplication>

namespace LanguageServerProtocol {

static constexpr Key processIdKey{"processId"};
static constexpr Key clientInfoKey{"clientInfo"};
static constexpr Key nameKey{"name"};
static constexpr Key versionKey{"version"};
static constexpr Key rootUriKey{"rootUri"};
static constexpr Key capabilitiesKey{"capabilities"};
static constexpr Key initializationOptionsKey{"initializationOptions"};
static constexpr Key serverInfoKey{"serverInfo"};

InitializeParams::InitializeParams()
{
    insert(processIdKey, int(QCoreApplication::applicationPid()));
    // The key has to exist even when no folder is set; isValid() tests presence, and a null value
    // still counts as present.
    insert(rootUriKey, QJsonValue::Null);
    insert(capabilitiesKey, QJsonObject());
}

void InitializeParams::setClientInfo(const QString &name, const QString &version)
{
    insert(clientInfoKey, QJsonObject{{nameKey, name}, {versionKey, version}});
}

void InitializeParams::setInitializationOptions(const QJsonObject &options)
{
    insert(initializationOptionsKey, options);
}

void InitializeParams::setRootUri(const DocumentUri &uri)
{
    insert(rootUriKey, uri);
}

void InitializeParams::setCapabilities(const QJsonObject &capabilities)
{
    insert(capabilitiesKey, capabilities);
}

bool InitializeParams::isValid() const
{
    return contains(processIdKey) && contains(rootUriKey) && contains(capabilitiesKey);
}

// Without a "serverInfo" object the lookup runs on an empty one, so the name is an empty string,
// not an error.
QString InitializeResult::serverName() const
{
    return typedValue<QJsonObject>(serverInfoKey).value(nameKey).toString();
}

QString InitializeResult::serverVersion() const
{
    return typedValue<QJsonObject>(serverInfoKey).value(versionKey).toString();
}

InitializeRequest::InitializeRequest(const InitializeParams &params)
    : Request(QLatin1String(methodName), params)
{}

InitializedNotification::InitializedNotification()
    : Notification(QLatin1String(methodName), QJsonObject())
{}

} // namespace LanguageServerProtocol
