#pragma once

namespace Tesselo::Templates {

// Creates the fourteen prompt templates and hands them to the PromptTemplateManager, which owns
// them. Called once at start-up, after the providers are registered.
void registerTemplates();

} // namespace Tesselo::Templates
