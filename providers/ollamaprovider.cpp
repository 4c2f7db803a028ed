#include "ollamaprovider.h"

#include "modellistrequest.h"
#include "settingsreader.h"

#include "llmcore/logger.h"
#include "llmcore/ollamamessage.h"
#include "llmcore/replylimits.h"
#include "llmcore/replyreading.h"
#include "llmcore/streamlinereader.h"
#include "llmcore/tesselotr.h"
#include "llmcore/validationutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstring>

namespace Tesselo::Providers {

const LLMCore::ProviderDescription &OllamaProvider::description() const
{
    static const LLMCore::ProviderDescription theDescription{
        .name = QStringLiteral("Ollama"),
        .defaultUrl = QStringLiteral("http://localhost:11434"),
        .completionEndpoint = QStringLiteral("/api/generate"),
        .chatEndpoint = QStringLiteral("/api/chat"),
        .fillInTheMiddle = true,
        .requestShape = LLMCore::ProvidersApi::Ollama,
        .listsModels = true,
        .key = std::nullopt,
        // The server applies the model's own format; the others write a family's tokens.
        .completionTemplates = {QStringLiteral("Ollama Auto FIM"),
                                QStringLiteral("CodeLlama FIM"),
                                QStringLiteral("StarCoder2 FIM"),
                                QStringLiteral("DeepSeekCoder FIM"),
                                QStringLiteral("Qwen FIM")},
        .chatTemplates = {QStringLiteral("Ollama Auto Chat"), QStringLiteral("Basic Chat")},
        .startServerHint = Tr::tr("Start the server (ollama serve)"),
        .installModelHint = Tr::tr("Install it (ollama pull %1)"),
    };
    return theDescription;
}

void OllamaProvider::prepareRequest(QJsonObject &request, LLMCore::RequestType type)
{
    const SamplingParameters parameters = SettingsReader::samplingParameters(type);

    QJsonObject options;
    parameters.writeTo(options, QLatin1String("num_predict"));
    if (request.contains(QLatin1String("stop")))
        options.insert(QLatin1String("stop"), request.take(QLatin1String("stop")));
    // Above 0 the context size asked for; otherwise the server's own default (often smaller
    // than the model allows, which cuts a long chat or file context short without a word).
    if (parameters.ollamaContextWindow > 0)
        options.insert(QLatin1String("num_ctx"), parameters.ollamaContextWindow);

    request.insert(QLatin1String("options"), options);
    request.insert(QLatin1String("keep_alive"), parameters.ollamaLivetime);
}

namespace {

// By the end of the path: a server reached under a path prefix (behind a proxy) still answers
// completions in the completion shape. Worked out once per reply, from the request it answers.
LLMCore::OllamaMessage::Type replyKind(QNetworkReply *reply, const QString &completionEndpoint)
{
    LLMCore::ReplyReading &reading = *LLMCore::ReplyReading::of(reply);
    if (reading.providerVariant < 0) {
        // The URL the request was sent to; a reply made elsewhere may know only its own.
        const QUrl url = reply->request().url().isEmpty() ? reply->url() : reply->request().url();
        const bool generate = url.path(QUrl::FullyDecoded).endsWith(completionEndpoint);
        reading.providerVariant = int(generate ? LLMCore::OllamaMessage::Type::Generate
                                               : LLMCore::OllamaMessage::Type::Chat);
    }
    return LLMCore::OllamaMessage::Type(reading.providerVariant);
}

// A completion chunk as the server writes it ends with its text and an unfinished "done":
// `..."response":"<text>","done":false}`. With no backslash in the line, every quote delimits a
// string, so after the last "response" key only the closing brace stands outside a string: that
// key is the top-level one and no later duplicate overrides it or "done"; and unless the quoted
// word stands before it, no "error" key exists anywhere. Such a line is read from its text; any
// other goes through the parsed object.
bool appendPlainGenerateChunk(QByteArrayView json, QString &text)
{
    using LLMCore::StreamLineReader;
    constexpr QByteArrayView key(R"("response":")");
    constexpr QByteArrayView end(R"(","done":false})");
    if (!json.endsWith(end) || std::memchr(json.data(), '\\', size_t(json.size())))
        return false;
    // Without escapes the text runs back from the end to the quote that opens it.
    const qsizetype bodyEnd = json.size() - end.size();
    const qsizetype bodyStart = StreamLineReader::lastIndexOf(json, '"', bodyEnd) + 1;
    if (bodyStart < key.size() || json.sliced(bodyStart - key.size(), key.size()) != key
        || StreamLineReader::containsBefore(json, R"("error")", bodyStart - key.size()))
        return false;
    StreamLineReader::appendPlainString(text, json.sliced(bodyStart, bodyEnd - bodyStart));
    return true;
}

} // namespace

bool OllamaProvider::handleResponse(QNetworkReply *reply, QString &accumulatedResponse)
{
    if (!reply)
        return false;

    struct Reader final : LLMCore::StreamLineReader::Handler
    {
        LLMCore::OllamaMessage::Type kind;
        bool isDone = false;

        Reader(LLMCore::OllamaMessage::Type kind, QString &text)
            : Handler(text)
            , kind(kind)
        {}
        QByteArrayView payloadOf(QByteArrayView line) override
        {
            return LLMCore::StreamLineReader::isBlank(line) ? QByteArrayView() : line;
        }
        void onObject(const QJsonObject &object, QByteArrayView payload) override
        {
            if (kind == LLMCore::OllamaMessage::Type::Generate
                && appendPlainGenerateChunk(payload, text))
                return;
            const auto message = LLMCore::OllamaMessage::fromStreamChunk(object, kind, payload);
            if (message.hasError()) {
                Logger::instance().log(QStringLiteral("Error in Ollama response: ")
                                       + LLMCore::ReplyLimits::forLog(message.error));
                serverError(message.error);
                return;
            }
            text += message.getContent();
            isDone = isDone || message.done;
        }
        void onUnreadable(QByteArrayView) override
        {
            Logger::instance().log(
                QStringLiteral("Error in Ollama response: Invalid JSON response"));
        }
    } reader(replyKind(reply, completionEndpoint()), accumulatedResponse);

    LLMCore::StreamLineReader::read(reply, reader);
    return reader.isDone;
}

QNetworkRequest OllamaProvider::modelListRequest(const QString &baseUrl) const
{
    return QNetworkRequest(QUrl(QStringLiteral("%1%2").arg(baseUrl, QStringLiteral("/api/tags"))));
}

QStringList OllamaProvider::modelsFromList(const QJsonObject &reply) const
{
    QStringList models;
    const QJsonArray entries = reply.value(QLatin1String("models")).toArray();
    for (const QJsonValue &entry : entries)
        models.append(entry.toObject().value(QLatin1String("name")).toString());
    return models;
}

void OllamaProvider::listModels(const QString &baseUrl,
                                QObject *context,
                                const std::function<void(const Models &)> &done)
{
    ModelListRequest::list(
        *this, baseUrl, QStringLiteral("Error fetching models: %1"), context, done);
}

QStringList OllamaProvider::validateRequest(const QJsonObject &request, LLMCore::TemplateType type)
{
    const QJsonObject options{{"temperature", {}},
                              {"stop", {}},
                              {"top_p", {}},
                              {"top_k", {}},
                              {"num_predict", {}},
                              {"frequency_penalty", {}},
                              {"presence_penalty", {}},
                              {"num_ctx", {}}};
    const QJsonObject fimTable{{"keep_alive", {}},
                               {"model", {}},
                               {"stream", {}},
                               {"prompt", {}},
                               {"suffix", {}},
                               {"system", {}},
                               {"options", options}};
    const QJsonObject chatTable{
        {"keep_alive", {}},
        {"model", {}},
        {"stream", {}},
        {"messages", QJsonArray{QJsonObject{{"role", {}}, {"content", {}}}}},
        {"options", options}};

    return LLMCore::ValidationUtils::validateRequestFields(
        request, type == LLMCore::TemplateType::Fim ? fimTable : chatTable);
}

QString OllamaProvider::apiKey() const
{
    return {};
}

void OllamaProvider::prepareNetworkRequest(QNetworkRequest &networkRequest) const
{
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
}

} // namespace Tesselo::Providers
