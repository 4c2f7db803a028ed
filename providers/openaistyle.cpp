#include "openaistyle.h"

#include "settingsreader.h"

#include "llmcore/logger.h"
#include "llmcore/openaimessage.h"
#include "llmcore/replylimits.h"
#include "llmcore/streamlinereader.h"

#include <QJsonArray>
#include <QNetworkReply>

#include <cstring>

namespace Tesselo::Providers {

namespace {

// Nearly every chunk of a stream carries one piece of text in its first and only choice, written
// last: `...,"choices":[{"index":0,"delta":{"content":"<text>"},"finish_reason":null}]}`, some
// servers with "logprobs":null before the finish reason. With no backslash in the line, every
// quote delimits a string, so from the "choices" key on the line is that fixed text: the choice is
// the first element of the top-level "choices", no later key overrides it, nothing ends the
// reply; and unless the quoted word stands before it, no "error" key exists anywhere. Such a line
// is read from its text; any other goes through the parsed object.
bool appendPlainDeltaChunk(QByteArrayView json, QString &text)
{
    using LLMCore::StreamLineReader;
    constexpr QByteArrayView choices(R"("choices":[{"index":)");
    constexpr QByteArrayView delta(R"(,"delta":{"content":")");
    constexpr QByteArrayView end(R"("},"finish_reason":null}]})");
    constexpr QByteArrayView endWithLogprobs(R"("},"logprobs":null,"finish_reason":null}]})");
    qsizetype bodyEnd = 0;
    if (json.endsWith(end))
        bodyEnd = json.size() - end.size();
    else if (json.endsWith(endWithLogprobs))
        bodyEnd = json.size() - endWithLogprobs.size();
    else
        return false;
    if (std::memchr(json.data(), '\\', size_t(json.size())))
        return false;
    // Without escapes the text runs back from its end to the quote that opens it.
    const qsizetype bodyStart = StreamLineReader::lastIndexOf(json, '"', bodyEnd) + 1;
    if (bodyStart < delta.size() || json.sliced(bodyStart - delta.size(), delta.size()) != delta)
        return false;
    qsizetype indexStart = bodyStart - delta.size();
    while (indexStart > 0 && json.at(indexStart - 1) >= '0' && json.at(indexStart - 1) <= '9')
        --indexStart;
    if (indexStart == bodyStart - delta.size() || indexStart < choices.size()
        || json.sliced(indexStart - choices.size(), choices.size()) != choices
        || StreamLineReader::containsBefore(json, R"("error")", indexStart - choices.size()))
        return false;
    StreamLineReader::appendPlainString(text, json.sliced(bodyStart, bodyEnd - bodyStart));
    return true;
}

} // namespace

void OpenAIStyle::prepareRequest(QJsonObject &request, LLMCore::RequestType type)
{
    QJsonArray messages;
    if (request.contains(QLatin1String("system"))) {
        const QString system = request.take(QLatin1String("system")).toString();
        messages.append(QJsonObject{{"role", "system"}, {"content", system}});
    }
    if (request.contains(QLatin1String("prompt"))) {
        const QString prompt = request.take(QLatin1String("prompt")).toString();
        messages.append(QJsonObject{{"role", "user"}, {"content", prompt}});
    }
    if (!messages.isEmpty())
        request.insert(QLatin1String("messages"), messages);

    SettingsReader::samplingParameters(type).writeTo(request, QLatin1String("max_tokens"));
}

LLMCore::ProviderDescription OpenAIStyle::description()
{
    return {
        .name = {},
        .defaultUrl = QStringLiteral("http://localhost:1234"),
        .completionEndpoint = QStringLiteral("/v1/chat/completions"),
        .chatEndpoint = QStringLiteral("/v1/chat/completions"),
        .fillInTheMiddle = false,
        .requestShape = LLMCore::ProvidersApi::OpenAI,
        .listsModels = false,
        .key = std::nullopt,
        .completionTemplates = {QStringLiteral("Basic Chat")},
        .chatTemplates = {QStringLiteral("Basic Chat")},
        .startServerHint = {},
        .installModelHint = {},
    };
}

void OpenAIStyle::prepareNetworkRequest(QNetworkRequest &networkRequest, const QString &apiKey)
{
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!apiKey.isEmpty())
        networkRequest.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
}

QJsonObject OpenAIStyle::validationTable()
{
    const QJsonArray messages{QJsonObject{{"role", {}}, {"content", {}}}};
    return QJsonObject{{"model", {}},
                       {"messages", messages},
                       {"temperature", {}},
                       {"max_tokens", {}},
                       {"top_p", {}},
                       {"top_k", {}},
                       {"frequency_penalty", {}},
                       {"presence_penalty", {}},
                       {"stop", QJsonArray{}},
                       {"stream", {}}};
}

bool OpenAIStyle::handleResponse(QNetworkReply *reply,
                                 QString &accumulatedResponse,
                                 const StreamOptions &options)
{
    if (!reply)
        return false;

    struct Reader final : LLMCore::StreamLineReader::Handler
    {
        const StreamOptions &options;
        bool isDone = false;

        Reader(const StreamOptions &options, QString &text)
            : Handler(text)
            , options(options)
        {}
        QByteArrayView payloadOf(QByteArrayView line) override
        {
            if (LLMCore::StreamLineReader::isBlank(line))
                return {};
            // The stream's own end marker, which also ends a reply some servers send without a
            // finish reason; after an error the server sends it for a reply it gave up.
            if (line == QByteArrayView("data: [DONE]")) {
                isDone = isDone || !hadServerError();
                return {};
            }
            if (line.startsWith("data:")) {
                line = line.sliced(5);
                return line.startsWith(' ') ? line.sliced(1) : line;
            }
            // Only comment lines are dropped for the marker: a data line whose text happens to
            // mention it is still the model's output.
            if (options.skipProcessingComments
                && line.indexOf(QByteArrayView("OPENROUTER PROCESSING")) >= 0)
                return {};
            return line;
        }
        void onObject(const QJsonObject &object, QByteArrayView json) override
        {
            if (appendPlainDeltaChunk(json, text))
                return;
            const LLMCore::OpenAIMessage message = LLMCore::OpenAIMessage::fromJson(object);
            if (message.hasError()) {
                Logger::instance().log(options.errorPrefix
                                       + LLMCore::ReplyLimits::forLog(message.error));
                serverError(message.error);
                return;
            }
            text += message.getContent();
            isDone = isDone || message.isDone();
        }
        // Event names, comments and broken lines carry no text; they are skipped without a word.
    } reader(options, accumulatedResponse);

    LLMCore::StreamLineReader::read(reply, reader);
    return reader.isDone;
}

} // namespace Tesselo::Providers
