/*
 * Talks to an LM Studio server by handing most of the work to the shared OpenAIStyle functions:
 * request body, reply parsing, endpoints, validation table and headers. Its own share is the
 * display name, the error prefix for the log, the empty key and the model listing. The listing
 * builds a GET, waits for it through ModelListRequest and reads the ids from the reply.
 */
#include "lmstudioprovider.h"

#include "modellistrequest.h"
#include "openaistyle.h"

#include "llmcore/validationutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>

namespace Tesselo::Providers {

QString LMStudioProvider::name() const
{
    return QStringLiteral("LM Studio");
}

QString LMStudioProvider::url() const
{
    return OpenAIStyle::localUrl();
}

QString LMStudioProvider::completionEndpoint() const
{
    return OpenAIStyle::chatCompletionsEndpoint();
}

QString LMStudioProvider::chatEndpoint() const
{
    return OpenAIStyle::chatCompletionsEndpoint();
}

bool LMStudioProvider::supportsModelListing() const
{
    return true;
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

QNetworkRequest LMStudioProvider::modelListRequest(const QString &baseUrl)
{
    return QNetworkRequest(QUrl(QStringLiteral("%1%2").arg(baseUrl, QStringLiteral("/v1/models"))));
}

// A missing or non-array data field yields an empty array, so the loop does not run and the list
// is empty.
QStringList LMStudioProvider::modelsFromList(const QJsonObject &reply)
{
    QStringList models;
    const QJsonArray entries = reply.value(QLatin1String("data")).toArray();
    for (const QJsonValue &entry : entries)
        models.append(entry.toObject().value(QLatin1String("id")).toString());
    return models;
}

// No value from fetchObject means the failure was already logged and recorded, so it simply
// becomes an empty list here.
QStringList LMStudioProvider::getInstalledModels(const QString &baseUrl)
{
    const auto reply = ModelListRequest::fetchObject(modelListRequest(baseUrl),
                                                     QStringLiteral("Error fetching models: %1"));
    return reply ? modelsFromList(*reply) : QStringList();
}

QStringList LMStudioProvider::validateRequest(const QJsonObject &request, LLMCore::TemplateType)
{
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
