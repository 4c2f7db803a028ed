#pragma once

// Diagnostics a server publishes for a document.

#include <languageserverprotocol/jsonrpcmessages.h>
#include <languageserverprotocol/lsptypes.h>

namespace LanguageServerProtocol {

// "textDocument/publishDiagnostics": the diagnostics are kept as the server sent them.
class PublishDiagnosticsParams : public JsonObject
{
public:
    using JsonObject::JsonObject;

    DocumentUri uri() const { return DocumentUri::fromProtocol(typedValue<QString>(uriKey)); }
    QList<QJsonObject> diagnostics() const { return array<QJsonObject>(diagnosticsKey); }

    bool isValid() const override { return contains(uriKey) && contains(diagnosticsKey); }

    static constexpr char methodName[] = "textDocument/publishDiagnostics";

private:
    static constexpr Key uriKey{"uri"};
    static constexpr Key diagnosticsKey{"diagnostics"};
};

} // namespace LanguageServerProtocol
