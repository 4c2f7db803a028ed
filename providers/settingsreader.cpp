#include "settingsreader.h"

#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/providersettings.h"

namespace Tesselo::Providers {

void SamplingParameters::writeTo(QJsonObject &target,
                                 QLatin1String maxTokensKey,
                                 Penalties penalties) const
{
    if (maxTokens)
        target.insert(maxTokensKey, *maxTokens);
    target.insert(QLatin1String("temperature"), temperature);
    if (topP)
        target.insert(QLatin1String("top_p"), *topP);
    if (topK)
        target.insert(QLatin1String("top_k"), *topK);
    if (penalties == Penalties::NotSent)
        return;
    if (frequencyPenalty)
        target.insert(QLatin1String("frequency_penalty"), *frequencyPenalty);
    if (presencePenalty)
        target.insert(QLatin1String("presence_penalty"), *presencePenalty);
}

// A negative limit means none: no server takes it as a number.
static std::optional<qint64> tokenLimit(qint64 setting)
{
    return setting < 0 ? std::nullopt : std::optional<qint64>(setting);
}

SamplingParameters SettingsReader::samplingParameters(LLMCore::RequestType type)
{
    SamplingParameters parameters;
    if (type == LLMCore::RequestType::CodeCompletion) {
        const auto &settings = Settings::codeCompletionSettings();
        parameters.maxTokens = tokenLimit(settings.ccMaxTokens());
        parameters.temperature = settings.ccTemperature();
        if (settings.ccUseTopP())
            parameters.topP = settings.ccTopP();
        if (settings.ccUseTopK())
            parameters.topK = settings.ccTopK();
        if (settings.fimUseFrequencyPenalty())
            parameters.frequencyPenalty = settings.fimFrequencyPenalty();
        if (settings.ccUsePresencePenalty())
            parameters.presencePenalty = settings.ccPresencePenalty();
        parameters.ollamaLivetime = settings.fimOllamaLivetime.expandedValue();
        parameters.ollamaContextWindow = settings.ccOllamaContextWindow();
    } else {
        const auto &settings = Settings::chatAssistantSettings();
        parameters.maxTokens = tokenLimit(settings.chatMaxTokens());
        parameters.temperature = settings.chatTemperature();
        if (settings.chatUseTopP())
            parameters.topP = settings.chatTopP();
        if (settings.chatUseTopK())
            parameters.topK = settings.chatTopK();
        if (settings.chatUseFrequencyPenalty())
            parameters.frequencyPenalty = settings.chatFrequencyPenalty();
        if (settings.chatUsePresencePenalty())
            parameters.presencePenalty = settings.chatPresencePenalty();
        parameters.ollamaLivetime = settings.chatOllamaLivetime.expandedValue();
        parameters.ollamaContextWindow = settings.caOllamaContextWindow();
    }
    return parameters;
}

QString SettingsReader::openRouterApiKey()
{
    return Settings::providerSettings().openRouterApiKey.expandedValue();
}

QString SettingsReader::openAiCompatApiKey()
{
    return Settings::providerSettings().openAiCompatApiKey.expandedValue();
}

QString SettingsReader::claudeApiKey()
{
    return Settings::providerSettings().claudeApiKey.expandedValue();
}

} // namespace Tesselo::Providers
