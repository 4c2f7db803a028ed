#pragma once

// The messages of the completion client and its in-process server: the "getCompletionsCycling"
// request, its parameters and its result.

#include <languageserverprotocol/jsonrpcmessages.h>
#include <languageserverprotocol/lsptypes.h>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Tesselo {

// "params" of the request: a "doc" object holding the document's "uri", its "version" and the
// main cursor's "position" (zero-based line and UTF-16 character).
class GetCompletionParams : public LanguageServerProtocol::JsonObject
{
public:
    using JsonObject::JsonObject;
    GetCompletionParams() = default;

    QJsonObject doc() const { return typedValue<QJsonObject>(docKey); }
    void setDoc(const QJsonObject &doc) { insert(docKey, doc); }

    QString uri() const;
    void setUri(const QString &uri);
    int version() const;
    void setVersion(int version);
    LanguageServerProtocol::Position position() const;
    void setPosition(const LanguageServerProtocol::Position &position);

    // The document needs no "uri"; its "version" and "position" must be there.
    bool isValid() const override;

    static constexpr Key docKey{"doc"};
    static constexpr Key uriKey{"uri"};
    static constexpr Key versionKey{"version"};
    static constexpr Key positionKey{"position"};

private:
    void setInDoc(const Key key, const QJsonValue &value);
};

// One proposal: "text" to put in at "position", and the "range" it covers. A proposal is
// inserted at the cursor, so its range is empty: it replaces nothing of the user's text.
class Completion : public LanguageServerProtocol::JsonObject
{
public:
    using JsonObject::JsonObject;
    Completion() = default;
    Completion(const QString &text,
               const LanguageServerProtocol::Range &range,
               const LanguageServerProtocol::Position &position);

    QString text() const { return typedValue<QString>(textKey); }
    void setText(const QString &text) { insert(textKey, text); }
    LanguageServerProtocol::Range range() const
    {
        return typedValue<LanguageServerProtocol::Range>(rangeKey);
    }
    void setRange(const LanguageServerProtocol::Range &range) { insert(rangeKey, range); }
    LanguageServerProtocol::Position position() const
    {
        return typedValue<LanguageServerProtocol::Position>(positionKey);
    }
    void setPosition(const LanguageServerProtocol::Position &position)
    {
        insert(positionKey, position);
    }

    bool isValid() const override
    {
        return contains(textKey) && contains(rangeKey) && contains(positionKey);
    }

private:
    static constexpr Key textKey{"text"};
    static constexpr Key rangeKey{"range"};
    static constexpr Key positionKey{"position"};
};

// "result" of the response. Always valid: a reply without a usable list has no proposals.
class GetCompletionResponse : public LanguageServerProtocol::JsonObject
{
public:
    using JsonObject::JsonObject;
    GetCompletionResponse() = default;

    // The proposals when "completions" is an array (each element read as an object); no list
    // at all for any other value, a missing one included.
    std::optional<QList<Completion>> completions() const
    {
        return optionalArray<Completion>(completionsKey);
    }
    void setCompletions(const QList<Completion> &completions)
    {
        insertArray(completionsKey, completions);
    }
    bool isIncomplete() const { return typedValue<bool>(isIncompleteKey); }
    void setIsIncomplete(bool isIncomplete) { insert(isIncompleteKey, isIncomplete); }

private:
    static constexpr Key completionsKey{"completions"};
    static constexpr Key isIncompleteKey{"isIncomplete"};
};

class GetCompletionRequest : public LanguageServerProtocol::
                                 Request<GetCompletionResponse, std::nullptr_t, GetCompletionParams>
{
public:
    explicit GetCompletionRequest(const GetCompletionParams &params = {});
    using Request::Request;

    static constexpr char methodName[] = "getCompletionsCycling";
};

} // namespace Tesselo
