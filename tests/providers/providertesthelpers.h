#pragma once

#include "llmcore/provider.h"
#include "plugin/logger.h"
#include "providers/claudeprovider.h"
#include "providers/lmstudioprovider.h"
#include "providers/ollamaprovider.h"
#include "providers/openaicompatprovider.h"
#include "providers/openrouterprovider.h"
#include "settings/generalsettings.h"

#include <core/messagemanager.h>

#include <QNetworkReply>
#include <QObject>
#include <QStringList>

#include <memory>

namespace ProviderTests {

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

// Collects what the plug-in logs, without the "[Tesselo] " prefix.
class LogCollector : public QObject
{
public:
    LogCollector()
    {
        // The general settings set the logger from the stored "Enable Logging" switch when they
        // are first built, which a provider reading its key may only do mid-test: build them
        // first, so the switch turned on here stays on.
        Tesselo::Settings::generalSettings();
        Tesselo::Logger::instance().setLoggingEnabled(true);
        connect(Core::MessageManager::instance(),
                &Core::MessageManager::messagesWritten,
                this,
                [this](const QStringList &written) {
                    for (const QString &line : written)
                        lines.append(line.startsWith(prefix) ? line.mid(prefix.size()) : line);
                });
    }

    int count(const QString &line) const { return int(lines.count(line)); }
    bool containsStartingWith(const QString &start) const
    {
        for (const QString &line : lines) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }

    QStringList lines;

private:
    const QString prefix = QStringLiteral("[Tesselo] ");
};

// Passes everything to a real provider and notes how much data each read found waiting, so a
// test can tell that a reply really arrived in several reads.
class RecordingProvider final : public Tesselo::LLMCore::Provider
{
public:
    explicit RecordingProvider(Tesselo::LLMCore::Provider *provider)
        : inner(provider)
    {}

    QString name() const override { return inner->name(); }
    QString url() const override { return inner->url(); }
    QString completionEndpoint() const override { return inner->completionEndpoint(); }
    QString chatEndpoint() const override { return inner->chatEndpoint(); }
    bool supportsModelListing() const override { return inner->supportsModelListing(); }
    void prepareRequest(QJsonObject &request, Tesselo::LLMCore::RequestType type) override
    {
        inner->prepareRequest(request, type);
    }
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override
    {
        readSizes.append(reply->bytesAvailable());
        return inner->handleResponse(reply, accumulatedResponse);
    }
    QStringList getInstalledModels(const QString &baseUrl) override
    {
        return inner->getInstalledModels(baseUrl);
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
    QList<qint64> readSizes;
};

} // namespace ProviderTests
