/*
 * Fetches a model list with one GET, bounded in time and size, and turns the outcome into a body,
 * a JSON object, model names or a one-line reason. Both list() and fetch() start a ListingJob,
 * whose reply signals lead to take() and finished(), and finishWith() hands over the result.
 * list() returns while the job runs; fetch() waits for it in a nested event loop. The timeout and
 * the peak counter are plain statics that jobs share without a lock.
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
#include <optional>
#include <utility>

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
    // Reset when a job is made, so it describes the latest one; jobs that overlap share it.
    static qsizetype peak = 0;
    return peak;
}

QString tooLargeReason()
{
    return QStringLiteral("model list larger than %1 bytes").arg(maxModelListBytes);
}

// A server's message is shown on one line of a dialog or a terminal.
constexpr qsizetype maxShownMessageChars = 200;

using Body = Utils::expected_str<QByteArray>;

// One listing GET on its way: the first bound crossed ends it (aborting finishes the reply), and
// its end is told once, after which the job deletes itself. It is a child of the receiver's
// context: a context that goes first takes the request with it, untold.
class ListingJob : public QObject
{
public:
    ListingJob(const QNetworkRequest &request,
               const QString &errorFormat,
               QObject *context,
               std::function<void(const Body &)> done)
        : QObject(context)
        , m_request(request)
        , m_errorFormat(errorFormat)
        , m_done(std::move(done))
    {
        peakBytesHeld() = 0;
    }

    ~ListingJob() override
    {
        if (m_reply) {
            // abort() emits finished at once, and disconnecting first keeps that signal from
            // reaching an object half destroyed. On a reply that has already ended abort() does
            // nothing.
            m_reply->disconnect(this);
            m_reply->abort();
        }
    }

    void start()
    {
        m_reply = m_manager.get(m_request);
        if (!m_reply) {
            Logger::instance().log(
                m_errorFormat.arg(QStringLiteral("Failed to create network reply")));
            finishWith(Utils::make_unexpected(QStringLiteral("the request could not be made")));
            return;
        }
        // Must come before data arrives: otherwise the reply would go on buffering whatever take()
        // has not read yet, and the size bound would not bound memory.
        m_reply->setReadBufferSize(readAheadBytes);
        // Read once, so a later setTimeoutMs does not change a request under way. The timer is not
        // restarted when data comes, so it limits the whole transfer, not a pause in it.
        const int timeout = ModelListRequest::timeoutMs();
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this, timeout] {
            if (!m_reply->isFinished())
                fail(QStringLiteral("no complete reply within %1 ms").arg(timeout),
                     ModelListRequest::timeoutReason(timeout));
        });
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            // Refuses an announced oversize before the body is read. A reply without the header,
            // such as a chunked one, is caught by take() instead.
            if (length.isValid() && length.toLongLong() > maxModelListBytes)
                fail(tooLargeReason());
        });
        connect(m_reply, &QNetworkReply::readyRead, this, &ListingJob::take);
        connect(m_reply, &QNetworkReply::finished, this, &ListingJob::finished);
        m_deadline.start(timeout);
    }

private:
    void fail(const QString &reason, const QString &shown = {})
    {
        // The first reason wins, and it must be stored before abort(): that call emits finished at
        // once, and finished() tells the job's own stop from a network error by m_failure.
        if (m_failure.isEmpty()) {
            m_failure = reason;
            m_shownFailure = shown.isEmpty() ? reason : shown;
        }
        m_reply->abort();
    }

    // Reads what has arrived, unless it would take the body past its bound.
    void take()
    {
        if (!m_failure.isEmpty())
            return;
        const qint64 waiting = m_reply->bytesAvailable();
        peakBytesHeld() = std::max(peakBytesHeld(), qsizetype(m_body.size() + waiting));
        // Checked before reading, so this method never takes m_body past the bound; a body of
        // exactly that size is accepted.
        if (m_body.size() + waiting > maxModelListBytes) {
            fail(tooLargeReason());
            return;
        }
        m_body += m_reply->readAll();
    }

    void finished()
    {
        m_deadline.stop();
        if (m_failure.isEmpty() && m_reply->error() == QNetworkReply::NoError)
            take(); // what came with the end
        // Comes after take(), which may itself have failed just now, and before the reply's own
        // error, which after abort() would only say that the operation was cancelled.
        if (!m_failure.isEmpty()) {
            Logger::instance().log(m_errorFormat.arg(m_failure));
            finishWith(Utils::make_unexpected(m_shownFailure));
            return;
        }
        if (m_reply->error() != QNetworkReply::NoError) {
            Logger::instance().log(
                m_errorFormat.arg(LLMCore::ReplyLimits::forLog(m_reply->errorString())));
            // The error text the server sent with its status, within what a message needs.
            if (m_body.size() < maxModelListBytes)
                m_body += m_reply->read(maxModelListBytes - m_body.size());
            finishWith(Utils::make_unexpected(ModelListRequest::failureReason(m_reply, m_body)));
            return;
        }
        finishWith(m_body);
    }

    void finishWith(const Body &body)
    {
        // Deletion is deferred because this usually runs inside a signal of the reply, which
        // belongs to the job through m_manager.
        deleteLater();
        // Emptying m_done before the call makes a second delivery impossible, and the local copy
        // keeps the function alive while it runs.
        if (const auto done = std::exchange(m_done, nullptr))
            done(body);
    }

    QNetworkRequest m_request;
    QString m_errorFormat;
    std::function<void(const Body &)> m_done;
    QNetworkAccessManager m_manager{this};
    QNetworkReply *m_reply = nullptr;
    QTimer m_deadline{this};
    QByteArray m_body;
    QString m_failure;
    QString m_shownFailure; // the same for people, when it says it otherwise
};

void startListing(const QNetworkRequest &request,
                  const QString &errorFormat,
                  QObject *context,
                  std::function<void(const Body &)> done)
{
    auto *job = new ListingJob(request, errorFormat, context, std::move(done));
    job->start();
}

// The body read as the JSON object a listing answers with.
Utils::expected_str<QJsonObject> objectOf(const Body &body, const QString &errorFormat)
{
    // The job has already logged this failure, so it is passed on without another log line.
    if (!body)
        return Utils::make_unexpected(body.error());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*body, &parseError);
    // A body such as [] is valid JSON but not an object, hence the separate test. Below, the log
    // gets the parser's detail and the caller a plain sentence.
    if (parseError.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    const bool notJson = parseError.error != QJsonParseError::NoError;
    Logger::instance().log(errorFormat.arg(
        QStringLiteral("invalid reply (%1)")
            .arg(notJson ? parseError.errorString() : QStringLiteral("not a JSON object"))));
    return Utils::make_unexpected(notJson ? QStringLiteral("the reply is not JSON")
                                          : QStringLiteral("the reply is not a JSON object"));
}

} // namespace

QString ModelListRequest::shownUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo);
}

QString ModelListRequest::timeoutReason(int ms)
{
    // 10000 gives 10 s; 1500 stays 1500 ms, because whole division would show 1 s.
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
        // Reads {"error":"x"} or {"error":{"message":"x"}} and, failing those, {"message":"x"}.
        const QJsonValue error = object.value(QLatin1String("error"));
        if (error.isString())
            message = error.toString();
        else if (error.isObject())
            message = error.toObject().value(QLatin1String("message")).toString();
        if (message.isEmpty())
            message = object.value(QLatin1String("message")).toString();
    }
    // An object without a message gives nothing, so JSON source is not shown; raw text serves only
    // other bodies, such as plain text. 800 bytes are enough for 200 characters, as UTF-8 needs at
    // most four bytes for one.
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
    if (message.size() > maxShownMessageChars)
        message = message.left(maxShownMessageChars - 3) + QStringLiteral("...");
    return message;
}

QString ModelListRequest::failureReason(QNetworkReply *reply, const QByteArray &body)
{
    if (!reply || reply->error() == QNetworkReply::NoError)
        return {};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status means that the server answered, which says more than Qt's error code. Status 404,
    // phrase Not Found and body {"error":"no such path"} give HTTP 404 Not Found: no such path.
    if (status.isValid()) {
        QString reason = QStringLiteral("HTTP %1").arg(status.toInt());
        const QString phrase
            = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().simplified();
        // HTTP/2 replies carry no reason phrase, so the number may stand alone.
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
    // A stop by the job's own bounds is not reported here, since finished() gives that reason
    // itself.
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

void ModelListRequest::list(const QNetworkRequest &request,
                            const QString &errorFormat,
                            const ModelsFromReply &models,
                            QObject *context,
                            const std::function<void(const Models &)> &done)
{
    // Captured by value, because the callback normally runs after this call has returned, when the
    // arguments may be gone. An empty list from models counts as success.
    startListing(request, errorFormat, context, [errorFormat, models, done](const Body &body) {
        const Utils::expected_str<QJsonObject> object = objectOf(body, errorFormat);
        if (!object)
            done(Utils::make_unexpected(object.error()));
        else
            done(models(*object));
    });
}

void ModelListRequest::list(const LLMCore::Provider &provider,
                            const QString &baseUrl,
                            const QString &errorFormat,
                            QObject *context,
                            const std::function<void(const Models &)> &done)
{
    // The registry owns the provider for as long as the process runs.
    list(
        provider.modelListRequest(baseUrl),
        errorFormat,
        [&provider](const QJsonObject &reply) { return provider.modelsFromList(reply); },
        context,
        done);
}

Utils::expected_str<QByteArray> ModelListRequest::fetch(const QNetworkRequest &request,
                                                        const QString &errorFormat)
{
    // The nested loop goes on handling other events, so code of the caller may run again before
    // this returns.
    QEventLoop loop;
    QObject receiver;
    std::optional<Body> result;
    startListing(request, errorFormat, &receiver, [&](const Body &body) {
        result = body;
        loop.quit();
    });
    // If the request could not be made, the callback has already run inside startListing. quit()
    // on a loop not yet running has no effect, so exec() would then wait for an end already told.
    if (!result)
        loop.exec();
    return *result;
}

Utils::expected_str<QJsonObject> ModelListRequest::fetchObject(const QNetworkRequest &request,
                                                               const QString &errorFormat)
{
    // A failure from fetch passes through objectOf unchanged, so the errors of both steps reach
    // the caller in the same form.
    return objectOf(fetch(request, errorFormat), errorFormat);
}

} // namespace Tesselo::Providers
