/*
 * Fits Claude into the provider interface; the class adds no fields of its own to carry state
 * between calls.
 */
#pragma once

#include "llmcore/provider.h"

namespace Tesselo::Providers {

// The Anthropic Messages API: typed server-sent events, "x-api-key" authentication.
class ClaudeProvider : public LLMCore::Provider
{
public:
    QString name() const override;
    QString url() const override;
    QString completionEndpoint() const override;
    QString chatEndpoint() const override;
    bool supportsModelListing() const override;
    void prepareRequest(QJsonObject &request, LLMCore::RequestType type) override;
    // Appends the text that has arrived to accumulatedResponse; true once the end was seen.
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override;
    // Waits for the server's answer; the list is empty on failure too.
    QStringList getInstalledModels(const QString &baseUrl) override;
    QStringList validateRequest(const QJsonObject &request, LLMCore::TemplateType type) override;
    QString apiKey() const override;
    void prepareNetworkRequest(QNetworkRequest &networkRequest) const override;
};

} // namespace Tesselo::Providers
