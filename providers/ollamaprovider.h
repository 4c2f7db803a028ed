/*
 * Maps the plug-in's requests and replies onto Ollama's native API. A reply is read by the path
 * its request went to: one ending in the completion endpoint as completion chunks, another as chat
 * chunks.
 */
#pragma once

#include "llmcore/provider.h"

namespace Tesselo::Providers {

// The native API of an Ollama server: newline-delimited JSON replies, no authentication.
class OllamaProvider : public LLMCore::Provider
{
public:
    QString name() const override;
    QString url() const override;
    QString completionEndpoint() const override;
    QString chatEndpoint() const override;
    bool supportsModelListing() const override;
    void prepareRequest(QJsonObject &request, LLMCore::RequestType type) override;
    // Appends to the text already in `accumulatedResponse`. True means a chunk marked done was
    // read during this call; a null reply gives false.
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override;
    QStringList getInstalledModels(const QString &baseUrl) override;
    QStringList validateRequest(const QJsonObject &request, LLMCore::TemplateType type) override;
    QString apiKey() const override;
    void prepareNetworkRequest(QNetworkRequest &networkRequest) const override;
};

} // namespace Tesselo::Providers
