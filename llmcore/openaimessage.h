#pragma once

#include <QJsonObject>
#include <QString>

namespace Tesselo::LLMCore {

// One chunk object of an OpenAI-style chat-completions stream, or a whole non-streamed reply.
class OpenAIMessage
{
public:
    QString content;
    QString finishReason;
    QString error;
    bool done = false;
    int promptTokens = 0;
    int completionTokens = 0;
    int totalTokens = 0;

    static OpenAIMessage fromJson(const QJsonObject &object);

    QString getContent() const;
    bool hasError() const;
    bool isDone() const;
};

} // namespace Tesselo::LLMCore
