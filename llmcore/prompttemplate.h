#pragma once

#include "llmtypes.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Tesselo::LLMCore {

// One prompt format. Implementations are stateless: one shared instance serves all requests
// and reads any setting it needs at the moment of the call.
class PromptTemplate
{
public:
    virtual ~PromptTemplate() = default;
    virtual TemplateType type() const = 0;
    virtual QString name() const = 0;
    // Format string of a FIM template with %1 (prefix) and %2 (suffix); empty for chat.
    virtual QString promptTemplate() const = 0;
    virtual QStringList stopWords() const = 0;
    virtual void prepareRequest(QJsonObject &request, const ContextData &context) const = 0;
    virtual QString description() const = 0;
};

} // namespace Tesselo::LLMCore
