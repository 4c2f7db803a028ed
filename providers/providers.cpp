/*
 * Fills the shared providers manager, one call per provider type; a new provider needs its include
 * and its call here.
 */
#include "providers.h"

#include "claudeprovider.h"
#include "lmstudioprovider.h"
#include "ollamaprovider.h"
#include "openaicompatprovider.h"
#include "openrouterprovider.h"

#include "llmcore/providersmanager.h"

namespace Tesselo::Providers {

void registerProviders()
{
    auto &providers = *LLMCore::ProvidersManager::instance();
    // Users see this sequence, so place a new call where its entry should appear.
    providers.registerProvider<OllamaProvider>();
    providers.registerProvider<LMStudioProvider>();
    providers.registerProvider<OpenAICompatProvider>();
    providers.registerProvider<OpenRouterProvider>();
    providers.registerProvider<ClaudeProvider>();
}

} // namespace Tesselo::Providers
