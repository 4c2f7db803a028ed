/*
 * Supplies the answers of a provider that lists no models, and turns the asynchronous listModels()
 * into blocking calls.
 */
#include "provider.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

namespace Tesselo::LLMCore {

QNetworkRequest Provider::modelListRequest(const QString &) const
{
    return {};
}

QStringList Provider::modelsFromList(const QJsonObject &) const
{
    return {};
}

void Provider::listModels(const QString &,
                          QObject *context,
                          const std::function<void(const Models &)> &done)
{
    // Told from the event loop, as a listing that went out would be.
    const QString reason = QStringLiteral("%1 does not list its models").arg(name());
    // The lambda holds its own copy of reason, as this function has returned by the time it runs.
    QTimer::singleShot(0, context, [done, reason] { done(Utils::make_unexpected(reason)); });
}

Provider::Models Provider::installedModels(const QString &baseUrl)
{
    QEventLoop loop;
    QObject receiver;
    std::optional<Models> result;
    listModels(baseUrl, &receiver, [&](const Models &models) {
        result = models;
        loop.quit();
    });
    // quit() does nothing to a loop not yet running, so entering it after an immediate answer
    // would wait forever.
    if (!result)
        loop.exec();
    return *result;
}

QStringList Provider::getInstalledModels(const QString &baseUrl)
{
    return installedModels(baseUrl).value_or(QStringList());
}

} // namespace Tesselo::LLMCore
