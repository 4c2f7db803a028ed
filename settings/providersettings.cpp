#include "providersettings.h"

#include "credentialstore.h"
#include "llmcore/tesselotr.h"
#include "settingspageconstants.h"
#include "settingsutils.h"
#include "trconstants.h"

#include <coreplugin/dialogs/ioptionspage.h>
#include <utils/layoutbuilder.h>
#include <utils/theme/theme.h>

#include <QLabel>

namespace Tesselo::Settings {

ProviderSettings &providerSettings()
{
    // Once, before the construction: see codeCompletionSettings().
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        CredentialStore::prepareForSettings();
    }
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
        // Shown while the keys cannot be kept beyond this session, where the user enters them.
        auto storeWarning = new QLabel(
            Tr::tr("The desktop's credential store is not available: keys entered here are kept "
                   "only until Tesselo Host exits."));
        storeWarning->setWordWrap(true);
        QPalette palette = storeWarning->palette();
        palette.setColor(QPalette::WindowText, Utils::creatorColor(Utils::Theme::TextColorError));
        storeWarning->setPalette(palette);
        CredentialStore &credentials = CredentialStore::instance();
        // Hidden before it has a parent; showing it now would open it as a window of its own.
        if (credentials.isAvailable())
            storeWarning->hide();
        connect(&credentials,
                &CredentialStore::availabilityChanged,
                storeWarning,
                [storeWarning](bool available) { storeWarning->setVisible(!available); });
        return Column{
            Row{Stretch(1), resetToDefaults},
            storeWarning,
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
