#pragma once

#include "jsonobject.h"

#include <utils/filepath.h>

#include <QUrl>

#include <functional>

QT_BEGIN_NAMESPACE
class QMimeType;
class QTextCursor;
class QTextDocument;
QT_END_NAMESPACE

namespace LanguageServerProtocol {

// A document's URI as the server knows it. Made only from a protocol text or from a host path
// through a mapper, so that every URI sent has passed the client's path mapping.
class DocumentUri : public QUrl
{
public:
    using PathMapper = std::function<Utils::FilePath(const Utils::FilePath &)>;

    DocumentUri() = default;

    Utils::FilePath toFilePath(const PathMapper &mapToHostPath) const;

    static DocumentUri fromProtocol(const QString &uri);
    static DocumentUri fromFilePath(const Utils::FilePath &file, const PathMapper &mapToServerPath);

    operator QJsonValue() const { return QJsonValue(toString()); }

private:
    explicit DocumentUri(const QUrl &url)
        : QUrl(url)
    {}
};

// A place in a document as the protocol counts it: line and character both from 0, the
// character in UTF-16 code units within the line.
class Position : public JsonObject
{
public:
    using JsonObject::JsonObject;
    Position() = default;
    Position(int line, int character);
    explicit Position(const QTextCursor &cursor);

    int line() const { return typedValue<int>(lineKey); }
    void setLine(int line) { insert(lineKey, line); }
    int character() const { return typedValue<int>(characterKey); }
    void setCharacter(int character) { insert(characterKey, character); }

    bool isValid() const override { return contains(lineKey) && contains(characterKey); }

    // The document offset, or -1 when the position is invalid or its line does not exist. A
    // character past the end of its line is limited to the line's end.
    int toPositionInDocument(const QTextDocument *document) const;
    // A cursor at toPositionInDocument(); a null cursor when that is -1.
    QTextCursor toTextCursor(QTextDocument *document) const;

    bool operator<(const Position &other) const;

private:
    static constexpr Key lineKey{"line"};
    static constexpr Key characterKey{"character"};
};

class Range : public JsonObject
{
public:
    using JsonObject::JsonObject;
    Range() = default;
    Range(const Position &start, const Position &end);
    explicit Range(const QTextCursor &cursor);

    Position start() const { return typedValue<Position>(startKey); }
    void setStart(const Position &start) { insert(startKey, start); }
    Position end() const { return typedValue<Position>(endKey); }
    void setEnd(const Position &end) { insert(endKey, end); }

    bool isEmpty() const { return start() == end(); }
    bool contains(const Position &position) const;
    bool overlaps(const Range &range) const;
    // A cursor selecting the range; a null cursor when either end is outside the document.
    QTextCursor toSelection(QTextDocument *document) const;

    bool isValid() const override { return contains(startKey) && contains(endKey); }

private:
    using JsonObject::contains;
    static constexpr Key startKey{"start"};
    static constexpr Key endKey{"end"};
};

class TextDocumentIdentifier : public JsonObject
{
public:
    using JsonObject::JsonObject;
    TextDocumentIdentifier()
        : TextDocumentIdentifier(DocumentUri())
    {}
    explicit TextDocumentIdentifier(const DocumentUri &uri) { setUri(uri); }

    DocumentUri uri() const { return DocumentUri::fromProtocol(typedValue<QString>(uriKey)); }
    void setUri(const DocumentUri &uri) { insert(uriKey, uri); }

    bool isValid() const override { return contains(uriKey); }

private:
    static constexpr Key uriKey{"uri"};
};

class VersionedTextDocumentIdentifier : public TextDocumentIdentifier
{
public:
    using TextDocumentIdentifier::TextDocumentIdentifier;

    int version() const { return typedValue<int>(versionKey); }
    void setVersion(int version) { insert(versionKey, version); }

    bool isValid() const override
    {
        return TextDocumentIdentifier::isValid() && contains(versionKey);
    }

private:
    static constexpr Key versionKey{"version"};
};

// A whole document as "textDocument/didOpen" announces it.
class TextDocumentItem : public JsonObject
{
public:
    using JsonObject::JsonObject;
    TextDocumentItem() = default;

    DocumentUri uri() const { return DocumentUri::fromProtocol(typedValue<QString>(uriKey)); }
    void setUri(const DocumentUri &uri) { insert(uriKey, uri); }
    QString languageId() const { return typedValue<QString>(languageIdKey); }
    void setLanguageId(const QString &id) { insert(languageIdKey, id); }
    int version() const { return typedValue<int>(versionKey); }
    void setVersion(int version) { insert(versionKey, version); }
    QString text() const { return typedValue<QString>(textKey); }
    void setText(const QString &text) { insert(textKey, text); }

    bool isValid() const override
    {
        return contains(uriKey) && contains(languageIdKey) && contains(versionKey)
               && contains(textKey);
    }

    // The protocol's language identifier for a MIME type ("cpp", "python", "plaintext"...),
    // found through the type's ancestors; empty when none is known.
    static QString mimeTypeToLanguageId(const QMimeType &mimeType);
    static QString mimeTypeToLanguageId(const QString &mimeTypeName);

private:
    static constexpr Key uriKey{"uri"};
    static constexpr Key languageIdKey{"languageId"};
    static constexpr Key versionKey{"version"};
    static constexpr Key textKey{"text"};
};

class TextDocumentPositionParams : public JsonObject
{
public:
    using JsonObject::JsonObject;
    TextDocumentPositionParams() = default;
    TextDocumentPositionParams(const TextDocumentIdentifier &document, const Position &position);

    TextDocumentIdentifier textDocument() const
    {
        return typedValue<TextDocumentIdentifier>(textDocumentKey);
    }
    void setTextDocument(const TextDocumentIdentifier &id) { insert(textDocumentKey, id); }
    Position position() const { return typedValue<Position>(positionKey); }
    void setPosition(const Position &position) { insert(positionKey, position); }

    bool isValid() const override { return contains(textDocumentKey) && contains(positionKey); }

private:
    static constexpr Key textDocumentKey{"textDocument"};
    static constexpr Key positionKey{"position"};
};

} // namespace LanguageServerProtocol
