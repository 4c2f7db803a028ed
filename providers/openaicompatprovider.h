#pragma once

#include "llmcore/provider.h"

namespace Tesselo::Providers {

// Any server with an OpenAI-style chat-completions API, optionally with a bearer key.
class OpenAICompatProvider : public LLMCore::Provider
{
public:
    const LLMCore::ProviderDescription &description() const override;
    void prepareRequest(QJsonObject &request, LLMCore::RequestType type) override;
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override;
    QStringList validateRequest(const QJsonObject &request, LLMCore::TemplateType type) override;
    QString apiKey() const override;
    void prepareNetworkRequest(QNetworkRequest &networkRequest) const override;
};

} // namespace Tesselo::Providers
