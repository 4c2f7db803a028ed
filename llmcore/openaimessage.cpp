/*
 * Reads an OpenAI-style JSON object into a flat message, taking either an error alone or the first
 * choice's text and finish reason plus the token counts. Streamed and whole replies share
 * fromJson, and the accessors then read the stored fields.
 */
#include "openaimessage.h"

#include <QJsonArray>

namespace Tesselo::LLMCore {

OpenAIMessage OpenAIMessage::fromJson(const QJsonObject &object)
{
    OpenAIMessage message;

    const auto errorIt = object.constFind(QLatin1String("error"));
    if (errorIt != object.constEnd()) {
        // Most servers send an object with a message; some send the message alone.
        message.error = errorIt->isString()
                            ? errorIt->toString()
                            : errorIt->toObject().value(QLatin1String("message")).toString();
        return message;
    }

    const QJsonArray choices = object.value(QLatin1String("choices")).toArray();
    if (!choices.isEmpty()) {
        const QJsonObject choice = choices.first().toObject();
        // A streamed chunk carries delta and a whole reply message; delta wins if both are
        // present, even when it has no content.
        const auto deltaIt = choice.constFind(QLatin1String("delta"));
        if (deltaIt != choice.constEnd()) {
            message.content = deltaIt->toObject().value(QLatin1String("content")).toString();
        } else {
            const auto messageIt = choice.constFind(QLatin1String("message"));
            if (messageIt != choice.constEnd())
                message.content = messageIt->toObject().value(QLatin1String("content")).toString();
        }
        // A null or missing finish_reason reads as an empty string, so the message stays not done;
        // any other text, such as tool_calls, sets done.
        message.finishReason = choice.value(QLatin1String("finish_reason")).toString();
        message.done = !message.finishReason.isEmpty();
    }

    // Read outside the choices test, because a usage chunk may come with an empty choices array.
    const auto usageIt = object.constFind(QLatin1String("usage"));
    if (usageIt != object.constEnd()) {
        const QJsonObject usage = usageIt->toObject();
        message.promptTokens = usage.value(QLatin1String("prompt_tokens")).toInt();
        message.completionTokens = usage.value(QLatin1String("completion_tokens")).toInt();
        message.totalTokens = usage.value(QLatin1String("total_tokens")).toInt();
    }
    return message;
}

QString OpenAIMessage::getContent() const
{
    return content;
}

bool OpenAIMessage::hasError() const
{
    return !error.isEmpty();
}

bool OpenAIMessage::isDone() const
{
    return done || finishReason == QLatin1String("stop") || finishReason == QLatin1String("length");
}

} // namespace Tesselo::LLMCore
