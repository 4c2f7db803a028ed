#pragma once

#include "llmtypes.h"

#include <utils/expected.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QNetworkReply;
class QNetworkRequest;
class QObject;
QT_END_NAMESPACE

namespace Tesselo::LLMCore {

// What a provider is, for the code that must never know one by its name: the setup check, the
// credential store, the completion server, the command-line tool's help and the settings read
// it. A provider's own files are the one place that fills it in.
struct ProviderDescription
{
    // The registry key, shown in the provider list and stored in ccProvider / caProvider.
    QString name;
    // Default base URL: scheme, host, port, optional path prefix, no trailing slash.
    QString defaultUrl;
    // Paths after the base URL: completions with a fill-in-the-middle template go to the first,
    // chats and completions with a chat template to the second.
    QString completionEndpoint;
    QString chatEndpoint;
    // Whether the completion endpoint takes a fill-in-the-middle prompt as it is; a provider
    // whose completions go to a chat endpoint would hand the raw prompt to a chat.
    bool fillInTheMiddle = false;
    // The shape a completion body is written in before the provider converts it.
    ProvidersApi requestShape = ProvidersApi::OpenAI;
    // Whether listModels can ask the server for its models.
    bool listsModels = false;

    struct Key
    {
        QString setting;      // its settings key, which is also its entry in the credential store
        QString label;        // its field's label on the Provider Settings page, without the colon
        bool required = true; // false: requests may go without one (a local server)
    };
    std::optional<Key> key; // none: the provider takes no key

    // The templates that suit it, the one to suggest first: for completion, and for chat.
    QStringList completionTemplates;
    QStringList chatTemplates;

    // What to tell a user whose server does not answer, and how a missing model is installed
    // (%1 the model); empty for the general advice.
    QString startServerHint;
    QString installModelHint;
};

// One model-server API. Implementations are stateless: every value they need is read from the
// settings at the moment of the call, so one shared instance serves all requests.
class Provider
{
public:
    using Models = Utils::expected_str<QStringList>;

    virtual ~Provider() = default;

    virtual const ProviderDescription &description() const = 0;

    QString name() const { return description().name; }
    QString url() const { return description().defaultUrl; }
    QString completionEndpoint() const { return description().completionEndpoint; }
    QString chatEndpoint() const { return description().chatEndpoint; }
    bool supportsModelListing() const { return description().listsModels; }

    // Adds the sampling parameters and converts the body to this API's shape.
    virtual void prepareRequest(QJsonObject &request, RequestType type) = 0;
    // Appends the newly received model text; returns true once the server signalled the end.
    virtual bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) = 0;
    virtual QStringList validateRequest(const QJsonObject &request, TemplateType type) = 0;
    virtual QString apiKey() const = 0;
    virtual void prepareNetworkRequest(QNetworkRequest &networkRequest) const = 0;

    // The GET that lists the models of the server at baseUrl, and the model names its reply
    // holds; for a provider that lists models. The setup check sends it on its own.
    virtual QNetworkRequest modelListRequest(const QString &baseUrl) const;
    virtual QStringList modelsFromList(const QJsonObject &reply) const;

    // Asks the server at baseUrl for its models and returns at once: `done` gets them, or the
    // reason there are none, once, from the event loop, and never after `context` has gone.
    // A provider that lists no models answers so.
    virtual void listModels(const QString &baseUrl,
                            QObject *context,
                            const std::function<void(const Models &)> &done);

    // The same, waiting in a local event loop: the models, or an empty list on any failure.
    QStringList getInstalledModels(const QString &baseUrl);
    Models installedModels(const QString &baseUrl);
};

} // namespace Tesselo::LLMCore
