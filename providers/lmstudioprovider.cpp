/*
 * Connects to an LM Studio server by handing request shaping, reply reading, the validation table
 * and headers to the shared OpenAIStyle helpers. Its own part is the description and the model
 * listing, for which listModels passes this object to ModelListRequest, which calls back
 * modelListRequest and modelsFromList.
 */
#include "lmstudioprovider.h"

#include "modellistrequest.h"
#include "openaistyle.h"

#include "llmcore/tesselotr.h"
#include "llmcore/validationutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>

namespace Tesselo::Providers {

const LLMCore::ProviderDescription &LMStudioProvider::description() const
{
    // Starts from the shared OpenAI-style description and overrides what differs; fields not named
    // here follow that one. The static is initialised once, so the hint keeps the language of the
    // first call.
    static const LLMCore::ProviderDescription theDescription = [] {
        LLMCore::ProviderDescription description = OpenAIStyle::description();
        description.name = QStringLiteral("LM Studio");
        description.listsModels = true;
        description.startServerHint = Tr::tr("Start LM Studio's local server");
        return description;
    }();
    return theDescription;
}

void LMStudioProvider::prepareRequest(QJsonObject &request, LLMCore::RequestType type)
{
    OpenAIStyle::prepareRequest(request, type);
}

bool LMStudioProvider::handleResponse(QNetworkReply *reply, QString &accumulatedResponse)
{
    return OpenAIStyle::handleResponse(
        reply, accumulatedResponse, {QStringLiteral("Error in LMStudioProvider response: ")});
}

QNetworkRequest LMStudioProvider::modelListRequest(const QString &baseUrl) const
{
    return QNetworkRequest(QUrl(QStringLiteral("%1%2").arg(baseUrl, QStringLiteral("/v1/models"))));
}

QStringList LMStudioProvider::modelsFromList(const QJsonObject &reply) const
{
    QStringList models;
    // toArray() gives an empty array when data is missing or is not an array, so such a reply
    // yields no names and no error.
    const QJsonArray entries = reply.value(QLatin1String("data")).toArray();
    for (const QJsonValue &entry : entries)
        models.append(entry.toObject().value(QLatin1String("id")).toString());
    return models;
}

void LMStudioProvider::listModels(const QString &baseUrl,
                                  QObject *context,
                                  const std::function<void(const Models &)> &done)
{
    ModelListRequest::list(
        *this, baseUrl, QStringLiteral("Error fetching models: %1"), context, done);
}

QStringList LMStudioProvider::validateRequest(const QJsonObject &request, LLMCore::TemplateType)
{
    // The template type plays no part: completion and chat requests are checked against one table.
    return LLMCore::ValidationUtils::validateRequestFields(request, OpenAIStyle::validationTable());
}

QString LMStudioProvider::apiKey() const
{
    return {};
}

void LMStudioProvider::prepareNetworkRequest(QNetworkRequest &networkRequest) const
{
    OpenAIStyle::prepareNetworkRequest(networkRequest, apiKey());
}

} // namespace Tesselo::Providers
