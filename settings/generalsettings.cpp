/*
 * Holds the settings that switch the plug-in and its logging on, and those that say where
 * completion and chat requests go, together with the options page that shows them. The constructor
 * gives every stored setting a key and a default, reads the saved values, passes the logging
 * switch to the logger, and only then connects signals and sets the layout. Completion and chat
 * have parallel sets of settings under separate keys, so each can use its own server and model.
 * Other code reaches the one shared object through generalSettings().
 */
#include "generalsettings.h"

#include "llmcore/logger.h"
#include "llmcore/tesselotr.h"
#include "settingspageconstants.h"
#include "settingsutils.h"
#include "trconstants.h"

#include <coreplugin/dialogs/ioptionspage.h>
#include <utils/layoutbuilder.h>

namespace Tesselo::Settings {

namespace {

// A local Ollama server; providers append their request paths to it.
const char defaultUrl[] = "http://localhost:11434";

// Decodes a UTF-8 constant into a QString; no translation lookup takes place here.
QString text(const char *constant)
{
    return QString::fromUtf8(constant);
}

} // namespace

GeneralSettings &generalSettings()
{
    // Constructed by whichever caller comes first, be it the options page or a project's settings
    // asking for the general switch.
    static GeneralSettings settings;
    return settings;
}

GeneralSettings::GeneralSettings()
{
    setAutoApply(false);
    setDisplayName(text(TrConstants::GENERAL));

    // The key is the name the value is stored under. Renaming one makes the saved value
    // unreachable, and the setting falls back to its default.
    enableTesselo.setSettingsKey("Tesselo.enableTesselo");
    enableTesselo.setLabel(text(TrConstants::ENABLE_TESSELO));
    enableTesselo.setDefaultValue(true);

    enableLogging.setSettingsKey("Tesselo.enableLogging");
    enableLogging.setLabel(text(TrConstants::ENABLE_LOG));
    enableLogging.setDefaultValue(false);

    resetToDefaults.m_buttonText = text(TrConstants::RESET_TO_DEFAULTS);
    checkSetup.m_buttonText = text(TrConstants::CHECK_SETUP);

    // Shared set-up of the eight line edits below. What differs between them, read-only or with a
    // history, is set after each call.
    const auto initString = [](Utils::StringAspect &aspect,
                               const Utils::Key &key,
                               const char *label,
                               const QString &defaultValue) {
        aspect.setSettingsKey(key);
        aspect.setLabelText(text(label));
        aspect.setDisplayStyle(Utils::StringAspect::LineEditDisplay);
        aspect.setDefaultValue(defaultValue);
    };
    const auto initButton = [](ButtonAspect &button) {
        button.m_buttonText = text(TrConstants::SELECT);
    };

    // The four defaults belong together: the provider, its local URL, a model name and a template
    // for that provider. Changing one alone can leave a new installation with a combination that
    // does not fit.
    initString(ccProvider, "Tesselo.ccProvider", TrConstants::PROVIDER, "Ollama");
    // Provider and template are names to be chosen, not typed, so their fields refuse keyboard
    // input. Model and URL stay editable and offer earlier entries, each from a history under its
    // own key.
    ccProvider.setReadOnly(true);
    initButton(ccSelectProvider);
    initString(ccModel, "Tesselo.ccModel", TrConstants::MODEL, "qwen2.5-coder:7b");
    ccModel.setHistoryCompleter("Tesselo.ccModelHistory");
    initButton(ccSelectModel);
    initString(ccTemplate, "Tesselo.ccTemplate", TrConstants::TEMPLATE, "Ollama Auto FIM");
    ccTemplate.setReadOnly(true);
    initButton(ccSelectTemplate);
    initString(ccUrl, "Tesselo.ccUrl", TrConstants::URL, defaultUrl);
    ccUrl.setHistoryCompleter("Tesselo.ccUrlHistory");
    initButton(ccSetUrl);

    initString(caProvider, "Tesselo.caProvider", TrConstants::PROVIDER, "Ollama");
    caProvider.setReadOnly(true);
    initButton(caSelectProvider);
    initString(caModel, "Tesselo.caModel", TrConstants::MODEL, "qwen2.5-coder:7b");
    caModel.setHistoryCompleter("Tesselo.caModelHistory");
    initButton(caSelectModel);
    // Chat starts with the same provider, model and URL as completion; the template is the default
    // that differs.
    initString(caTemplate, "Tesselo.caTemplate", TrConstants::TEMPLATE, "Ollama Auto Chat");
    caTemplate.setReadOnly(true);
    initButton(caSelectTemplate);
    initString(caUrl, "Tesselo.caUrl", TrConstants::URL, defaultUrl);
    caUrl.setHistoryCompleter("Tesselo.caUrlHistory");
    initButton(caSetUrl);

    readSettings();

    // The handler that follows the check box is not connected until setupConnections(), so the
    // value just read has to be passed to the logger here. Without this line, logging saved as on
    // would not be switched on at start.
    Logger::instance().setLoggingEnabled(enableLogging());

    setupConnections();

    setLayouter([this] {
        using namespace Layouting;
        // In the grids, br ends a row, so each setting shares its row with the button that belongs
        // to it.
        return Column{
            Row{enableTesselo, Stretch(1), resetToDefaults},
            Row{enableLogging, Stretch(1), checkSetup},
            Space(8),
            Group{title(text(TrConstants::CODE_COMPLETION)),
                  Grid{ccProvider,
                       ccSelectProvider,
                       br,
                       ccUrl,
                       ccSetUrl,
                       br,
                       ccModel,
                       ccSelectModel,
                       br,
                       ccTemplate,
                       ccSelectTemplate}},
            Space(8),
            Group{title(text(TrConstants::CHAT_ASSISTANT)),
                  Grid{caProvider,
                       caSelectProvider,
                       br,
                       caUrl,
                       caSetUrl,
                       br,
                       caModel,
                       caSelectModel,
                       br,
                       caTemplate,
                       caSelectTemplate}},
            Stretch(1),
        };
    });
}

// Called once, at the end of the constructor's set-up. A second call would connect the handlers
// again, and one click on the reset button would then run resetPageToDefaults() twice.
void GeneralSettings::setupConnections()
{
    // Logging follows the check box at once, so a person can watch what happens before Apply.
    connect(&enableLogging, &Utils::BaseAspect::volatileValueChanged, this, [this] {
        // Reads the volatile value, because enableLogging() still returns the applied one until
        // Apply.
        Logger::instance().setLoggingEnabled(enableLogging.volatileValue());
    });
    connect(&resetToDefaults, &ButtonAspect::clicked, this, &GeneralSettings::resetPageToDefaults);
}

void GeneralSettings::resetPageToDefaults()
{
    // The settings are written only when the helper returns true; otherwise nothing is stored.
    if (confirmAndResetToDefaults(*this))
        writeSettings();
}

class GeneralSettingsPage final : public Core::IOptionsPage
{
public:
    GeneralSettingsPage()
    {
        setId(Constants::GENERAL_SETTINGS_PAGE_ID);
        setDisplayName(QString::fromUtf8(TrConstants::GENERAL));
        // The first page of the category names it and gives its icon, for all five.
        setCategory(Constants::SETTINGS_CATEGORY);
        setDisplayCategory(QString::fromUtf8(Constants::SETTINGS_DISPLAY_CATEGORY));
        setCategoryIconPath(Utils::FilePath::fromString(Constants::SETTINGS_CATEGORY_ICON));
        // Asked for through a function, so the settings are not constructed while the library is
        // still loading.
        setSettingsProvider([] { return &generalSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const GeneralSettingsPage theGeneralSettingsPage;

} // namespace Tesselo::Settings
