#pragma once

#include "llmcore/llmtypes.h"

#include <QJsonObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Tesselo::Providers {

// What the LM Studio, OpenAI Compatible and OpenRouter providers share: one request conversion,
// one table of accepted keys and one stream reader.
class OpenAIStyle
{
public:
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
