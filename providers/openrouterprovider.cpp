/*
 * Adapts the OpenAI Compatible provider to OpenRouter by overriding name, address, key and stream
 * options; the rest is inherited.
 */
#include "openrouterprovider.h"

#include "openaistyle.h"
#include "settingsreader.h"

namespace Tesselo::Providers {

QString OpenRouterProvider::name() const
{
    return QStringLiteral("OpenRouter");
}

QString OpenRouterProvider::url() const
{
    return QStringLiteral("https://openrouter.ai/api");
}

bool OpenRouterProvider::handleResponse(QNetworkReply *reply, QString &accumulatedResponse)
{
    // `true` drops marker lines, but only those that do not start with "data:".
    return OpenAIStyle::handleResponse(
        reply, accumulatedResponse, {QStringLiteral("Error in OpenRouter response: "), true});
}

QString OpenRouterProvider::apiKey() const
{
    return SettingsReader::openRouterApiKey();
}

} // namespace Tesselo::Providers
