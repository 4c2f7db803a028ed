#pragma once

#include "llmcore/llmtypes.h"
#include "llmcore/requesthandler.h"

#include <languageclient/languageclientinterface.h>

#include <QJsonObject>
#include <QMap>
#include <QString>

namespace Tesselo {

// The completion client's language server, in the same process. It answers the protocol's
// lifecycle messages itself and turns each "getCompletionsCycling" request into a model request
// through its RequestHandler; once the model's text is complete it answers with one proposal.
// A request that fails, is cancelled or cannot be sent gets no answer at all: the client drops
// it when the user moves on.
class LLMClientInterface : public LanguageClient::BaseClientInterface
{
public:
    LLMClientInterface();
    ~LLMClientInterface() override;

    Utils::FilePath serverDeviceTemplate() const override;

    void onInitialize(const QJsonObject &request);
    void onShutdown(const QJsonObject &request);
    void onCompletionRequest(const QJsonObject &request);
    LLMCore::ContextData readContext(const QJsonObject &request);
    void onCancelRequest(const QJsonObject &request);
    void
    replyWithCompletion(const QString &completion, const QJsonObject &request, bool isComplete);

    void beginTiming(const QString &requestId);
    void endTiming(const QString &requestId);
    void logDuration(const QString &requestId, const QString &step, qint64 elapsedMs);

    // The handler its model requests go through, for what it reports.
    LLMCore::RequestHandler *handler() { return &requestHandler; }

    // When each request still waiting for its answer arrived, by request id.
    const QMap<QString, qint64> &startTimes() const { return requestStartTimes; }

    // How long a model request may go without a byte from its server before it fails; applies
    // to requests sent afterwards.
    void setInactivityTimeout(int milliseconds)
    {
        requestHandler.setInactivityTimeout(milliseconds);
    }

protected:
    void startImpl() override;
    // Takes one message of the client: the bare JSON bytes of one JSON-RPC object.
    void sendData(const QByteArray &data) override;
    // Answers leave as finished messages; there are no bytes of a server to read.
    void parseCurrentMessage() override;

private:
    LLMCore::RequestHandler requestHandler{this};
    QMap<QString, qint64> requestStartTimes;
};

} // namespace Tesselo
