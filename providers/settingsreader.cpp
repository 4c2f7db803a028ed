/*
 * Carries values from the settings to the providers. samplingParameters() copies the chat or the
 * completion settings into a plain struct, and writeTo() puts that struct into a request's JSON.
 * An optional value whose switch is off stays empty on the first step and is left out on the
 * second, so the request holds no key for it. apiKey() is a separate path that finds a provider's
 * key by its setting name.
 */
#include "settingsreader.h"

#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"

namespace Tesselo::Providers {

void SamplingParameters::writeTo(QJsonObject &target,
                                 QLatin1String maxTokensKey,
                                 Penalties penalties) const
{
    if (maxTokens)
        target.insert(maxTokensKey, *maxTokens);
    // Temperature has no switch, so it is written for every request.
    target.insert(QLatin1String("temperature"), temperature);
    if (topP)
        target.insert(QLatin1String("top_p"), *topP);
    if (topK)
        target.insert(QLatin1String("top_k"), *topK);
    // Leaves both penalties out even when they are set; the values above have already been
    // written.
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
    // -1 gives an empty optional and so no key in the request, while 0 is passed on as a real
    // limit of 0.
    return setting < 0 ? std::nullopt : std::optional<qint64>(setting);
}

SamplingParameters SettingsReader::samplingParameters(LLMCore::RequestType type)
{
    // Every request type other than CodeCompletion takes the chat settings.
    const bool completion = type == LLMCore::RequestType::CodeCompletion;
    const Settings::SamplingSettings &sampling = completion
                                                     ? Settings::codeCompletionSettings().sampling
                                                     : Settings::chatAssistantSettings().sampling;
    SamplingParameters parameters;
    parameters.maxTokens = tokenLimit(sampling.maxTokens());
    parameters.temperature = sampling.temperature();
    if (sampling.useTopP())
        parameters.topP = sampling.topP();
    if (sampling.useTopK())
        parameters.topK = sampling.topK();
    if (sampling.useFrequencyPenalty())
        parameters.frequencyPenalty = sampling.frequencyPenalty();
    if (sampling.usePresencePenalty())
        parameters.presencePenalty = sampling.presencePenalty();
    // Filled in for all providers, but writeTo() does not write these two: a provider that wants
    // them must read the fields itself.
    parameters.ollamaLivetime
        = completion ? Settings::codeCompletionSettings().fimOllamaLivetime.expandedValue()
                     : Settings::chatAssistantSettings().chatOllamaLivetime.expandedValue();
    parameters.ollamaContextWindow
        = completion ? Settings::codeCompletionSettings().ccOllamaContextWindow()
                     : Settings::chatAssistantSettings().caOllamaContextWindow();
    return parameters;
}

QString SettingsReader::apiKey(const LLMCore::ProviderDescription &description)
{
    if (!description.key)
        return {};
    // The page's fields hold the keys once the store has been read; this provider needs its key
    // now, so the store is read now, before the page's container is built.
    Settings::CredentialStore::instance().load();
    const Utils::Key key = Utils::keyFromString(description.key->setting);
    for (Utils::BaseAspect *aspect : Settings::providerSettings().aspects()) {
        // The page also holds aspects that are not text fields; the cast gives null for those, and
        // they are passed over.
        if (const auto field = dynamic_cast<Utils::StringAspect *>(aspect);
            field && field->settingsKey() == key)
            return field->expandedValue();
    }
    return Settings::CredentialStore::instance().value(description.key->setting);
}

} // namespace Tesselo::Providers
