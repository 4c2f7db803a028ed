#pragma once

#include "llmcore/prompttemplate.h"

namespace Tesselo::Templates {

// Serves code completion through a chat API: the user turn becomes an instruction to fill the
// gap between the two code parts.
class ClaudeCodeCompletion : public LLMCore::PromptTemplate
{
public:
    LLMCore::TemplateType type() const override;
    QString name() const override;
    QString promptTemplate() const override;
    QStringList stopWords() const override;
    void prepareRequest(QJsonObject &request, const LLMCore::ContextData &context) const override;
    QString description() const override;
};

} // namespace Tesselo::Templates
