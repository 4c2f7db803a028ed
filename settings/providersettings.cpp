#include "providersettings.h"

#include "credentialstore.h"
#include "llmcore/tesselotr.h"
#include "settingspageconstants.h"
#include "settingsutils.h"
#include "trconstants.h"

#include <core/ioptionspage.h>

namespace Tesselo::Settings {

ProviderSettings &providerSettings()
{
    // See codeCompletionSettings(): the store's first read must not run inside this static's
    // construction.
    CredentialStore::instance();
    static ProviderSettings settings;
    return settings;
}

ProviderSettings::ProviderSettings()
{
    setAutoApply(false);
    setDisplayName(Tr::tr("Provider Settings"));

    resetToDefaults.m_buttonText = QString::fromUtf8(TrConstants::RESET_TO_DEFAULTS);

    // Unlike the rest of the page, a key takes effect as soon as it is edited.
    const auto initKey = [](CredentialAspect &aspect, const Utils::Key &key, const QString &label) {
        initApiKey(aspect, key, label);
        aspect.setAutoApply(true);
    };
    initKey(openRouterApiKey, "Tesselo.openRouterApiKey", Tr::tr("OpenRouter API Key:"));
    initKey(openAiCompatApiKey, "Tesselo.openAiCompatApiKey", Tr::tr("OpenAI Compatible API Key:"));
    initKey(claudeApiKey, "Tesselo.claudeApiKey", Tr::tr("Claude API Key:"));

    readSettings();

    // Every applied change of a key goes to the credential store as it happens (the keys'
    // own change handler); the page's Apply writes nothing of them.
    connect(
        &resetToDefaults, &ButtonAspect::clicked, this, &ProviderSettings::resetSettingsToDefaults);

    setLayouter([this] {
        using namespace Layouting;
        return Column{
            Row{Stretch(1), resetToDefaults},
            Space(8),
            Group{title(Tr::tr("OpenRouter Settings")), Column{openRouterApiKey}},
            Space(8),
            Group{title(Tr::tr("OpenAI Compatible Settings")), Column{openAiCompatApiKey}},
            Space(8),
            Group{title(Tr::tr("Claude Settings")), Column{claudeApiKey}},
            Stretch(1),
        };
    });
}

void ProviderSettings::resetSettingsToDefaults()
{
    confirmAndResetToDefaults(*this);
}

class ProviderSettingsPage final : public Core::IOptionsPage
{
public:
    ProviderSettingsPage()
    {
        setId(Constants::PROVIDER_SETTINGS_PAGE_ID);
        setDisplayName(Tr::tr("Provider Settings"));
        setCategory(Constants::SETTINGS_CATEGORY);
        setSettingsProvider([] { return &providerSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const ProviderSettingsPage theProviderSettingsPage;

} // namespace Tesselo::Settings
