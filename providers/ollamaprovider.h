/*
 * Declares a provider that handles the whole exchange by its own rules: shaping and checking a
 * request, preparing the network request and reading the reply. Unlike the OpenAI Compatible
 * provider, it also overrides the three methods that list models.
 */
#pragma once

#include "llmcore/provider.h"

#include <QNetworkRequest>

namespace Tesselo::Providers {

// The native API of an Ollama server: newline-delimited JSON replies, no authentication.
class OllamaProvider : public LLMCore::Provider
{
public:
    const LLMCore::ProviderDescription &description() const override;
    void prepareRequest(QJsonObject &request, LLMCore::RequestType type) override;
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override;
    QStringList validateRequest(const QJsonObject &request, LLMCore::TemplateType type) override;
    QString apiKey() const override;
    void prepareNetworkRequest(QNetworkRequest &networkRequest) const override;

    QNetworkRequest modelListRequest(const QString &baseUrl) const override;
    QStringList modelsFromList(const QJsonObject &reply) const override;
    // The models reach the caller through `done`, not through a return value, so code that needs
    // them belongs in that callback.
    void listModels(const QString &baseUrl,
                    QObject *context,
                    const std::function<void(const Models &)> &done) override;
};

} // namespace Tesselo::Providers
