#pragma once

#include "llmcore/llmtypes.h"
#include "llmcore/provider.h"

#include <QJsonObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QNetworkReply;
class QNetworkRequest;
QT_END_NAMESPACE

namespace Tesselo::Providers {

// What the LM Studio, OpenAI Compatible and OpenRouter providers share: one request conversion,
// one table of accepted keys and one stream reader.
class OpenAIStyle
{
public:
    // What they share: a server on this machine at LM Studio's port, every request to the
    // chat-completions endpoint in OpenAI's shape, no key, no model listing.
    static LLMCore::ProviderDescription description();
    // The content type, and a bearer "Authorization" when there is a key.
    static void prepareNetworkRequest(QNetworkRequest &networkRequest, const QString &apiKey);

    static void prepareRequest(QJsonObject &request, LLMCore::RequestType type);
    static QJsonObject validationTable();

    struct StreamOptions
    {
        QString errorPrefix;
        bool skipProcessingComments = false; // lines holding "OPENROUTER PROCESSING"
    };
    static bool handleResponse(QNetworkReply *reply,
                               QString &accumulatedResponse,
                               const StreamOptions &options);
};

} // namespace Tesselo::Providers
