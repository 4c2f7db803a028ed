#pragma once

#include "llmtypes.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace Tesselo::LLMCore {

class Provider;
class PromptTemplate;

// Everything the request handler needs besides the originating request object.
struct LLMConfig
{
    QUrl url;                                   // base URL followed directly by the endpoint
    Provider *provider = nullptr;               // not owned
    PromptTemplate *promptTemplate = nullptr;   // not owned
    QJsonObject providerRequest;                // the complete request body
    RequestType requestType = RequestType::CodeCompletion;
    bool multiLineCompletion = false;
    QString apiKey;                             // carried, not read: headers come from the provider
};

} // namespace Tesselo::LLMCore
