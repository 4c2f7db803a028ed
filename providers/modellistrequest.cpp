#include "modellistrequest.h"

#include "llmcore/logger.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace Tesselo::Providers {

namespace {
int &currentTimeoutMs()
{
    static int timeout = ModelListRequest::defaultTimeoutMs;
    return timeout;
}
} // namespace

int ModelListRequest::timeoutMs()
{
    return currentTimeoutMs();
}

void ModelListRequest::setTimeoutMs(int ms)
{
    currentTimeoutMs() = ms > 0 ? ms : defaultTimeoutMs;
}

std::optional<QByteArray> ModelListRequest::fetch(QNetworkRequest request,
                                                  const QString &errorFormat)
{
    const int timeout = timeoutMs();
    request.setTransferTimeout(timeout);

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    if (!reply) {
        Logger::instance().log(errorFormat.arg(QStringLiteral("Failed to create network reply")));
        return std::nullopt;
    }

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    if (reply->error() != QNetworkReply::NoError) {
        // A transfer time-out reports itself only as a cancelled operation.
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("no answer within %1 ms").arg(timeout)
                                   : reply->errorString();
        Logger::instance().log(errorFormat.arg(reason));
        return std::nullopt;
    }
    return reply->readAll();
}

std::optional<QJsonObject> ModelListRequest::fetchObject(const QNetworkRequest &request,
                                                         const QString &errorFormat)
{
    const std::optional<QByteArray> body = fetch(request, errorFormat);
    if (!body)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = parseError.error != QJsonParseError::NoError
                                   ? parseError.errorString()
                                   : QStringLiteral("not a JSON object");
        Logger::instance().log(errorFormat.arg(QStringLiteral("invalid reply (%1)").arg(reason)));
        return std::nullopt;
    }
    return document.object();
}

} // namespace Tesselo::Providers
