/*
 * Talks to a server that follows the OpenAI chat API. Addresses, request conversion, accepted keys
 * and stream reading come from OpenAIStyle; this class adds a name, a key and a log prefix.
 */
#include "openaicompatprovider.h"

#include "openaistyle.h"
#include "settingsreader.h"

#include "llmcore/validationutils.h"

#include <QNetworkRequest>

namespace Tesselo::Providers {

QString OpenAICompatProvider::name() const
{
    return QStringLiteral("OpenAI Compatible");
}

QString OpenAICompatProvider::url() const
{
    return OpenAIStyle::localUrl();
}

// Completions go to the chat address too, because prepareRequest() turns "system" and "prompt"
// into chat messages.
QString OpenAICompatProvider::completionEndpoint() const
{
    return OpenAIStyle::chatCompletionsEndpoint();
}

QString OpenAICompatProvider::chatEndpoint() const
{
    return OpenAIStyle::chatCompletionsEndpoint();
}

bool OpenAICompatProvider::supportsModelListing() const
{
    return false;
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

// Matches supportsModelListing(): no request is made, whatever the address.
QStringList OpenAICompatProvider::getInstalledModels(const QString &)
{
    return {};
}

// The template type is ignored, since both kinds of request are checked against the same
// chat-shaped table.
QStringList OpenAICompatProvider::validateRequest(const QJsonObject &request, LLMCore::TemplateType)
{
    return LLMCore::ValidationUtils::validateRequestFields(request, OpenAIStyle::validationTable());
}

// An empty key is allowed: the request then carries no "Authorization" header.
QString OpenAICompatProvider::apiKey() const
{
    return SettingsReader::openAiCompatApiKey();
}

void OpenAICompatProvider::prepareNetworkRequest(QNetworkRequest &networkRequest) const
{
    // apiKey() is virtual: OpenRouter sends its own key here.
    OpenAIStyle::prepareNetworkRequest(networkRequest, apiKey());
}

} // namespace Tesselo::Providers
