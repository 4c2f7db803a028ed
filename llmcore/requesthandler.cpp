#include "requesthandler.h"

#include "prompttemplate.h"
#include "provider.h"

#include "replylimits.h"
#include "replyreading.h"

#include "llmcore/logger.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace Tesselo::LLMCore {

struct RequestHandler::ReplyState
{
    QString id;
    QJsonObject request;
    LLMConfig config;
    bool settled = false;
    // Why the request failed, when the handler ended it (a bound passed, a reply that stopped
    // before the model finished) rather than the network.
    QString failure;
    // Restarted by every sign of life from the server; child of the reply.
    QTimer *idleTimer = nullptr;
    // Where a single-line completion's search for its line feed goes on: the text before it
    // holds none.
    qsizetype lineScanFrom = 0;
    // Whether replyStarted has been emitted.
    bool started = false;
};

namespace {

QStringList stopWordsOf(const LLMConfig &config)
{
    return config.promptTemplate ? config.promptTemplate->stopWords() : QStringList();
}

QString describeDuration(int milliseconds)
{
    if (milliseconds % 1000 == 0)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 ms").arg(milliseconds);
}

// The bound the reply passed, as the log names it; empty while it is within all of them.
QString passedBound(QNetworkReply *reply, const QString &text)
{
    if (const ReplyReading *reading = ReplyReading::find(reply);
        reading && reading->boundPassed != ReplyReading::Bound::None) {
        return ReplyReading::describe(reading->boundPassed);
    }
    if (text.size() > ReplyLimits::maxReplyTextChars)
        return ReplyReading::describe(ReplyReading::Bound::Text);
    return {};
}

void discardUnread(QNetworkReply *reply)
{
    while (reply->bytesAvailable() > 0) {
        if (reply->skip(reply->bytesAvailable()) <= 0)
            break;
    }
}

} // namespace

RequestHandler::RequestHandler(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_inactivityTimeoutMs(ReplyLimits::inactivityTimeoutMs)
{}

// The network manager, a child, deletes the replies still open. QObject drops the replies'
// connections to this handler before it deletes its children, so none of them reports back.
RequestHandler::~RequestHandler() = default;

void RequestHandler::setInactivityTimeout(int milliseconds)
{
    m_inactivityTimeoutMs = qMax(1, milliseconds);
}

void RequestHandler::sendLLMRequest(const LLMConfig &config, const QJsonObject &request)
{
    const QByteArray body = QJsonDocument(config.providerRequest).toJson(QJsonDocument::Indented);
    Logger::instance().log(QStringLiteral("Sending request to llm: \nurl: %1\nRequest body:\n%2")
                               .arg(config.url.toString(), QString::fromUtf8(body)),
                           true);

    if (!config.provider) {
        Logger::instance().log(
            QStringLiteral("Error: No provider for request to %1").arg(config.url.toString()),
            true);
        return;
    }

    QNetworkRequest networkRequest(config.url);
    config.provider->prepareNetworkRequest(networkRequest);
    // The provider's headers may carry an API key: never let a redirect take them elsewhere.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply *reply = m_manager->post(networkRequest, body);
    if (!reply) {
        Logger::instance().log(QStringLiteral("Error: Failed to create network reply"), true);
        return;
    }
    ReplyReading::attach(reply, ReplyReading::kindOf(config.providerRequest));

    auto state = std::make_shared<ReplyState>();
    state->id = request.value(QLatin1String("id")).toString();
    state->request = request;
    state->config = config;
    activeRequests.insert(state->id, reply);
    m_states.insert(reply, state);

    QTimer *idleTimer = new QTimer(reply);
    idleTimer->setSingleShot(true);
    // A coarse timer may fire a few seconds early, and the log says how long the server was
    // silent.
    idleTimer->setTimerType(Qt::PreciseTimer);
    idleTimer->setInterval(m_inactivityTimeoutMs);
    state->idleTimer = idleTimer;
    connect(idleTimer, &QTimer::timeout, this, [this, reply, state] {
        const QString reason = QStringLiteral("no data from the server for %1")
                                   .arg(describeDuration(state->idleTimer->interval()));
        if (!state->settled) {
            fail(reply, state, reason);
            return;
        }
        // Delivered, yet the server keeps the reply open without a word.
        state->failure = reason;
        reply->abort();
    });
    const auto restartIdleTimer = [idleTimer] {
        idleTimer->start();
    };
    // Headers come before any body byte, an error status's among them.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, state] {
        if (!std::exchange(state->started, true))
            emit replyStarted(state->id);
    });
    connect(reply, &QNetworkReply::metaDataChanged, idleTimer, restartIdleTimer);
    connect(reply, &QNetworkReply::uploadProgress, idleTimer, restartIdleTimer);
    idleTimer->start();

    connect(reply, &QNetworkReply::readyRead, this, [this, reply, state] {
        state->idleTimer->start();
        if (state->settled) {
            discardUnread(reply);
            return;
        }
        handleLLMResponse(reply, state->request, state->config);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, state] {
        handleFinished(reply, state);
    });
}

void RequestHandler::handleFinished(QNetworkReply *reply, const std::shared_ptr<ReplyState> &state)
{
    state->idleTimer->stop();
    const ReplyReading *reading = ReplyReading::find(reply);
    // A last line without a line break, or a body that is one document, may still wait; the
    // provider reads it now that the reply reports itself finished.
    if (!state->settled
        && (reply->bytesAvailable() > 0 || (reading && !reading->pending.isEmpty()))) {
        handleLLMResponse(reply, state->request, state->config);
    }

    // A reply that ends without the model's end marker did not deliver what was asked, even
    // when the connection closed cleanly: a stream cut short, or one that carried the server's
    // error instead of the rest of the text.
    QString failure = state->failure;
    if (failure.isEmpty() && !state->settled && reply->error() == QNetworkReply::NoError
        && reading) {
        if (!reading->serverError.isEmpty())
            failure = reading->serverError;
        else if (reading->kind == ReplyReading::Kind::Stream)
            failure = QStringLiteral("reply ended before the model finished");
        if (!failure.isEmpty())
            deliverUnfinishedText(reply, *state);
    }

    reply->deleteLater();
    if (activeRequests.value(state->id) == reply)
        activeRequests.remove(state->id);
    accumulatedResponses.remove(reply);
    m_states.remove(reply);

    if (!failure.isEmpty()) {
        const QString shown = ReplyLimits::forLog(failure);
        Logger::instance().log(QStringLiteral("Error in Tesselo request: %1").arg(shown), true);
        emit requestFinished(state->id, false, shown);
    } else if (reply->error() != QNetworkReply::NoError) {
        // Qt's text can hold the server's reason phrase; what the server said in its error
        // document (a wrong key, an unknown model) is what the user needs to read.
        QString errorString = reply->errorString();
        if (reading && !reading->serverError.isEmpty()
            && reply->error() != QNetworkReply::OperationCanceledError) {
            errorString = QStringLiteral("%1: %2").arg(errorString, reading->serverError);
        }
        errorString = ReplyLimits::forLog(errorString);
        Logger::instance().log(QStringLiteral("Error in Tesselo request: %1").arg(errorString),
                               true);
        emit requestFinished(state->id, false, errorString);
    } else {
        Logger::instance().log(QStringLiteral("Request finished successfully"), true);
        emit requestFinished(state->id, true, QString());
    }
}

void RequestHandler::fail(QNetworkReply *reply,
                          const std::shared_ptr<ReplyState> &state,
                          const QString &reason)
{
    if (state->settled)
        return;
    state->failure = reason;
    deliverUnfinishedText(reply, *state);
    settle(reply);
    // Qt finishes an aborted reply at once, and the finish handling reports the failure. A
    // reply read for the last time from its finish handling is over already.
    if (!reply->isFinished())
        reply->abort();
}

// A chat has had its text with every read; a completion gets what arrived, marked unfinished.
void RequestHandler::deliverUnfinishedText(QNetworkReply *reply, const ReplyState &state)
{
    if (state.settled || state.config.requestType != RequestType::CodeCompletion)
        return;
    const QString text = accumulatedResponses.value(reply);
    if (!text.isEmpty())
        emit completionReceived(
            removeStopWords(text, stopWordsOf(state.config)), state.request, false);
}

void RequestHandler::settle(QNetworkReply *reply)
{
    accumulatedResponses.remove(reply);
    if (const auto state = m_states.value(reply))
        state->settled = true;
}

void RequestHandler::handleLLMResponse(QNetworkReply *reply,
                                       const QJsonObject &request,
                                       const LLMConfig &config)
{
    if (!reply || !config.provider)
        return;

    QString &stored = accumulatedResponses[reply];
    const qsizetype before = stored.size();
    const bool providerDone = config.provider->handleResponse(reply, stored);
    // A copy: receivers may cancel the request, which drops the stored text.
    const QString accumulated = stored;
    const QString bound = passedBound(reply, accumulated);
    const bool isComplete = providerDone && bound.isEmpty();

    switch (config.requestType) {
    case RequestType::Chat:
        if (isComplete)
            settle(reply);
        // Reads that add no text (pings, comments, usage chunks) tell the receiver nothing.
        if (isComplete || accumulated.size() != before)
            emit completionReceived(accumulated, request, isComplete);
        break;
    case RequestType::CodeCompletion:
        if (!config.multiLineCompletion
            && processSingleLineCompletion(reply, request, accumulated, config)) {
            return;
        }
        if (isComplete) {
            settle(reply);
            emit completionReceived(
                removeStopWords(accumulated, stopWordsOf(config)), request, true);
            return;
        }
        break;
    }

    if (const auto state = m_states.value(reply); state && !bound.isEmpty())
        fail(reply, state, bound);
}

bool RequestHandler::processSingleLineCompletion(QNetworkReply *reply,
                                                 const QJsonObject &request,
                                                 const QString &accumulatedResponse,
                                                 const LLMConfig &config)
{
    const auto state = m_states.value(reply);
    const qsizetype from = state ? qMin(state->lineScanFrom, accumulatedResponse.size()) : 0;
    const qsizetype lineEnd = accumulatedResponse.indexOf(QLatin1Char('\n'), from);
    if (lineEnd < 0) {
        if (state)
            state->lineScanFrom = accumulatedResponse.size();
        return false;
    }

    const QString line
        = removeStopWords(accumulatedResponse.left(lineEnd).trimmed(), stopWordsOf(config));
    settle(reply);
    emit completionReceived(line, request, true);
    // The rest of the model's output is not wanted. A reply read for the last time from its
    // finish handling is over already and ends as it is.
    if (!reply->isFinished())
        reply->abort();
    return true;
}

bool RequestHandler::cancelRequest(const QString &id)
{
    QNetworkReply *reply = activeRequests.value(id, nullptr);
    if (!reply)
        return false;

    settle(reply);
    // Qt finishes an aborted reply at once, so the finish handling reports it before this
    // returns.
    reply->abort();
    if (activeRequests.value(id) == reply)
        activeRequests.remove(id);
    accumulatedResponses.remove(reply);
    emit requestCancelled(id);
    return true;
}

QString RequestHandler::removeStopWords(const QStringView &completion, const QStringList &stopWords)
{
    QString result = completion.toString();
    for (const QString &stopWord : stopWords) {
        if (!stopWord.isEmpty())
            result.remove(stopWord, Qt::CaseSensitive);
    }
    return result;
}

void RequestHandler::removeCodeBlockWrappers(QString &text)
{
    // The language tag is matched lazily: a greedy tag would run on over following lines of
    // plain words and swallow the block's content with it.
    static const QRegularExpression fencedBlock(QStringLiteral("```[\\w\\s]*?\\n([\\s\\S]*?)```"),
                                                QRegularExpression::MultilineOption);
    static const QRegularExpression openFence(QStringLiteral("```[\\w\\s]*?\\n([\\s\\S]*?)$"),
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression closeFence(QStringLiteral("^([\\s\\S]*?)```"),
                                               QRegularExpression::MultilineOption);

    // Each step builds its result in one pass, each match giving way to its trimmed content;
    // only the text a match covers changes. (Replacing a match's text wherever it occurs costs
    // a pass over the whole text per match.)
    const auto unwrap = [&text](const QRegularExpression &pattern, bool everyMatch) {
        // Every pattern starts or ends at a fence: without one the text stays as it is, and no
        // regular expression has to try every line start in vain.
        if (!text.contains(QLatin1String("```")))
            return;
        QString result;
        qsizetype copiedUpTo = 0;
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            result += QStringView(text).sliced(copiedUpTo, match.capturedStart(0) - copiedUpTo);
            result += match.capturedView(1).trimmed();
            copiedUpTo = match.capturedEnd(0);
            if (!everyMatch)
                break;
        }
        if (copiedUpTo == 0) // no match: a match always holds a fence
            return;
        result += QStringView(text).sliced(copiedUpTo);
        text = std::move(result);
    };

    unwrap(fencedBlock, true);
    unwrap(openFence, false);
    unwrap(closeFence, false);
}

} // namespace Tesselo::LLMCore
