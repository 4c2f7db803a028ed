#pragma once

#include "llmcore/prompttemplate.h"

namespace Tesselo::Templates {

// Sends the messages unchanged; the server applies whatever format the model needs.
class ClaudeChat : public LLMCore::PromptTemplate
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
