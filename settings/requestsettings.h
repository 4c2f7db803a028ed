#pragma once

#include "llmcore/requestbuilder.h"

namespace Tesselo::Settings {

// What a request reads of the settings as they are applied now, as values (strings expanded).
// Call on the GUI thread, once, when the request starts.
LLMCore::CompletionRequestSettings completionRequestSettings();
LLMCore::ChatRequestSettings chatRequestSettings();

} // namespace Tesselo::Settings
