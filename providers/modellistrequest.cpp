#include "modellistrequest.h"

#include "llmcore/logger.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace Tesselo::Providers {

namespace {

using LLMCore::ReplyLimits::maxModelListBytes;

// How much the reply may read ahead of us: with it the bytes held stay near the body bound.
constexpr qint64 readAheadBytes = 256 * 1024;

int &currentTimeoutMs()
{
    static int timeout = ModelListRequest::defaultTimeoutMs;
    return timeout;
}

qsizetype &peakBytesHeld()
{
    static qsizetype peak = 0;
    return peak;
}

QString tooLargeReason()
{
    return QStringLiteral("model list larger than %1 bytes").arg(maxModelListBytes);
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

qsizetype ModelListRequest::lastPeakBytesHeld()
{
    return peakBytesHeld();
}

std::optional<QByteArray> ModelListRequest::fetch(QNetworkRequest request,
                                                  const QString &errorFormat)
{
    const int timeout = timeoutMs();
    peakBytesHeld() = 0;

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    if (!reply) {
        Logger::instance().log(errorFormat.arg(QStringLiteral("Failed to create network reply")));
        return std::nullopt;
    }
    reply->setReadBufferSize(readAheadBytes);

    // The first bound crossed ends the listing; aborting finishes the reply, which ends the loop.
    QString failure;
    const auto fail = [&](const QString &reason) {
        if (failure.isEmpty())
            failure = reason;
        reply->abort();
    };

    QByteArray body;
    // Reads what has arrived, unless it would take the body past its bound.
    const auto take = [&] {
        if (!failure.isEmpty())
            return;
        const qint64 waiting = reply->bytesAvailable();
        peakBytesHeld() = std::max(peakBytesHeld(), qsizetype(body.size() + waiting));
        if (body.size() + waiting > maxModelListBytes) {
            fail(tooLargeReason());
            return;
        }
        body += reply->readAll();
    };

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        if (!reply->isFinished())
            fail(QStringLiteral("no complete reply within %1 ms").arg(timeout));
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxModelListBytes)
            fail(tooLargeReason());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    if (!reply->isFinished())
        loop.exec();

    if (failure.isEmpty() && reply->error() == QNetworkReply::NoError)
        take(); // what came with the end
    if (!failure.isEmpty()) {
        Logger::instance().log(errorFormat.arg(failure));
        return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Logger::instance().log(errorFormat.arg(LLMCore::ReplyLimits::forLog(reply->errorString())));
        return std::nullopt;
    }
    return body;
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
