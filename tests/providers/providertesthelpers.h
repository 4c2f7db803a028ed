/*
 * Builds real providers by display name for the tests and lets a test watch how a reply reaches
 * one of them. RecordingProvider wraps such a provider, forwards every call and adds only a record
 * of read sizes.
 */
#pragma once

#include "llmcore/provider.h"
#include "providers/claudeprovider.h"
#include "providers/lmstudioprovider.h"
#include "providers/ollamaprovider.h"
#include "providers/openaicompatprovider.h"
#include "providers/openrouterprovider.h"
#include "support/logcapture.h"

#include <QNetworkReply>
#include <QObject>
#include <QStringList>

#include <memory>

namespace ProviderTests {

// The match is exact and case-sensitive: "Ollama" gives a provider, "ollama" a null pointer, which
// the caller has to check for. The caller owns the result.
inline std::unique_ptr<Tesselo::LLMCore::Provider> makeProvider(const QString &name)
{
    using namespace Tesselo::Providers;
    if (name == QLatin1String("Ollama"))
        return std::make_unique<OllamaProvider>();
    if (name == QLatin1String("LM Studio"))
        return std::make_unique<LMStudioProvider>();
    if (name == QLatin1String("OpenAI Compatible"))
        return std::make_unique<OpenAICompatProvider>();
    if (name == QLatin1String("OpenRouter"))
        return std::make_unique<OpenRouterProvider>();
    if (name == QLatin1String("Claude"))
        return std::make_unique<ClaudeProvider>();
    return {};
}

// Passes everything to a real provider and notes how much data each read found waiting, so a
// test can tell that a reply really arrived in several reads.
class RecordingProvider final : public Tesselo::LLMCore::Provider
{
public:
    // The provider is neither owned nor checked: it must not be null and must outlive this object.
    explicit RecordingProvider(Tesselo::LLMCore::Provider *provider)
        : inner(provider)
    {}

    const Tesselo::LLMCore::ProviderDescription &description() const override
    {
        return inner->description();
    }
    void prepareRequest(QJsonObject &request, Tesselo::LLMCore::RequestType type) override
    {
        inner->prepareRequest(request, type);
    }
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override
    {
        // Noted before forwarding, because reading empties the buffer. A reply read completely in
        // parts of 100 and 200 bytes leaves 100 and 200 here.
        readSizes.append(reply->bytesAvailable());
        return inner->handleResponse(reply, accumulatedResponse);
    }
    QStringList validateRequest(const QJsonObject &request,
                                Tesselo::LLMCore::TemplateType type) override
    {
        return inner->validateRequest(request, type);
    }
    QString apiKey() const override { return inner->apiKey(); }
    void prepareNetworkRequest(QNetworkRequest &networkRequest) const override
    {
        inner->prepareNetworkRequest(networkRequest);
    }

    Tesselo::LLMCore::Provider *inner;
    // One entry per handleResponse() call, in call order, zero included.
    QList<qint64> readSizes;
};

} // namespace ProviderTests
