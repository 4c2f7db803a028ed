/*
 * Registers the prompt templates with the one shared PromptTemplateManager. Each class is named as
 * a template argument, so its header has to be included here.
 */
#include "templates.h"

#include "alpaca.h"
#include "basicchat.h"
#include "chatml.h"
#include "claudechat.h"
#include "claudecodecompletion.h"
#include "codellamafim.h"
#include "customtemplate.h"
#include "deepseekcoderfim.h"
#include "llama2.h"
#include "llama3.h"
#include "ollamaautochat.h"
#include "ollamaautofim.h"
#include "qwenfim.h"
#include "starcoder2fim.h"

#include "llmcore/prompttemplatemanager.h"

namespace Tesselo::Templates {

void registerTemplates()
{
    auto *manager = LLMCore::PromptTemplateManager::instance();
    // The first six classes report the type Fim and the other eight Chat. ClaudeCodeCompletion is
    // among the latter, although it serves completion.
    manager->registerTemplate<CodeLlamaFim>();
    manager->registerTemplate<StarCoder2Fim>();
    manager->registerTemplate<DeepSeekCoderFim>();
    manager->registerTemplate<CustomTemplate>();
    manager->registerTemplate<QwenFim>();
    manager->registerTemplate<OllamaAutoFim>();
    manager->registerTemplate<OllamaAutoChat>();
    manager->registerTemplate<BasicChat>();
    manager->registerTemplate<Llama3>();
    manager->registerTemplate<ChatML>();
    manager->registerTemplate<Alpaca>();
    manager->registerTemplate<Llama2>();
    manager->registerTemplate<ClaudeCodeCompletion>();
    manager->registerTemplate<ClaudeChat>();
}

} // namespace Tesselo::Templates
