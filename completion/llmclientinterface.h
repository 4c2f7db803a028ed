#pragma once

#include "completion/suggestionsteps.h"
#include "llmcore/llmtypes.h"
#include "llmcore/requesthandler.h"

#include <languageclient/languageclientinterface.h>

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>

namespace TextEditor {
class TextDocument;
}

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

    // When each request still waiting for its answer arrived, by request id.
    const QMap<QString, qint64> &startTimes() const { return requestStartTimes; }

    // How long a model request may go without a byte from its server before it fails; applies
    // to requests sent afterwards.
    void setInactivityTimeout(int milliseconds)
    {
        requestHandler.setInactivityTimeout(milliseconds);
    }

    // Where requests find their documents; by default the editor's open documents.
    using DocumentLookup = std::function<TextEditor::TextDocument *(const Utils::FilePath &)>;
    void setDocumentLookup(const DocumentLookup &lookup) { m_documentLookup = lookup; }

protected:
    void startImpl() override;
    // Takes one message of the client: the bare JSON bytes of one JSON-RPC object.
    void sendData(const QByteArray &data) override;
    // Answers leave as finished messages; there are no bytes of a server to read.
    void parseCurrentMessage() override;

private:
    LLMCore::RequestHandler requestHandler{this};
    QMap<QString, qint64> requestStartTimes;
    // What the steps from reply to suggestion need of each request sent, by request id.
    QHash<QString, SuggestionContext> m_suggestionContexts;
    DocumentLookup m_documentLookup;
};

} // namespace Tesselo
