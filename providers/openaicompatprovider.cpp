/*
 * Builds a provider for OpenAI-style servers from the shared OpenAIStyle functions and adds its
 * own name, key setting and error prefix. OpenRouterProvider derives from this class and inherits
 * the request conversion, the validation and the network headers, so a change to any of these
 * reaches both providers.
 */
#include "openaicompatprovider.h"

#include "openaistyle.h"
#include "settingsreader.h"

#include "llmcore/tesselotr.h"
#include "llmcore/validationutils.h"

#include <QNetworkRequest>

namespace Tesselo::Providers {

const LLMCore::ProviderDescription &OpenAICompatProvider::description() const
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const LLMCore::ProviderDescription theDescription = [] {
        LLMCore::ProviderDescription description = OpenAIStyle::description();
        description.name = QStringLiteral("OpenAI Compatible");
        // A local server speaking this API mostly wants no key.
        description.key
            = LLMCore::ProviderDescription::Key{QStringLiteral("Tesselo.openAiCompatApiKey"),
                                                Tr::tr("OpenAI Compatible API Key"),
                                                false};
        return description;
    }();
    return theDescription;
}

void OpenAICompatProvider::prepareRequest(QJsonObject &request, LLMCore::RequestType type)
{
    OpenAIStyle::prepareRequest(request, type);
}

bool OpenAICompatProvider::handleResponse(QNetworkReply *reply, QString &accumulatedResponse)
{
    return OpenAIStyle::handleResponse(
        reply, accumulatedResponse, {QStringLiteral("Error in OpenAI response: ")});
}

QStringList OpenAICompatProvider::validateRequest(const QJsonObject &request, LLMCore::TemplateType)
{
    // The template type is ignored: chat and completion requests are checked against the same
    // table, since both go out as chat messages.
    return LLMCore::ValidationUtils::validateRequestFields(request, OpenAIStyle::validationTable());
}

QString OpenAICompatProvider::apiKey() const
{
    return SettingsReader::apiKey(description());
}

void OpenAICompatProvider::prepareNetworkRequest(QNetworkRequest &networkRequest) const
{
    // apiKey() is virtual: OpenRouter sends its own key here.
    OpenAIStyle::prepareNetworkRequest(networkRequest, apiKey());
}

} // namespace Tesselo::Providers
