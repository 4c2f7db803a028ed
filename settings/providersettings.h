#pragma once

#include "buttonaspect.h"
#include "credentialaspect.h"

#include <utils/aspects.h>

namespace Tesselo::Settings {

// The API keys of the providers that need one. They live in the credential store, and each
// edit is saved at once, without the page's Apply.
class ProviderSettings final : public Utils::AspectContainer
{
    Q_OBJECT

public:
    ProviderSettings();

    ButtonAspect resetToDefaults{this};

    CredentialAspect openRouterApiKey{this};
    CredentialAspect openAiCompatApiKey{this};
    CredentialAspect claudeApiKey{this};

    void resetSettingsToDefaults();
};

ProviderSettings &providerSettings();

} // namespace Tesselo::Settings
