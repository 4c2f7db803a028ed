/*
 * Declares the Llama 2 chat template, whose prepareRequest() edits the messages in the request
 * body in place and makes no use of the context.
 */
#pragma once

#include "llmcore/prompttemplate.h"

namespace Tesselo::Templates {

// Wraps messages in Llama 2 instruction markers.
class Llama2 : public LLMCore::PromptTemplate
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
