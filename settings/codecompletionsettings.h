#pragma once

#include "buttonaspect.h"
#include "credentialaspect.h"
#include "samplingsettings.h"

#include <utils/aspects.h>

namespace Tesselo::Settings {

// Everything that shapes a completion request: when it triggers, how much context is read, the
// sampling parameters, the system prompt and the Ollama options. Edits take effect on Apply.
class CodeCompletionSettings final : public Utils::AspectContainer
{
    Q_OBJECT

public:
    CodeCompletionSettings();

    ButtonAspect resetToDefaults{this};

    // Auto completion
    Utils::BoolAspect ccAutoCompletion{this};
    Utils::BoolAspect ccMultilineCompletion{this};
    Utils::BoolAspect ccStream{this};
    Utils::BoolAspect ccSmartProcessInstructText{this};
    Utils::IntegerAspect startSuggestionTimer{this};
    Utils::IntegerAspect autoCompletionCharThreshold{this};
    Utils::IntegerAspect autoCompletionTypingInterval{this};

    // General and advanced parameters: ccTemperature, ccMaxTokens, ccUseTopP, ccTopP,
    // ccUseTopK, ccTopK, ccUsePresencePenalty, ccPresencePenalty, fimUseFrequencyPenalty,
    // fimFrequencyPenalty.
    SamplingSettings sampling{this};

    // Context
    Utils::BoolAspect ccReadFullFile{this};
    // Not stored: the opposite of ccReadFullFile, shown beside the line count.
    Utils::BoolAspect readStringsBeforeCursorToggle{this};
    Utils::IntegerAspect ccReadStringsBeforeCursor{this};
    Utils::IntegerAspect ccReadStringsAfterCursor{this};
    Utils::BoolAspect ccUseSystemPrompt{this};
    Utils::StringAspect ccSystemPrompt{this};
    Utils::BoolAspect ccUseFilePathInContext{this};
    Utils::BoolAspect ccUseProjectChangesCache{this};
    Utils::IntegerAspect ccMaxChangesCacheSize{this};

    // Ollama
    Utils::StringAspect fimOllamaLivetime{this};
    Utils::IntegerAspect ccOllamaContextWindow{this};

    // API
    CredentialAspect apiKey{this};

    void resetSettingsToDefaults();

private:
    void setupConnections();
};

CodeCompletionSettings &codeCompletionSettings();

} // namespace Tesselo::Settings
