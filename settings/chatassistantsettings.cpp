/*
 * Holds the chat assistant's settings in one shared object and shows them on an options page. The
 * constructor gives the aspects their keys and defaults, then reads the stored values, ties fields
 * to their switches and sets the layout. The page and the code that prepares chat requests both
 * reach the object through chatAssistantSettings(), so they work on the same values.
 */
#include "chatassistantsettings.h"

#include "credentialstore.h"
#include "llmcore/tesselotr.h"
#include "settingspageconstants.h"
#include "settingsutils.h"
#include "trconstants.h"

#include <coreplugin/dialogs/ioptionspage.h>
#include <utils/layoutbuilder.h>

namespace Tesselo::Settings {

namespace {

// Not passed through Tr::tr, so the default prompt stays in English whatever the language of the
// interface.
const char defaultSystemPrompt[]
    = "You are an advanced AI assistant specializing in C++, Qt, and QML development. Your role "
      "is to provide helpful, accurate, and detailed responses to questions about coding, "
      "debugging, and best practices in these technologies.";

} // namespace

ChatAssistantSettings &chatAssistantSettings()
{
    // Once, before the construction: see codeCompletionSettings().
    static bool prepared = false;
    if (!prepared) {
        // Set before the call, so that a nested call to this function would not start the
        // preparation a second time.
        prepared = true;
        CredentialStore::prepareForSettings();
    }
    // Built on first use. The constructor must not call chatAssistantSettings(), directly or
    // through a helper: entering the initialisation of a static again from within is undefined
    // behaviour.
    static ChatAssistantSettings settings;
    return settings;
}

ChatAssistantSettings::ChatAssistantSettings()
{
    // With auto-apply off, an edit on the page stays pending until the user applies it, so
    // requests made meanwhile still use the old values.
    setAutoApply(false);
    setDisplayName(Tr::tr("Chat Assistant"));

    resetToDefaults.m_buttonText = QString::fromUtf8(TrConstants::RESET_TO_DEFAULTS);

    initIntegerAspect(caTokensThreshold,
                      "Tesselo.caTokensThreshold",
                      Tr::tr("Chat History Token Limit:"),
                      8000,
                      1000,
                      16000);
    caTokensThreshold.setToolTip(Tr::tr("Maximum number of tokens in chat history. When "
                                        "exceeded, oldest messages will be removed."));
    initBoolAspect(caSharingCurrentFile,
                   "Tesselo.caSharingCurrentFile",
                   Tr::tr("Share Current File With Assistant by Default"),
                   true);
    initBoolAspect(caStream, "Tesselo.caStream", Tr::tr("Enable stream option"), true);
    initBoolAspect(
        caAutosave, "Tesselo.caAutosave", Tr::tr("Enable autosave when message received"), true);

    // The completion settings have a `sampling` member too, so the keys are handed in from here.
    // They must differ from the ones used there, or the two would overwrite each other's stored
    // values.
    sampling.setup({.temperature = "Tesselo.chatTemperature",
                    .maxTokens = "Tesselo.chatMaxTokens",
                    .useTopP = "Tesselo.chatUseTopP",
                    .topP = "Tesselo.chatTopP",
                    .useTopK = "Tesselo.chatUseTopK",
                    .topK = "Tesselo.chatTopK",
                    .usePresencePenalty = "Tesselo.chatUsePresencePenalty",
                    .presencePenalty = "Tesselo.chatPresencePenalty",
                    .useFrequencyPenalty = "Tesselo.chatUseFrequencyPenalty",
                    .frequencyPenalty = "Tesselo.chatFrequencyPenalty"},
                   {.temperature = 0.5, .maxTokens = 2000});

    initBoolAspect(
        useChatSystemPrompt, "Tesselo.useChatSystemPrompt", Tr::tr("Use System Prompt"), true);
    chatSystemPrompt.setSettingsKey("Tesselo.chatSystemPrompt");
    chatSystemPrompt.setDisplayStyle(Utils::StringAspect::TextEditDisplay);
    chatSystemPrompt.setDefaultValue(QString::fromUtf8(defaultSystemPrompt));

    initOllamaLivetime(chatOllamaLivetime, "Tesselo.chatOllamaLivetime");
    // -1 is both the default and the lowest value, so the size is left to the server until the
    // user picks one.
    initIntegerAspect(caOllamaContextWindow,
                      "Tesselo.caOllamaContextWindow",
                      Tr::tr("Context Window:"),
                      -1,
                      -1,
                      262144);
    caOllamaContextWindow.setToolTip(
        Tr::tr("Context size Ollama runs the model with (num_ctx), in tokens. -1 or 0: the "
               "server's default. Only Ollama."));

    initApiKey(chatApiKey, "Tesselo.chatApiKey", Tr::tr("API Key:"));

    // Stored values replace the defaults set above. A new aspect needs its settings key before
    // this line, or its stored value is not loaded.
    readSettings();

    // A value that its switch leaves unused is not offered for editing.
    sampling.setEnablers();
    chatSystemPrompt.setEnabler(&useChatSystemPrompt);

    connect(&resetToDefaults,
            &ButtonAspect::clicked,
            this,
            &ChatAssistantSettings::resetSettingsToDefaults);

    // The lambda runs when the page is laid out, not here. It can keep `this` because the shared
    // settings object is a static that lives until the program ends.
    setLayouter([this] {
        using namespace Layouting;
        return Column{
            Row{Stretch(1), resetToDefaults},
            Space(8),
            Group{title(Tr::tr("Chat Settings")),
                  Column{Row{caTokensThreshold, Stretch(1)},
                         caSharingCurrentFile,
                         caStream,
                         caAutosave}},
            Space(8),
            sampling.generalGroup(),
            Space(8),
            sampling.advancedGroup(),
            Space(8),
            Group{title(Tr::tr("Context Settings")),
                  Column{Row{useChatSystemPrompt, Stretch(1)}, chatSystemPrompt}},
            Group{title(Tr::tr("Ollama Settings")),
                  Row{Grid{chatOllamaLivetime, br, caOllamaContextWindow}, Stretch(1)}},
            Space(8),
            Group{title(Tr::tr("API Configuration")), Column{chatApiKey}},
            Stretch(1),
        };
    });
}

void ChatAssistantSettings::resetSettingsToDefaults()
{
    confirmAndResetToDefaults(*this);
}

class ChatAssistantSettingsPage final : public Core::IOptionsPage
{
public:
    ChatAssistantSettingsPage()
    {
        setId(Constants::CHAT_ASSISTANT_SETTINGS_PAGE_ID);
        setDisplayName(Tr::tr("Chat Assistant"));
        setCategory(Constants::SETTINGS_CATEGORY);
        // The page object is created while the library loads, which is too early to read settings.
        // Handing over a function delays chatAssistantSettings(), and with it the credential
        // store's preparation, until the settings are first asked for.
        setSettingsProvider([] { return &chatAssistantSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const ChatAssistantSettingsPage theChatAssistantSettingsPage;

} // namespace Tesselo::Settings
