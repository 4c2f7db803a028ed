#pragma once

#include "llmcore/prompttemplate.h"

namespace Tesselo::Templates {

// Hands prefix and suffix to an Ollama server, which applies the fill-in-the-middle format
// recorded in the model file.
class OllamaAutoFim : public LLMCore::PromptTemplate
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
