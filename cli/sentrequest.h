#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

QT_BEGIN_NAMESPACE
class QNetworkRequest;
QT_END_NAMESPACE

namespace Tesselo::Cli {

// A model request as the plug-in put it onto the network, fit to be shown: every header that
// carries a credential is masked ("Authorization: Bearer ****", "x-api-key: ****"), and the key
// itself is masked wherever else it might appear.
class SentRequest
{
public:
    SentRequest() = default;
    SentRequest(const QString &id,
                const QNetworkRequest &request,
                const QByteArray &body,
                const QString &apiKey);

    QString id; // the request's id, as the request handler knows it
    QString url;
    QList<QPair<QString, QString>> headers;
    QString body;

    bool isEmpty() const { return url.isEmpty(); }
    // "POST <url>", one "Name: value" line per header, an empty line, the body.
    QString toText() const;
    // {"method", "url", "headers": {name: value}, "body"}; the body parsed when it is JSON.
    QJsonObject toJson() const;

    static constexpr char mask[] = "****";
    static bool carriesCredential(const QByteArray &headerName);
};

} // namespace Tesselo::Cli
