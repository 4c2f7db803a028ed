/*
 * Wraps the JSON of each message in typed classes: a parameter class holds and checks the content,
 * and a request or notification class adds the method name and the types of its parameters and
 * result. The protocol fixes the order of use: initialize, then initialized once the answer is in,
 * then didOpen, didChange and didClose for each document, and finally shutdown and exit. A new
 * message needs both halves, with isValid() listing the keys it cannot do without.
 */
#pragma once

// The lifecycle and document-synchronisation messages the host's client sends and reads.

#include "jsonrpcmessages.h"
#include "lsptypes.h"

namespace LanguageServerProtocol {

// The content of "initialize". Its keys are defined beside the member functions in the source
// file, not in the class as elsewhere in this header.
class InitializeParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    // Only this constructor fills in the required keys. The inherited ones take the content they
    // are given, so isValid() can be false after them.
    InitializeParams();

    void setClientInfo(const QString &name, const QString &version);
    void setInitializationOptions(const QJsonObject &options);
    void setRootUri(const DocumentUri &uri);
    // Replaces the whole capabilities object; nothing is merged with what was set before.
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

    // Only the capabilities are required, so a valid result may still have no server name or
    // version.
    bool isValid() const override { return contains(capabilitiesKey); }

private:
    static constexpr Key capabilitiesKey{"capabilities"};
};

// The first template argument is the type the answer is read as, the last the type of the
// parameters sent.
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

// Has neither parameters nor a result of interest, hence std::nullptr_t throughout. The protocol
// expects the answer before "exit" follows.
class ShutdownRequest : public Request<std::nullptr_t, std::nullptr_t, std::nullptr_t>
{
public:
    ShutdownRequest();
    static constexpr char methodName[] = "shutdown";
};

class ExitNotification : public Notification<std::nullptr_t>
{
public:
    ExitNotification();
    static constexpr char methodName[] = "exit";
};

class DidOpenTextDocumentParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    explicit DidOpenTextDocumentParams(const TextDocumentItem &document);

    TextDocumentItem textDocument() const { return typedValue<TextDocumentItem>(textDocumentKey); }

    bool isValid() const override { return contains(textDocumentKey); }

private:
    static constexpr Key textDocumentKey{"textDocument"};
};

class DidOpenTextDocumentNotification : public Notification<DidOpenTextDocumentParams>
{
public:
    explicit DidOpenTextDocumentNotification(const DidOpenTextDocumentParams &params);
    static constexpr char methodName[] = "textDocument/didOpen";
};

// A change that replaces the whole text: the host always sends the full document.
class DidChangeTextDocumentParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    // The identifier carries the version the document has after this change, so the caller raises
    // it before building the parameters.
    DidChangeTextDocumentParams(const VersionedTextDocumentIdentifier &document,
                                const QString &text);

    VersionedTextDocumentIdentifier textDocument() const
    {
        return typedValue<VersionedTextDocumentIdentifier>(textDocumentKey);
    }
    // The text of the first content change.
    QString text() const;

    // Asks for the keys alone: an empty contentChanges array still passes, and text() then returns
    // a null string.
    bool isValid() const override { return containsAll({textDocumentKey, contentChangesKey}); }

private:
    static constexpr Key textDocumentKey{"textDocument"};
    static constexpr Key contentChangesKey{"contentChanges"};
};

class DidChangeTextDocumentNotification : public Notification<DidChangeTextDocumentParams>
{
public:
    explicit DidChangeTextDocumentNotification(const DidChangeTextDocumentParams &params);
    static constexpr char methodName[] = "textDocument/didChange";
};

// Needs the plain identifier only, since closing a document involves neither a version nor a text.
class DidCloseTextDocumentParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    explicit DidCloseTextDocumentParams(const TextDocumentIdentifier &document);

    TextDocumentIdentifier textDocument() const
    {
        return typedValue<TextDocumentIdentifier>(textDocumentKey);
    }

    bool isValid() const override { return contains(textDocumentKey); }

private:
    static constexpr Key textDocumentKey{"textDocument"};
};

class DidCloseTextDocumentNotification : public Notification<DidCloseTextDocumentParams>
{
public:
    explicit DidCloseTextDocumentNotification(const DidCloseTextDocumentParams &params);
    static constexpr char methodName[] = "textDocument/didClose";
};

// "textDocument/publishDiagnostics": the diagnostics are kept as the server sent them.
class PublishDiagnosticsParams : public JsonObject
{
public:
    using JsonObject::JsonObject;

    DocumentUri uri() const { return DocumentUri::fromProtocol(typedValue<QString>(uriKey)); }
    QList<QJsonObject> diagnostics() const { return array<QJsonObject>(diagnosticsKey); }

    bool isValid() const override { return containsAll({uriKey, diagnosticsKey}); }

    // Public so that code receiving messages can compare an incoming method name with it; this
    // class is parameters only and has no notification class beside it.
    static constexpr char methodName[] = "textDocument/publishDiagnostics";

private:
    static constexpr Key uriKey{"uri"};
    static constexpr Key diagnosticsKey{"diagnostics"};
};

} // namespace LanguageServerProtocol
