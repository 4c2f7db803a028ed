/*
 * Takes a copy of an outgoing request with its credentials masked, then renders that copy as text
 * or JSON. All masking happens in the constructor, so toText() and toJson() only format stored
 * strings and never see the key. A header is masked by its name where that suggests a credential;
 * other headers, the URL and the body are searched for the key itself.
 */
#include "sentrequest.h"

#include <QJsonDocument>
#include <QNetworkRequest>

namespace Tesselo::Cli {

namespace {

QString masked(QString text, const QString &apiKey)
{
    // An empty key has to be skipped: QString::replace() matches an empty string at every position
    // and would scatter the mask through the text.
    if (!apiKey.isEmpty())
        text.replace(apiKey, QLatin1String(SentRequest::mask));
    return text;
}

// The scheme of an authorization stays readable ("Bearer ****"): it tells which kind of
// credential was sent, without the credential.
QString maskedHeaderValue(const QString &value)
{
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    // "Basic abc" becomes "Basic ****"; a value with no space, or with one at the very start, is
    // replaced whole.
    if (space > 0)
        return value.left(space + 1) + QLatin1String(SentRequest::mask);
    return QLatin1String(SentRequest::mask);
}

} // namespace

SentRequest::SentRequest(const QString &id,
                         const QNetworkRequest &request,
                         const QByteArray &body,
                         const QString &apiKey)
    : id(id)
    , url(masked(request.url().toString(), apiKey))
    , body(masked(QString::fromUtf8(body), apiKey))
{
    for (const QByteArray &name : request.rawHeaderList()) {
        const QString value = QString::fromUtf8(request.rawHeader(name));
        headers.append(
            {QString::fromLatin1(name),
             carriesCredential(name) ? maskedHeaderValue(value) : masked(value, apiKey)});
    }
}

bool SentRequest::carriesCredential(const QByteArray &headerName)
{
    const QByteArray name = headerName.toLower();
    return name.contains("auth") || name.contains("key") || name.contains("token")
           || name.contains("secret") || name.contains("cookie");
}

QString SentRequest::toText() const
{
    QString text = QStringLiteral("POST ") + url + QLatin1Char('\n');
    for (const auto &[name, value] : headers)
        text += name + QStringLiteral(": ") + value + QLatin1Char('\n');
    text += QLatin1Char('\n') + body;
    if (!body.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

QJsonObject SentRequest::toJson() const
{
    QJsonObject headerObject;
    for (const auto &[name, value] : headers)
        headerObject.insert(name, value);
    // Only a JSON object is nested as parsed data. An array, or text that does not parse, goes in
    // as a plain string.
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    return QJsonObject{
        {QLatin1String("method"), QStringLiteral("POST")},
        {QLatin1String("url"), url},
        {QLatin1String("headers"), headerObject},
        {QLatin1String("body"), document.isObject() ? QJsonValue(document.object()) : body},
    };
}

} // namespace Tesselo::Cli
