#pragma once

namespace Tesselo::Providers {

// Creates the five providers and hands them to the ProvidersManager, which owns them, in the
// order the selection dialogs list them. Called once at start-up, before the templates.
void registerProviders();

} // namespace Tesselo::Providers
