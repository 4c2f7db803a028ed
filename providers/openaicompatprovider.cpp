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
    return QStringLiteral("http://localhost:1234");
}

QString OpenAICompatProvider::completionEndpoint() const
{
    return QStringLiteral("/v1/chat/completions");
}

QString OpenAICompatProvider::chatEndpoint() const
{
    return QStringLiteral("/v1/chat/completions");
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

QStringList OpenAICompatProvider::getInstalledModels(const QString &)
{
    return {};
}

QStringList OpenAICompatProvider::validateRequest(const QJsonObject &request, LLMCore::TemplateType)
{
    return LLMCore::ValidationUtils::validateRequestFields(request, OpenAIStyle::validationTable());
}

QString OpenAICompatProvider::apiKey() const
{
    return SettingsReader::openAiCompatApiKey();
}

void OpenAICompatProvider::prepareNetworkRequest(QNetworkRequest &networkRequest) const
{
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // apiKey() is virtual: OpenRouter sends its own key here.
    const QString key = apiKey();
    if (!key.isEmpty())
        networkRequest.setRawHeader("Authorization", "Bearer " + key.toUtf8());
}

} // namespace Tesselo::Providers
