/*
 * Packs document state into the JSON params of the open, change and close messages. Each params
 * constructor stores the document under "textDocument", and the matching notification adds the
 * method name. A change also carries a "contentChanges" array, which text() reads back.
 */
#include <languageserverprotocol/textsynchronization.h>

#include <QJsonArray>

namespace LanguageServerProtocol {

static constexpr Key textKey{"text"};

DidOpenTextDocumentParams::DidOpenTextDocumentParams(const TextDocumentItem &document)
{
    insert(textDocumentKey, document);
}

// The name is a static array, so the QLatin1String that only points at it stays valid, and it can
// be used before the base class is constructed.
DidOpenTextDocumentNotification::DidOpenTextDocumentNotification(
    const DidOpenTextDocumentParams &params)
    : Notification(QLatin1String(methodName), params)
{}

DidChangeTextDocumentParams::DidChangeTextDocumentParams(
    const VersionedTextDocumentIdentifier &document, const QString &text)
{
    insert(textDocumentKey, document);
    // One change with a "text" key and no range stands for the whole document in the protocol. For
    // the text "ab" the array is [{"text": "ab"}].
    insert(contentChangesKey, QJsonArray{QJsonObject{{textKey, text}}});
}

DidChangeTextDocumentParams::DidChangeTextDocumentParams(
    const VersionedTextDocumentIdentifier &document,
    const QList<TextDocumentContentChangeEvent> &changes)
{
    insert(textDocumentKey, document);
    QJsonArray array;
    for (const TextDocumentContentChangeEvent &change : changes)
        array.append(QJsonObject(change));
    insert(contentChangesKey, array);
}

DidChangeTextDocumentParams::TextDocumentContentChangeEvent::TextDocumentContentChangeEvent(
    const QString &text)
{
    insert(textKey, text);
}

QList<DidChangeTextDocumentParams::TextDocumentContentChangeEvent>
DidChangeTextDocumentParams::contentChanges() const
{
    QList<TextDocumentContentChangeEvent> changes;
    for (const QJsonValue &change : typedValue<QJsonArray>(contentChangesKey))
        changes.append(TextDocumentContentChangeEvent(change.toObject()));
    return changes;
}

QString DidChangeTextDocumentParams::text() const
{
    const QJsonArray changes = typedValue<QJsonArray>(contentChangesKey);
    // The emptiness test must come first, because first() requires an element. A missing or
    // non-array value also reads as empty and gives an empty string; with [{"text": "a"}, {"text":
    // "b"}] the result is "a".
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
