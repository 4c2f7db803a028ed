/*
 * Fills the parameter objects of the lifecycle and document messages and ties each message class
 * to its method name. A caller builds the parameters first and then hands them to the request or
 * notification constructor, which passes them on to the base together with methodName. The keys
 * defined here serve the members of this file, while textDocumentKey and contentChangesKey come
 * from the parameter classes themselves.
 */
#include "messages.h"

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
static constexpr Key textKey{"text"};

// Writes the three keys that isValid() asks for, so default-built parameters are valid before a
// setter runs. The root starts as an explicit null, which the protocol reads as no folder being
// open.
InitializeParams::InitializeParams()
{
    insert(processIdKey, int(QCoreApplication::applicationPid()));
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
    return containsAll({processIdKey, rootUriKey, capabilitiesKey});
}

QString InitializeResult::serverName() const
{
    // The protocol lets a server leave serverInfo out; toString() gives a null string for a name
    // that is missing or not a string.
    return typedValue<QJsonObject>(serverInfoKey).value(nameKey).toString();
}

QString InitializeResult::serverVersion() const
{
    return typedValue<QJsonObject>(serverInfoKey).value(versionKey).toString();
}

InitializeRequest::InitializeRequest(const InitializeParams &params)
    : Request(QLatin1String(methodName), params)
{}

// Passes an empty object as parameters, where ExitNotification passes none at all.
InitializedNotification::InitializedNotification()
    : Notification(QLatin1String(methodName), QJsonObject())
{}

ShutdownRequest::ShutdownRequest()
    : Request(QLatin1String(methodName))
{}

ExitNotification::ExitNotification()
    : Notification(QLatin1String(methodName))
{}

DidOpenTextDocumentParams::DidOpenTextDocumentParams(const TextDocumentItem &document)
{
    insert(textDocumentKey, document);
}

DidOpenTextDocumentNotification::DidOpenTextDocumentNotification(
    const DidOpenTextDocumentParams &params)
    : Notification(QLatin1String(methodName), params)
{}

DidChangeTextDocumentParams::DidChangeTextDocumentParams(
    const VersionedTextDocumentIdentifier &document, const QString &text)
{
    insert(textDocumentKey, document);
    // The single change carries no range, and the protocol takes a change without a range as the
    // new full text.
    insert(contentChangesKey, QJsonArray{QJsonObject{{textKey, text}}});
}

QString DidChangeTextDocumentParams::text() const
{
    const QJsonArray changes = typedValue<QJsonArray>(contentChangesKey);
    // first() needs an element, so an empty array is caught before it and gives a null string.
    return changes.isEmpty() ? QString() : changes.first().toObject().value(textKey).toString();
}

DidChangeTextDocumentNotification::DidChangeTextDocumentNotification(
    const DidChangeTextDocumentParams &params)
    : Notification(QLatin1String(methodName), params)
{}

DidCloseTextDocumentParams::DidCloseTextDocumentParams(const TextDocumentIdentifier &document)
{
    insert(textDocumentKey, document);
}

DidCloseTextDocumentNotification::DidCloseTextDocumentNotification(
    const DidCloseTextDocumentParams &params)
    : Notification(QLatin1String(methodName), params)
{}

} // namespace LanguageServerProtocol
