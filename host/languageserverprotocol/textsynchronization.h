/*
 * Defines the params and notification types that tell a server about a document's life: open, then
 * changes, then close. Opening carries the full item with language and text, a change carries the
 * versioned identifier plus new text, and closing needs only the identifier. Accessors decode the
 * stored JSON on each call, so what they return is a separate copy.
 */
#pragma once

// Document synchronisation: opening, changing and closing a text document.

#include <languageserverprotocol/jsonrpcmessages.h>
#include <languageserverprotocol/lsptypes.h>

namespace LanguageServerProtocol {

class DidOpenTextDocumentParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    explicit DidOpenTextDocumentParams(const TextDocumentItem &document);

    // Editing the returned item leaves these params as they were; a changed item needs a new
    // params object.
    TextDocumentItem textDocument() const { return typedValue<TextDocumentItem>(textDocumentKey); }

    // Checks only that the key is there, not what it holds: {"textDocument": {}} passes, while
    // textDocument().isValid() is false for it.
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
    // The version comes from the identifier, so the caller has to set it there before building the
    // change.
    DidChangeTextDocumentParams(const VersionedTextDocumentIdentifier &document,
                                const QString &text);

    VersionedTextDocumentIdentifier textDocument() const
    {
        return typedValue<VersionedTextDocumentIdentifier>(textDocumentKey);
    }
    // The text of the first content change.
    QString text() const;

    // An empty "contentChanges" array still passes, and text() then returns an empty string.
    bool isValid() const override
    {
        return contains(textDocumentKey) && contains(contentChangesKey);
    }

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

class DidCloseTextDocumentParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    explicit DidCloseTextDocumentParams(const TextDocumentIdentifier &document);

    // A missing or non-object value gives an identifier without a "uri" key, which its own
    // isValid() reports.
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

} // namespace LanguageServerProtocol
