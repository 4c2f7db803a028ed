/*
 * Replaces the description, the error prefix and the key lookup of the OpenAI Compatible provider,
 * and leaves the building of requests to the inherited code.
 */
#include "openrouterprovider.h"

#include "openaistyle.h"
#include "settingsreader.h"

#include "llmcore/tesselotr.h"

namespace Tesselo::Providers {

const LLMCore::ProviderDescription &OpenRouterProvider::description() const
{
    static const LLMCore::ProviderDescription theDescription = [] {
        LLMCore::ProviderDescription description = OpenAIStyle::description();
        description.name = QStringLiteral("OpenRouter");
        // The address stops before "/v1", because the endpoints taken from OpenAIStyle already
        // begin with it.
        description.defaultUrl = QStringLiteral("https://openrouter.ai/api");
        description.key = LLMCore::ProviderDescription::Key{
            QStringLiteral("Tesselo.openRouterApiKey"), Tr::tr("OpenRouter API Key"), true};
        return description;
    }();
    return theDescription;
}

bool OpenRouterProvider::handleResponse(QNetworkReply *reply, QString &accumulatedResponse)
{
    // The `true` makes the reader drop OpenRouter's processing comments, which it would otherwise
    // take for reply lines.
    return OpenAIStyle::handleResponse(
        reply, accumulatedResponse, {QStringLiteral("Error in OpenRouter response: "), true});
}

QString OpenRouterProvider::apiKey() const
{
    return SettingsReader::apiKey(description());
}

} // namespace Tesselo::Providers
