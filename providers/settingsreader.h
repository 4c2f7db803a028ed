#pragma once

#include "llmcore/llmtypes.h"
#include "llmcore/provider.h"

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace Tesselo::Providers {

// The request parameters a provider sends, read from the completion or the chat settings at the
// moment of the call. Optional values are set only while their "use" switch is on.
struct SamplingParameters
{
    // None for a setting of -1 (no limit): the key is left out, and the server's default holds.
    std::optional<qint64> maxTokens;
    double temperature = 0.0;
    std::optional<double> topP;
    std::optional<qint64> topK;
    std::optional<double> frequencyPenalty;
    std::optional<double> presencePenalty;
    QString ollamaLivetime;
    // Ollama's context size, "num_ctx"; 0 or less leaves it to the server.
    qint64 ollamaContextWindow = -1;

    enum class Penalties { Sent, NotSent };
    // Writes the fields under their JSON names into `target`, the length limit under the name
    // the API gives it ("max_tokens", Ollama's "num_predict"); the keep-alive is Ollama's own
    // and left to it.
    void writeTo(QJsonObject &target,
                 QLatin1String maxTokensKey,
                 Penalties penalties = Penalties::Sent) const;
};

// The one place where the providers meet the settings containers.
class SettingsReader
{
public:
    static SamplingParameters samplingParameters(LLMCore::RequestType type);

    // The API key of the setting the description names, as the settings return it (expanded);
    // empty for a provider without one. A key without a field on the Provider Settings page
    // is read from the credential store.
    static QString apiKey(const LLMCore::ProviderDescription &description);
};

} // namespace Tesselo::Providers
