#pragma once

#include "providers/openaicompatprovider.h"

namespace Tesselo::Providers {

// The OpenRouter service: the OpenAI Compatible provider with its own address, key and
// stream comments.
class OpenRouterProvider : public OpenAICompatProvider
{
public:
    const LLMCore::ProviderDescription &description() const override;
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override;
    QString apiKey() const override;
};

} // namespace Tesselo::Providers
