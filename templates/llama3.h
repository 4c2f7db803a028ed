#pragma once

#include "llmcore/prompttemplate.h"

namespace Tesselo::Templates {

// Wraps every message in Llama 3 header and end-of-turn markers.
class Llama3 : public LLMCore::PromptTemplate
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
