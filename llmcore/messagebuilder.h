#pragma once

#include "llmtypes.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace Tesselo::LLMCore {

class PromptTemplate;

// Writes the prompt part of a code-completion body in the Ollama or the OpenAI shape, then lets
// the template add or rewrite its own fields. The template runs last, so it has the final word.
class MessageBuilder
{
public:
    static const QString SYSTEM_ROLE;
    static const QString USER_ROLE;
    static const QString ASSISTANT_ROLE;

    MessageBuilder &addSystemMessage(const QString &text);
    MessageBuilder &addUserMessage(const QString &text);
    MessageBuilder &addSuffix(const QString &text);
    MessageBuilder &addtTokenizer(PromptTemplate *promptTemplate);

    QString roleToString(MessageRole role) const;

    void saveTo(QJsonObject &request, ProvidersApi api) const;

private:
    QString systemMessage;
    QString suffix;
    QList<Message> messages;
    PromptTemplate *promptTemplate = nullptr; // not owned
};

} // namespace Tesselo::LLMCore
