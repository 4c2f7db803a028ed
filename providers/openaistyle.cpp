#include "openaistyle.h"

#include "settingsreader.h"

#include "llmcore/openaimessage.h"
#include "llmcore/streamlinereader.h"
#include "plugin/logger.h"

#include <QJsonArray>
#include <QNetworkReply>

namespace Tesselo::Providers {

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

    const SamplingParameters parameters = SettingsReader::samplingParameters(type);
    request.insert(QLatin1String("max_tokens"), parameters.maxTokens);
    request.insert(QLatin1String("temperature"), parameters.temperature);
    if (parameters.topP)
        request.insert(QLatin1String("top_p"), *parameters.topP);
    if (parameters.topK)
        request.insert(QLatin1String("top_k"), *parameters.topK);
    if (parameters.frequencyPenalty)
        request.insert(QLatin1String("frequency_penalty"), *parameters.frequencyPenalty);
    if (parameters.presencePenalty)
        request.insert(QLatin1String("presence_penalty"), *parameters.presencePenalty);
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
        QString &text;
        bool isDone = false;

        Reader(const StreamOptions &options, QString &text)
            : options(options)
            , text(text)
        {}
        QByteArrayView payloadOf(QByteArrayView line) override
        {
            if (LLMCore::StreamLineReader::isBlank(line) || line == QByteArrayView("data: [DONE]"))
                return {};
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
        void onObject(const QJsonObject &object, QByteArrayView) override
        {
            const LLMCore::OpenAIMessage message = LLMCore::OpenAIMessage::fromJson(object);
            if (message.hasError()) {
                Logger::instance().log(options.errorPrefix + message.error);
                return;
            }
            text += message.getContent();
            isDone = isDone || message.isDone();
        }
        // Event names, comments and broken lines carry no text; they are skipped without a word.
    } reader(options, accumulatedResponse);

    LLMCore::StreamLineReader::read(reply, reply->isFinished(), reader);
    return reader.isDone;
}

} // namespace Tesselo::Providers
