#include "claudecodecompletion.h"

#include <QJsonArray>

namespace Tesselo::Templates {

LLMCore::TemplateType ClaudeCodeCompletion::type() const
{
    return LLMCore::TemplateType::Chat;
}

QString ClaudeCodeCompletion::name() const
{
    return QStringLiteral("Claude Code Completion");
}

QString ClaudeCodeCompletion::promptTemplate() const
{
    return {};
}

QStringList ClaudeCodeCompletion::stopWords() const
{
    return {};
}

void ClaudeCodeCompletion::prepareRequest(QJsonObject &request,
                                          const LLMCore::ContextData &context) const
{
    QJsonArray messages = request.value("messages").toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!messages.at(i).isObject())
            continue;
        QJsonObject message = messages.at(i).toObject();
        if (message.value("role").toString() == "user") {
            message["content"] = QStringLiteral("Complete the code ONLY between these parts:\n"
                                                "Before: %1\nAfter: %2\n")
                                     .arg(context.prefix, context.suffix);
        }
        messages[i] = message;
    }
    request["messages"] = messages;
}

QString ClaudeCodeCompletion::description() const
{
    return QStringLiteral("Claude Chat for code completion");
}

} // namespace Tesselo::Templates
