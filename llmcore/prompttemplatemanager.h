#pragma once

#include "prompttemplate.h"

#include <QMap>
#include <QStringList>

namespace Tesselo::LLMCore {

// The registry of prompt formats. fimTemplates holds every template and owns them;
// chatTemplates holds the chat-type ones again, not owned a second time.
class PromptTemplateManager
{
public:
    static PromptTemplateManager *instance();
    ~PromptTemplateManager();

    template<typename T>
    void registerTemplate()
    {
        auto *promptTemplate = new T;
        const QString name = promptTemplate->name();
        // A name registered twice replaces the earlier template, which is then dropped from
        // both maps and deleted once.
        if (PromptTemplate *previous = fimTemplates.value(name)) {
            chatTemplates.remove(name);
            delete previous;
        }
        fimTemplates.insert(name, promptTemplate);
        if (promptTemplate->type() == TemplateType::Chat)
            chatTemplates.insert(name, promptTemplate);
    }

    PromptTemplate *getFimTemplateByName(const QString &name) const;
    PromptTemplate *getChatTemplateByName(const QString &name) const;
    QStringList fimTemplatesNames() const;
    QStringList chatTemplatesNames() const;

private:
    PromptTemplateManager() = default;
    PromptTemplateManager(const PromptTemplateManager &) = delete;
    PromptTemplateManager &operator=(const PromptTemplateManager &) = delete;

    QMap<QString, PromptTemplate *> fimTemplates;
    QMap<QString, PromptTemplate *> chatTemplates;
};

} // namespace Tesselo::LLMCore
