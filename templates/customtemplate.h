#pragma once

#include "llmcore/prompttemplate.h"

namespace Tesselo::Templates {

// The user's own request template: a JSON object from the custom prompt settings whose string
// values may hold the instructions, prefix and suffix placeholders. Its members are written over
// the body.
class CustomTemplate : public LLMCore::PromptTemplate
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
