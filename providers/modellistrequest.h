#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

#include <optional>

namespace Tesselo::Providers {

// The blocking GET behind a provider's model listing. The settings dialogs wait for it, so the
// wait is bounded: a server that accepts the connection and never answers must not freeze them.
class ModelListRequest
{
public:
    // Sends the GET, waits in a local event loop and returns the body, or nothing after logging
    // errorFormat ("...: %1") with the reason.
    static std::optional<QByteArray> fetch(QNetworkRequest request, const QString &errorFormat);
    // The same, for a body that must be a JSON object; a body that is not one is logged too.
    static std::optional<QJsonObject> fetchObject(const QNetworkRequest &request,
                                                  const QString &errorFormat);

    static constexpr int defaultTimeoutMs = 10000;
    static int timeoutMs();
    // For tests; a value <= 0 restores the default.
    static void setTimeoutMs(int ms);
};

} // namespace Tesselo::Providers
