/*
 * Accessors that keep a completion request's fields inside its nested "doc" object: getters read
 * from a copy of it, and setters all go through setInDoc(), so setting one field leaves the others
 * in place.
 */
#include "getcompletionrequest.h"

namespace Tesselo {

using namespace LanguageServerProtocol;

QString GetCompletionParams::uri() const
{
    return doc().value(uriKey).toString();
}

void GetCompletionParams::setUri(const QString &uri)
{
    setInDoc(uriKey, uri);
}

int GetCompletionParams::version() const
{
    // A missing or non-numeric version reads as 0, the same as a real 0; isValid() tells a missing
    // one apart.
    return doc().value(versionKey).toInt();
}

void GetCompletionParams::setVersion(int version)
{
    setInDoc(versionKey, version);
}

Position GetCompletionParams::position() const
{
    return Position(doc().value(positionKey).toObject());
}

void GetCompletionParams::setPosition(const Position &position)
{
    setInDoc(positionKey, QJsonObject(position));
}

bool GetCompletionParams::isValid() const
{
    if (!value(docKey).isObject())
        return false;
    const QJsonObject document = doc();
    // Tests presence only: a "version" of "x" passes here and version() then gives 0.
    return document.contains(positionKey) && document.contains(versionKey);
}

// The document object is a value: read it out, change it, write it back.
void GetCompletionParams::setInDoc(const Key key, const QJsonValue &value)
{
    QJsonObject document = doc();
    document.insert(key, value);
    setDoc(document);
}

// Fills all three keys that isValid() asks for.
Completion::Completion(const QString &text, const Range &range, const Position &position)
{
    setText(text);
    setRange(range);
    setPosition(position);
}

GetCompletionRequest::GetCompletionRequest(const GetCompletionParams &params)
    : Request(QLatin1String(methodName), params)
{}

} // namespace Tesselo
