#pragma once

#include "llmcore/provider.h"

#include <QNetworkRequest>

namespace Tesselo::Providers {

// A local LM Studio server through its OpenAI-style chat-completions API; no key.
class LMStudioProvider : public LLMCore::Provider
{
public:
    QString name() const override;
    QString url() const override;
    QString completionEndpoint() const override;
    QString chatEndpoint() const override;
    bool supportsModelListing() const override;
    void prepareRequest(QJsonObject &request, LLMCore::RequestType type) override;
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override;
    QStringList getInstalledModels(const QString &baseUrl) override;
    QStringList validateRequest(const QJsonObject &request, LLMCore::TemplateType type) override;
    QString apiKey() const override;
    void prepareNetworkRequest(QNetworkRequest &networkRequest) const override;

    // The GET that lists the models of the server at baseUrl, and the model names its reply
    // holds: getInstalledModels waits for it, the setup check sends it without waiting.
    static QNetworkRequest modelListRequest(const QString &baseUrl);
    static QStringList modelsFromList(const QJsonObject &reply);
};

} // namespace Tesselo::Providers
