#pragma once

#include "llmcore/prompttemplate.h"

namespace Tesselo::Templates {

// Lays messages out as Alpaca instruction and response sections.
class Alpaca : public LLMCore::PromptTemplate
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
