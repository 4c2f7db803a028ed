#pragma once

#include "completion/suggestionsteps.h"
#include "llmcore/llmtypes.h"
#include "llmcore/requestbuilder.h"
#include "llmcore/requesthandler.h"

#include <languageclient/languageclientinterface.h>

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

namespace Tesselo {

class FileText;

// The completion client's language server, in the same process, on the GUI thread. It answers
// the protocol's lifecycle messages itself and turns each "getCompletionsCycling" request into a
// model request through its RequestHandler; once the model's text is complete it answers with
// one proposal. A request that fails, is cancelled or cannot be sent gets no answer at all: the
// client drops it when the user moves on.
//
// It lives on the GUI thread because what a request needs is there: the document the request
// names, the settings, the providers (which read settings and the credential store as they
// shape a request and its reply). Its network requests run there too, beside the chat's, all
// through one RequestHandler. The host's client talks to it through an LLMClientInterface on a
// thread of the host's own.
class CompletionServer : public QObject
{
    Q_OBJECT

public:
    explicit CompletionServer(QObject *parent = nullptr);
    ~CompletionServer() override;

    // Takes one message of the client, a JSON-RPC object; answers leave through answered().
    void handleMessage(const QJsonObject &message);

    void onInitialize(const QJsonObject &request);
    void onShutdown(const QJsonObject &request);
    void onCompletionRequest(const QJsonObject &request);
    LLMCore::ContextData readContext(const QJsonObject &request,
                                     const LLMCore::CompletionContextSettings &settings);
    void onCancelRequest(const QJsonObject &request);
    void
    replyWithCompletion(const QString &completion, const QJsonObject &request, bool isComplete);

    void beginTiming(const QString &requestId);
    void endTiming(const QString &requestId);
    void logDuration(const QString &requestId, const QString &step, qint64 elapsedMs);

    // When each request still waiting for its answer arrived, by request id.
    const QMap<QString, qint64> &startTimes() const { return requestStartTimes; }

    // How long a model request may go without a byte from its server before it fails; applies
    // to requests sent afterwards.
    void setInactivityTimeout(int milliseconds)
    {
        requestHandler.setInactivityTimeout(milliseconds);
    }

    // The handler the model requests go through, for tools that watch them.
    LLMCore::RequestHandler &modelRequests() { return requestHandler; }

    // Where requests find the text of their files in place of the editors' open documents (a
    // tool's files that no editor has open); null for a file it does not have.
    using FileLookup = std::function<const FileText *(const Utils::FilePath &)>;
    void setFileLookup(const FileLookup &lookup) { m_fileLookup = lookup; }

signals:
    void answered(const QJsonObject &message);

private:
    QMap<QString, qint64> requestStartTimes;
    // What the steps from reply to suggestion need of each request sent, by request id.
    QHash<QString, SuggestionContext> m_suggestionContexts;
    FileLookup m_fileLookup;
    LLMCore::RequestHandler requestHandler{this};
};

// The completion server as the host's language client sees it: a BaseClientInterface. The host
// runs it on a thread of its own (startImpl and sendData run there), so it only carries
// messages: each JSON object the client sends goes to the server on the server's thread, and
// each answer of the server leaves through messageReceived from this interface's thread. The
// two meet only through signals, so either may go first: a message for a server that is gone,
// or an answer for an interface that is gone, is dropped.
class LLMClientInterface : public LanguageClient::BaseClientInterface
{
    Q_OBJECT

public:
    explicit LLMClientInterface(CompletionServer *server);

    Utils::FilePath serverDeviceTemplate() const override;

signals:
    void messageArrived(const QJsonObject &message);

protected:
    void startImpl() override;
    // Takes one message of the client: the bare JSON bytes of one JSON-RPC object. Bytes that
    // are not an object are dropped here.
    void sendData(const QByteArray &data) override;
    // Answers leave as finished messages; there are no bytes of a server to read.
    void parseCurrentMessage() override;
};

} // namespace Tesselo
