/*
 * Turns Ollama's JSON replies into message values, one per JSON object. Raw bytes go through
 * fromJson, which picks out one object and hands it to fromJsonObject for a full read;
 * fromStreamChunk takes an already parsed object and fills fewer fields. Both readers choose the
 * variant alternative from the given type, and getContent later goes by that alternative, so
 * callers need not pass the type again. An empty object becomes a message whose error is set,
 * which hasError reports.
 */
#include "ollamamessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <string_view>

namespace Tesselo::LLMCore {

QJsonObject OllamaMessage::parseJsonFromData(const QByteArray &data)
{
    // A line that fails to parse is passed over, so a cut-off first line does not hide a whole one
    // after it. The first line that parses ends the search: if it is an array, object() is empty
    // and fromJson reports an invalid response.
    for (const QByteArray &piece : data.split('\n')) {
        if (piece.trimmed().isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(piece, &parseError);
        if (parseError.error == QJsonParseError::NoError && !document.isNull())
            return document.object();
    }
    return {};
}

OllamaMessage OllamaMessage::fromJson(const QByteArray &data, Type type)
{
    return fromJsonObject(parseJsonFromData(data), type);
}

OllamaMessage OllamaMessage::fromJsonObject(const QJsonObject &object, Type type)
{
    OllamaMessage message;
    if (object.isEmpty()) {
        message.error = QStringLiteral("Invalid JSON response");
        return message;
    }

    message.model = object.value(QLatin1String("model")).toString();
    message.createdAt
        = QDateTime::fromString(object.value(QLatin1String("created_at")).toString(), Qt::ISODate);
    message.done = object.value(QLatin1String("done")).toBool();
    message.doneReason = object.value(QLatin1String("done_reason")).toString();
    message.error = object.value(QLatin1String("error")).toString();

    if (type == Type::Chat) {
        const QJsonObject chatMessage = object.value(QLatin1String("message")).toObject();
        message.response = ChatResponse{chatMessage.value(QLatin1String("role")).toString(),
                                        chatMessage.value(QLatin1String("content")).toString()};
    } else {
        GenerateResponse generate;
        generate.response = object.value(QLatin1String("response")).toString();
        if (message.done && object.contains(QLatin1String("context"))) {
            const QJsonArray context = object.value(QLatin1String("context")).toArray();
            generate.context.reserve(context.size());
            for (const QJsonValue &token : context)
                generate.context.append(token.toInt());
        }
        message.response = std::move(generate);
        if (!message.done)
            return message;
    }

    if (message.done) {
        // Goes through QVariant because toInt() gives its default for values beyond int: a
        // duration of 3000000000 would read as 0. A missing key also gives 0.
        const auto metric = [&object](const char *key) {
            return object.value(QLatin1String(key)).toVariant().toLongLong();
        };
        message.metrics.totalDuration = metric("total_duration");
        message.metrics.loadDuration = metric("load_duration");
        message.metrics.promptEvalCount = metric("prompt_eval_count");
        message.metrics.promptEvalDuration = metric("prompt_eval_duration");
        message.metrics.evalCount = metric("eval_count");
        message.metrics.evalDuration = metric("eval_duration");
    }
    return message;
}

OllamaMessage
OllamaMessage::fromStreamChunk(const QJsonObject &object, Type type, QByteArrayView json)
{
    OllamaMessage message;
    if (object.isEmpty()) {
        message.error = QStringLiteral("Invalid JSON response");
        return message;
    }
    // A key can be spelt with escapes, so only text without the word and without any \u escape
    // surely has no "error"; the literal true cannot be escaped, so text without it is not done.
    const std::string_view text(json.data(), size_t(json.size()));
    // Without the source text every test passes, so no lookup is skipped on its account.
    const auto holds = [&text](std::string_view word) {
        return text.empty() || text.find(word) != std::string_view::npos;
    };
    if (holds("error") || holds("\\u"))
        message.error = object.value(QLatin1String("error")).toString();
    // A match only permits the lookup: content holding the word true passes this test, yet a false
    // done value still leaves done false.
    if (holds("true"))
        message.done = object.value(QLatin1String("done")).toBool();
    if (message.done)
        message.doneReason = object.value(QLatin1String("done_reason")).toString();
    if (type == Type::Chat) {
        const QJsonObject chatMessage = object.value(QLatin1String("message")).toObject();
        message.response = ChatResponse{chatMessage.value(QLatin1String("role")).toString(),
                                        chatMessage.value(QLatin1String("content")).toString()};
    } else {
        message.response = GenerateResponse{object.value(QLatin1String("response")).toString(), {}};
    }
    return message;
}

QString OllamaMessage::getContent() const
{
    if (const auto *generate = std::get_if<GenerateResponse>(&response))
        return generate->response;
    // With two alternatives, a failed get_if leaves only ChatResponse; a third one could make
    // std::get throw here. A message left at its default holds GenerateResponse, so an invalid
    // chat reply gives empty text.
    return std::get<ChatResponse>(response).content;
}

bool OllamaMessage::hasError() const
{
    return !error.isEmpty();
}

} // namespace Tesselo::LLMCore
