#pragma once

#include "llmconfig.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QNetworkReply;
QT_END_NAMESPACE

namespace Tesselo::LLMCore {

// The one place where a model request goes onto the network. It posts the body of an LLMConfig,
// lets the config's provider turn each arriving chunk into text, keeps the text received so far
// per reply, shapes code completions (first line only when multi-line completion is off, stop
// words removed) and reports through its signals. Requests are known by the "id" of the request
// object they answer, which is also the handle for cancelling them.
//
// Every request is bounded: it fails when the server sends no byte for the inactivity time-out,
// when a line or the reply's text grows past ReplyLimits, and when a streamed reply ends without
// the model's end marker. The text received so far is handed over first (a completion's marked
// unfinished), then requestFinished reports the failure and the log names its reason.
class RequestHandler : public QObject
{
    Q_OBJECT

public:
    explicit RequestHandler(QObject *parent = nullptr);
    ~RequestHandler() override;

    void sendLLMRequest(const LLMConfig &config, const QJsonObject &request);
    void
    handleLLMResponse(QNetworkReply *reply, const QJsonObject &request, const LLMConfig &config);
    bool processSingleLineCompletion(QNetworkReply *reply,
                                     const QJsonObject &request,
                                     const QString &accumulatedResponse,
                                     const LLMConfig &config);
    bool cancelRequest(const QString &id);

    // How long a request may go without a byte from the server before it fails (the default is
    // ReplyLimits::inactivityTimeoutMs); applies to requests sent afterwards.
    void setInactivityTimeout(int milliseconds);
    int inactivityTimeout() const { return m_inactivityTimeoutMs; }

    static QString removeStopWords(const QStringView &completion, const QStringList &stopWords);
    // Strips Markdown code fences in place; not applied to requests by the handler itself.
    static void removeCodeBlockWrappers(QString &text);

signals:
    void completionReceived(const QString &completion, const QJsonObject &request, bool isComplete);
    void requestFinished(const QString &requestId, bool success, const QString &errorString);
    void requestCancelled(const QString &requestId);
    // The server's first answer to a request (its reply headers) has arrived: for timing it.
    void replyStarted(const QString &requestId);

private:
    struct ReplyState;

    void settle(QNetworkReply *reply);
    void handleFinished(QNetworkReply *reply, const std::shared_ptr<ReplyState> &state);
    // Ends the request as a failure for `reason`, handing over the text received first.
    void
    fail(QNetworkReply *reply, const std::shared_ptr<ReplyState> &state, const QString &reason);
    void deliverUnfinishedText(QNetworkReply *reply, const ReplyState &state);

    QNetworkAccessManager *m_manager = nullptr;
    int m_inactivityTimeoutMs;
    QMap<QString, QNetworkReply *> activeRequests;
    QMap<QNetworkReply *, QString> accumulatedResponses;
    // What each open reply answers, and whether it is settled (its text delivered complete, or
    // the request cancelled); shared with the reply's connections.
    QMap<QNetworkReply *, std::shared_ptr<ReplyState>> m_states;
};

} // namespace Tesselo::LLMCore
