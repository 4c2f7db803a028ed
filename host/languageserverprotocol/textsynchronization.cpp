#include <languageserverprotocol/textsynchronization.h>

#include <QJsonArray>

namespace LanguageServerProtocol {

static constexpr Key textKey{"text"};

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
    insert(contentChangesKey, QJsonArray{QJsonObject{{textKey, text}}});
}

QString DidChangeTextDocumentParams::text() const
{
    const QJsonArray changes = typedValue<QJsonArray>(contentChangesKey);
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
