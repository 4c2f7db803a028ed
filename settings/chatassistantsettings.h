#pragma once

#include "buttonaspect.h"
#include "credentialaspect.h"
#include "samplingsettings.h"

#include "llmcore/tesselo_global.h"

#include <utils/aspects.h>

namespace Tesselo::Settings {

// The chat assistant: how much history is sent, file sharing and autosave, the sampling
// parameters of chat requests, the chat system prompt and the Ollama options. Edits take effect
// on Apply.
class TESSELO_EXPORT ChatAssistantSettings final : public Utils::AspectContainer
{
    Q_OBJECT

public:
    ChatAssistantSettings();

    ButtonAspect resetToDefaults{this};

    // Chat
    Utils::IntegerAspect caTokensThreshold{this};
    Utils::BoolAspect caSharingCurrentFile{this};
    Utils::BoolAspect caStream{this};
    Utils::BoolAspect caAutosave{this};

    // General and advanced parameters: chatTemperature, chatMaxTokens, chatUseTopP, chatTopP,
    // chatUseTopK, chatTopK, chatUsePresencePenalty, chatPresencePenalty,
    // chatUseFrequencyPenalty, chatFrequencyPenalty.
    SamplingSettings sampling{this};

    // Context
    Utils::BoolAspect useChatSystemPrompt{this};
    Utils::StringAspect chatSystemPrompt{this};

    // Ollama
    Utils::StringAspect chatOllamaLivetime{this};
    Utils::IntegerAspect caOllamaContextWindow{this};

    // API
    CredentialAspect chatApiKey{this};

    void resetSettingsToDefaults();
};

TESSELO_EXPORT ChatAssistantSettings &chatAssistantSettings();

} // namespace Tesselo::Settings
