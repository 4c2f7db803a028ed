#include "requesthandler.h"

#include "prompttemplate.h"
#include "provider.h"

#include "llmcore/logger.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace Tesselo::LLMCore {

struct RequestHandler::ReplyState
{
    QString id;
    QJsonObject request;
    LLMConfig config;
    bool settled = false;
};

namespace {

QStringList stopWordsOf(const LLMConfig &config)
{
    return config.promptTemplate ? config.promptTemplate->stopWords() : QStringList();
}

} // namespace

RequestHandler::RequestHandler(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{}

// The network manager, a child, deletes the replies still open. QObject drops the replies'
// connections to this handler before it deletes its children, so none of them reports back.
RequestHandler::~RequestHandler() = default;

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

    auto state = std::make_shared<ReplyState>();
    state->id = request.value(QLatin1String("id")).toString();
    state->request = request;
    state->config = config;
    activeRequests.insert(state->id, reply);
    m_states.insert(reply, state);

    connect(reply, &QNetworkReply::readyRead, this, [this, reply, state] {
        if (!state->settled)
            handleLLMResponse(reply, state->request, state->config);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, state] {
        handleFinished(reply, state);
    });
}

void RequestHandler::handleFinished(QNetworkReply *reply, const std::shared_ptr<ReplyState> &state)
{
    // A last line without a line break, or a whole body that was not streamed, may still sit
    // unread in the reply; the provider reads it now that the reply reports itself finished.
    if (!state->settled && reply->bytesAvailable() > 0)
        handleLLMResponse(reply, state->request, state->config);

    reply->deleteLater();
    if (activeRequests.value(state->id) == reply)
        activeRequests.remove(state->id);
    accumulatedResponses.remove(reply);
    m_states.remove(reply);

    if (reply->error() != QNetworkReply::NoError) {
        const QString errorString = reply->errorString();
        Logger::instance().log(QStringLiteral("Error in Tesselo request: %1").arg(errorString),
                               true);
        emit requestFinished(state->id, false, errorString);
    } else {
        Logger::instance().log(QStringLiteral("Request finished successfully"), true);
        emit requestFinished(state->id, true, QString());
    }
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
    const bool isComplete = config.provider->handleResponse(reply, stored);
    // A copy: receivers may cancel the request, which drops the stored text.
    const QString accumulated = stored;

    switch (config.requestType) {
    case RequestType::Chat:
        if (isComplete)
            settle(reply);
        emit completionReceived(accumulated, request, isComplete);
        return;
    case RequestType::CodeCompletion:
        if (!config.multiLineCompletion
            && processSingleLineCompletion(reply, request, accumulated, config)) {
            return;
        }
        if (!isComplete)
            return;
        settle(reply);
        emit completionReceived(removeStopWords(accumulated, stopWordsOf(config)), request, true);
        return;
    }
    if (isComplete)
        accumulatedResponses.remove(reply);
}

bool RequestHandler::processSingleLineCompletion(QNetworkReply *reply,
                                                 const QJsonObject &request,
                                                 const QString &accumulatedResponse,
                                                 const LLMConfig &config)
{
    const qsizetype lineEnd = accumulatedResponse.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0)
        return false;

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

    const auto replaceMatch = [&text](const QRegularExpressionMatch &match) {
        text.replace(match.captured(0), match.captured(1).trimmed(), Qt::CaseSensitive);
    };

    // Matches are collected over the text as it was, then each is replaced in turn.
    QList<QRegularExpressionMatch> blocks;
    for (auto it = fencedBlock.globalMatch(text); it.hasNext();)
        blocks.append(it.next());
    for (const QRegularExpressionMatch &match : blocks)
        replaceMatch(match);

    if (const QRegularExpressionMatch match = openFence.match(text); match.hasMatch())
        replaceMatch(match);
    if (const QRegularExpressionMatch match = closeFence.match(text); match.hasMatch())
        replaceMatch(match);
}

} // namespace Tesselo::LLMCore
