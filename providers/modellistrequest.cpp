/*
 * Runs one bounded GET for a model list and keeps a readable reason when it fails. fetch spins a
 * local event loop in which a deadline, the announced length and the arriving bytes can each end
 * the transfer through one shared fail step; fetchObject then parses the body it returns. Timeout,
 * peak size and last failure live in function-local statics shared by all callers. Each fetch
 * clears the last two at its start, so they must be read before the next one runs.
 */
#include "modellistrequest.h"

#include "llmcore/logger.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTimer>
#include <QUrl>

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

std::optional<ModelListFailure> &recordedFailure()
{
    static std::optional<ModelListFailure> failure;
    return failure;
}

void recordFailure(const QNetworkRequest &request, const QString &reason)
{
    recordedFailure() = ModelListFailure{ModelListRequest::shownUrl(request.url()), reason};
}

// A server's message is shown on one line of a dialog or a terminal.
constexpr qsizetype maxShownMessageChars = 200;

} // namespace

std::optional<ModelListFailure> ModelListRequest::lastFailure()
{
    return recordedFailure();
}

QString ModelListRequest::shownUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo);
}

QString ModelListRequest::timeoutReason(int ms)
{
    // 10000 gives "10 s", while 1500 stays "1500 ms" so that no fraction is lost.
    if (ms % 1000 == 0)
        return QStringLiteral("no complete reply within %1 s").arg(ms / 1000);
    return QStringLiteral("no complete reply within %1 ms").arg(ms);
}

QString ModelListRequest::serverMessage(const QByteArray &body)
{
    QString message;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QLatin1String("error"));
        if (error.isString())
            message = error.toString();
        else if (error.isObject())
            message = error.toObject().value(QLatin1String("message")).toString();
        if (message.isEmpty())
            message = object.value(QLatin1String("message")).toString();
    }
    // Only a body that is not a JSON object is shown raw. A UTF-8 character takes at most four
    // bytes, so 800 bytes are enough for 200 characters.
    if (message.isEmpty() && !document.isObject())
        message = QString::fromUtf8(body.left(4 * maxShownMessageChars));
    // One line: the first that says something.
    const QStringList lines = message.split(QLatin1Char('\n'));
    message.clear();
    for (const QString &line : lines) {
        message = line.simplified();
        if (!message.isEmpty())
            break;
    }
    // A line of 201 characters becomes its first 197 and three dots, 200 in all.
    if (message.size() > maxShownMessageChars)
        message = message.left(maxShownMessageChars - 3) + QStringLiteral("...");
    return message;
}

QString ModelListRequest::failureReason(QNetworkReply *reply, const QByteArray &body)
{
    if (!reply || reply->error() == QNetworkReply::NoError)
        return {};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status means the server answered, so its own words explain more than the network error:
    // "HTTP 401 Unauthorized: bad key". An HTTP/2 reply has no reason phrase, which leaves "HTTP
    // 401: bad key".
    if (status.isValid()) {
        QString reason = QStringLiteral("HTTP %1").arg(status.toInt());
        const QString phrase
            = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().simplified();
        if (!phrase.isEmpty())
            reason += QLatin1Char(' ') + phrase;
        const QString message = serverMessage(body);
        if (!message.isEmpty())
            reason += QStringLiteral(": ") + message;
        return reason;
    }
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host %1 not found").arg(reply->request().url().host());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection without a reply");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("cancelled");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection failed (%1)").arg(reply->errorString());
    default:
        break;
    }
    return reply->errorString().simplified().left(maxShownMessageChars);
}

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
    // Copied once, so a change of the setting while the loop runs affects neither this deadline
    // nor its message.
    const int timeout = timeoutMs();
    peakBytesHeld() = 0;

    recordedFailure().reset();

    // Declared before reply, so the reply is destroyed first, while its manager still exists.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    if (!reply) {
        Logger::instance().log(errorFormat.arg(QStringLiteral("Failed to create network reply")));
        recordFailure(request, QStringLiteral("the request could not be made"));
        return std::nullopt;
    }
    // Once this much is waiting, the reply stops reading from the network until take empties it.
    reply->setReadBufferSize(readAheadBytes);

    // The first bound crossed ends the listing; aborting finishes the reply, which ends the loop.
    QString failure;
    QString shownFailure; // the same for people, when it says it otherwise
    // The reason is stored before abort, because abort can run the connected handlers at once;
    // they then see it and leave it alone. Later calls do not replace the first reason.
    const auto fail = [&](const QString &reason, const QString &shown = {}) {
        if (failure.isEmpty()) {
            failure = reason;
            shownFailure = shown.isEmpty() ? reason : shown;
        }
        reply->abort();
    };

    QByteArray body;
    // Reads what has arrived, unless it would take the body past its bound.
    const auto take = [&] {
        if (!failure.isEmpty())
            return;
        // The bound is tested before the bytes are copied; a body of exactly the bound still
        // passes. The peak is noted first, so it also counts bytes that are then refused.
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
            fail(QStringLiteral("no complete reply within %1 ms").arg(timeout),
                 timeoutReason(timeout));
    });
    // An announced length over the bound ends the transfer early; a missing or too small one is
    // left for take to catch.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxModelListBytes)
            fail(tooLargeReason());
    });
    // The handlers hang on loop, which is destroyed before the reply and the locals they capture,
    // so none can run with those gone.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    // With a finished reply the quit signal has already passed, and the deadline's handler does
    // nothing then, so exec would not return.
    if (!reply->isFinished())
        loop.exec();

    if (failure.isEmpty() && reply->error() == QNetworkReply::NoError)
        take(); // what came with the end
    // Tested before the reply's own error: abort sets that to cancelled, which would hide the real
    // reason. The last take may have failed too.
    if (!failure.isEmpty()) {
        Logger::instance().log(errorFormat.arg(failure));
        recordFailure(request, shownFailure);
        return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Logger::instance().log(errorFormat.arg(LLMCore::ReplyLimits::forLog(reply->errorString())));
        // The error text the server sent with its status, within what a message needs.
        if (body.size() < maxModelListBytes)
            body += reply->read(maxModelListBytes - body.size());
        recordFailure(request, failureReason(reply.get(), body));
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
    // A valid JSON array such as [] parses without error, so the object test is needed as well; a
    // parse error is named first when both hold.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = parseError.error != QJsonParseError::NoError
                                   ? parseError.errorString()
                                   : QStringLiteral("not a JSON object");
        Logger::instance().log(errorFormat.arg(QStringLiteral("invalid reply (%1)").arg(reason)));
        // fetch itself succeeded and left no failure behind, so the bad body is recorded here or
        // lastFailure would report none.
        recordFailure(request,
                      parseError.error != QJsonParseError::NoError
                          ? QStringLiteral("the reply is not JSON")
                          : QStringLiteral("the reply is not a JSON object"));
        return std::nullopt;
    }
    return document.object();
}

} // namespace Tesselo::Providers
