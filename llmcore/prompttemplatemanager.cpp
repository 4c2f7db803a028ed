/*
 * Gives out the shared template registry and looks templates up by name, with null for an unknown
 * one.
 */
#include "prompttemplatemanager.h"

namespace Tesselo::LLMCore {

PromptTemplateManager *PromptTemplateManager::instance()
{
    // Built on the first call and destroyed at program exit, so template pointers must not be used
    // after that.
    static PromptTemplateManager theManager;
    return &theManager;
}

PromptTemplateManager::~PromptTemplateManager()
{
    // fimTemplates holds every template; chatTemplates only repeats some of them.
    qDeleteAll(fimTemplates);
    fimTemplates.clear();
    chatTemplates.clear();
}

PromptTemplate *PromptTemplateManager::getFimTemplateByName(const QString &name) const
{
    return fimTemplates.value(name, nullptr);
}

// The name of a template that is not of chat type gives null here.
PromptTemplate *PromptTemplateManager::getChatTemplateByName(const QString &name) const
{
    return chatTemplates.value(name, nullptr);
}

QStringList PromptTemplateManager::fimTemplatesNames() const
{
    return fimTemplates.keys();
}

QStringList PromptTemplateManager::chatTemplatesNames() const
{
    return chatTemplates.keys();
}

} // namespace Tesselo::LLMCore
