#pragma once

#include "llmtypes.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QNetworkReply;
class QNetworkRequest;
QT_END_NAMESPACE

namespace Tesselo::LLMCore {

// One model-server API. Implementations are stateless: every value they need is read from the
// settings at the moment of the call, so one shared instance serves all requests.
class Provider
{
public:
    virtual ~Provider() = default;

    virtual QString name() const = 0;
    // Default base URL: scheme, host, port, optional path prefix, no trailing slash.
    virtual QString url() const = 0;
    virtual QString completionEndpoint() const = 0;
    virtual QString chatEndpoint() const = 0;
    virtual bool supportsModelListing() const = 0;
    // Adds the sampling parameters and converts the body to this API's shape.
    virtual void prepareRequest(QJsonObject &request, RequestType type) = 0;
    // Appends the newly received model text; returns true once the server signalled the end.
    virtual bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) = 0;
    // Synchronous; an empty list on any failure.
    virtual QStringList getInstalledModels(const QString &baseUrl) = 0;
    virtual QStringList validateRequest(const QJsonObject &request, TemplateType type) = 0;
    virtual QString apiKey() const = 0;
    virtual void prepareNetworkRequest(QNetworkRequest &networkRequest) const = 0;
};

} // namespace Tesselo::LLMCore
