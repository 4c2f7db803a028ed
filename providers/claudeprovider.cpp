/*
 * Shapes requests for the Claude Messages API, reads its replies and lists its models.
 * prepareRequest turns a request written the OpenAI way, or a bare prompt, into the API's form,
 * and prepareNetworkRequest adds the headers. handleResponse passes the reply through a local
 * Reader, which appends text to the caller's string and notes when the server says it has
 * finished. For a listing, listModels hands this object to ModelListRequest, which calls back
 * modelListRequest for the GET and modelsFromList for the names.
 */
#include "claudeprovider.h"

#include "modellistrequest.h"
#include "settingsreader.h"

#include "llmcore/logger.h"
#include "llmcore/replylimits.h"
#include "llmcore/streamlinereader.h"
#include "llmcore/tesselotr.h"
#include "llmcore/validationutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace Tesselo::Providers {

namespace {
constexpr char apiVersion[] = "2023-06-01";
// The output limit every model of the API takes.
constexpr qint64 defaultMaxTokens = 4096;

// The server writes nearly every event of a stream as a text delta in one compact form. A line
// that is exactly that form, with a text free of quotes and backslashes, is known whole from its
// bytes: no other key, no duplicate, no escape can hide in it. Such a line is read straight from
// its text; any other goes through the parsed object.
bool appendCompactTextDelta(QByteArrayView json, QString &text)
{
    constexpr QByteArrayView head(R"({"type":"content_block_delta","index":)");
    constexpr QByteArrayView middle(R"(,"delta":{"type":"text_delta","text":")");
    constexpr QByteArrayView tail(R"("}})");
    // The 1 stands for at least one index digit. The size check also keeps head and tail from
    // overlapping, so the length passed to sliced() below cannot be negative.
    if (json.size() < head.size() + 1 + middle.size() + tail.size() || !json.startsWith(head)
        || !json.endsWith(tail))
        return false;
    json = json.sliced(head.size(), json.size() - head.size() - tail.size());
    // With index 12 and text Hi, what is left here is 12, then middle, then the body Hi: two
    // digits are counted and skipped. The index value itself is not used.
    qsizetype digits = 0;
    while (digits < json.size() && json.at(digits) >= '0' && json.at(digits) <= '9')
        ++digits;
    if (digits == 0 || !json.sliced(digits).startsWith(middle))
        return false;
    const QByteArrayView body = json.sliced(digits + middle.size());
    // A quote inside the body would mean that the string ends early and more keys follow, so such
    // a line is left to the parsed object. Until this check passes text is untouched, so after a
    // false return the caller can append the delta the other way without doubling it.
    if (!LLMCore::StreamLineReader::isPlainStringBody(body))
        return false;
    LLMCore::StreamLineReader::appendPlainString(text, body);
    return true;
}
} // namespace

const LLMCore::ProviderDescription &ClaudeProvider::description() const
{
    // Built on the first call and then shared, so the translated key label keeps the language in
    // force at that moment.
    static const LLMCore::ProviderDescription theDescription{
        .name = QStringLiteral("Claude"),
        .defaultUrl = QStringLiteral("https://api.anthropic.com"),
        .completionEndpoint = QStringLiteral("/v1/messages"),
        .chatEndpoint = QStringLiteral("/v1/messages"),
        .fillInTheMiddle = false,
        // Written as OpenAI's; prepareRequest moves the system message out of the list.
        .requestShape = LLMCore::ProvidersApi::OpenAI,
        .listsModels = true,
        .key = LLMCore::ProviderDescription::Key{QStringLiteral("Tesselo.claudeApiKey"),
                                                 Tr::tr("Claude API Key"),
                                                 true},
        .completionTemplates = {QStringLiteral("Claude Code Completion")},
        .chatTemplates = {QStringLiteral("Claude Chat")},
        .startServerHint = {},
        .installModelHint = {},
    };
    return theDescription;
}

void ClaudeProvider::prepareRequest(QJsonObject &request, LLMCore::RequestType type)
{
    // The API takes the system text as a top-level field, not as a message. Messages [system S,
    // user U] become system S and messages [user U]; with several system messages the last one
    // stays, because insert replaces the value.
    QJsonArray messages;
    if (request.contains(QLatin1String("messages"))) {
        const QJsonArray original = request.value(QLatin1String("messages")).toArray();
        for (const QJsonValue &element : original) {
            const QJsonObject message = element.toObject();
            if (message.value(QLatin1String("role")).toString() == QLatin1String("system"))
                request.insert(QLatin1String("system"), message.value(QLatin1String("content")));
            else
                messages.append(element);
        }
    } else {
        if (request.contains(QLatin1String("system")))
            request.insert(QLatin1String("system"),
                           request.value(QLatin1String("system")).toString());
        if (request.contains(QLatin1String("prompt"))) {
            // take() also removes the key, so the prompt goes out only as the single user message.
            const QString prompt = request.take(QLatin1String("prompt")).toString();
            messages.append(QJsonObject{{"role", "user"}, {"content", prompt}});
        }
    }
    if (!messages.isEmpty())
        request.insert(QLatin1String("messages"), messages);

    SamplingParameters parameters = SettingsReader::samplingParameters(type);
    // The Messages API requires a limit: no limit set asks for the most every model gives.
    if (!parameters.maxTokens)
        parameters.maxTokens = defaultMaxTokens;
    // The API has no frequency or presence penalty, so they are kept out of the request.
    parameters.writeTo(
        request, QLatin1String("max_tokens"), SamplingParameters::Penalties::NotSent);
    request.insert(QLatin1String("stream"), true);
}

bool ClaudeProvider::handleResponse(QNetworkReply *reply, QString &accumulatedResponse)
{
    if (!reply)
        return false;

    struct Reader final : LLMCore::StreamLineReader::Handler
    {
        // Starts false in each handleResponse call and is set by a stop reason or by message_stop.
        // An error event leaves it alone.
        bool isComplete = false;

        explicit Reader(QString &text)
            : Handler(text)
        {}

        QByteArrayView payloadOf(QByteArrayView line) override
        {
            // White space at the end changes neither the prefix nor the JSON, so only a line
            // that starts with some needs trimming.
            if (LLMCore::StreamLineReader::startsWithSpace(line))
                line = line.trimmed();
            if (line.startsWith("data:")) {
                // 5 is the length of the prefix. At most one space after the colon belongs to the
                // framing, so only one is dropped.
                line = line.sliced(5);
                return line.startsWith(' ') ? line.sliced(1) : line;
            }
            // A bare object: a reply without streaming, read line by line because it was not
            // one document.
            if (line.startsWith('{'))
                return line;
            // Blank lines and event: lines carry nothing needed here, since the JSON repeats the
            // event's name in its type.
            return {};
        }
        void onObject(const QJsonObject &object, QByteArrayView json) override
        {
            // A text delta never carries a stop reason, so leaving here cannot miss the end of the
            // reply.
            if (appendCompactTextDelta(json, text))
                return;
            const QString type = object.value(QLatin1String("type")).toString();
            if (type == QLatin1String("content_block_delta")) {
                const QJsonObject delta = object.value(QLatin1String("delta")).toObject();
                // Other kinds of delta, such as partial JSON for tool input, are not part of the
                // answer's text.
                if (delta.value(QLatin1String("type")).toString() == QLatin1String("text_delta"))
                    text += delta.value(QLatin1String("text")).toString();
            } else if (type == QLatin1String("message_delta")) {
                const QJsonObject delta = object.value(QLatin1String("delta")).toObject();
                // The presence of the key is enough; its value is not looked at.
                if (delta.contains(QLatin1String("stop_reason")))
                    isComplete = true;
            } else if (type == QLatin1String("message_stop")) {
                isComplete = true;
            } else if (type == QLatin1String("message")) {
                // The whole reply in one document, as the server sends it without streaming.
                const QJsonArray blocks = object.value(QLatin1String("content")).toArray();
                // Text blocks are joined without a separator, so A and B give AB. Blocks of other
                // types are passed over.
                for (const QJsonValue &block : blocks) {
                    const QJsonObject blockObject = block.toObject();
                    if (blockObject.value(QLatin1String("type")).toString()
                        == QLatin1String("text"))
                        text += blockObject.value(QLatin1String("text")).toString();
                }
                if (object.contains(QLatin1String("stop_reason")))
                    isComplete = true;
            } else if (type == QLatin1String("error")) {
                const QString message = object.value(QLatin1String("error"))
                                            .toObject()
                                            .value(QLatin1String("message"))
                                            .toString();
                Logger::instance().log(QStringLiteral("Error in Claude response: ")
                                       + LLMCore::ReplyLimits::forLog(message));
                serverError(message);
            }
        }
    } reader(accumulatedResponse);

    LLMCore::StreamLineReader::read(reply, reader);
    return reader.isComplete;
}

QNetworkRequest ClaudeProvider::modelListRequest(const QString &baseUrl) const
{
    QUrl url(QStringLiteral("%1%2").arg(baseUrl, QStringLiteral("/v1/models")));
    QUrlQuery query;
    // The API hands out models in pages and only one GET is sent, so a large page is asked for.
    // setQuery replaces whatever query baseUrl had.
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1000"));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("anthropic-version", apiVersion);
    const QString key = apiKey();
    // Without a key the request still goes out, and a refusal by the server becomes the reason the
    // caller gets.
    if (!key.isEmpty())
        request.setRawHeader("x-api-key", key.toUtf8());
    // The key must never be replayed to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QStringList ClaudeProvider::modelsFromList(const QJsonObject &reply) const
{
    // A reply without data gives an empty list, which the caller sees as success with no models,
    // not as an error. Entries without an id are skipped.
    QStringList models;
    if (reply.contains(QLatin1String("data"))) {
        const QJsonArray entries = reply.value(QLatin1String("data")).toArray();
        for (const QJsonValue &entry : entries) {
            const QJsonObject model = entry.toObject();
            if (model.contains(QLatin1String("id")))
                models.append(model.value(QLatin1String("id")).toString());
        }
    }
    return models;
}

void ClaudeProvider::listModels(const QString &baseUrl,
                                QObject *context,
                                const std::function<void(const Models &)> &done)
{
    // %1 takes the failure reason in the log. The listing calls back into this object later, so it
    // must outlive the request.
    ModelListRequest::list(
        *this, baseUrl, QStringLiteral("Error fetching Claude models: %1"), context, done);
}

QStringList ClaudeProvider::validateRequest(const QJsonObject &request, LLMCore::TemplateType)
{
    // One table serves both template types because completion and chat go to the same endpoint.
    // The penalties are absent, matching prepareRequest.
    const QJsonObject table{{"model", {}},
                            {"system", {}},
                            {"messages", QJsonArray{QJsonObject{{"role", {}}, {"content", {}}}}},
                            {"temperature", {}},
                            {"max_tokens", {}},
                            {"anthropic-version", {}},
                            {"top_p", {}},
                            {"top_k", {}},
                            {"stop", QJsonArray{}},
                            {"stream", {}}};
    return LLMCore::ValidationUtils::validateRequestFields(request, table);
}

QString ClaudeProvider::apiKey() const
{
    return SettingsReader::apiKey(description());
}

void ClaudeProvider::prepareNetworkRequest(QNetworkRequest &networkRequest) const
{
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QString key = apiKey();
    if (!key.isEmpty()) {
        networkRequest.setRawHeader("x-api-key", key.toUtf8());
        networkRequest.setRawHeader("anthropic-version", apiVersion);
    }
}

} // namespace Tesselo::Providers
