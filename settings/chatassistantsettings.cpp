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

const char defaultSystemPrompt[]
    = "You are an advanced AI assistant specializing in C++, Qt, and QML development. Your role "
      "is to provide helpful, accurate, and detailed responses to questions about coding, "
      "debugging, and best practices in these technologies.";

} // namespace

ChatAssistantSettings &chatAssistantSettings()
{
    // See codeCompletionSettings(): the store's first read must not run inside this static's
    // construction.
    CredentialStore::instance();
    static ChatAssistantSettings settings;
    return settings;
}

ChatAssistantSettings::ChatAssistantSettings()
{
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

    initDoubleAspect(
        chatTemperature, "Tesselo.chatTemperature", Tr::tr("Temperature:"), 0.5, 0.0, 2.0);
    initIntegerAspect(
        chatMaxTokens, "Tesselo.chatMaxTokens", Tr::tr("Max Tokens:"), 2000, -1, 10000);

    initBoolAspect(chatUseTopP, "Tesselo.chatUseTopP", Tr::tr("Top P:"), false);
    initDoubleAspect(chatTopP, "Tesselo.chatTopP", {}, 0.9, 0.0, 1.0);
    initBoolAspect(chatUseTopK, "Tesselo.chatUseTopK", Tr::tr("Top K:"), false);
    initIntegerAspect(chatTopK, "Tesselo.chatTopK", {}, 50, 1, 1000);
    initBoolAspect(chatUsePresencePenalty,
                   "Tesselo.chatUsePresencePenalty",
                   Tr::tr("Presence Penalty:"),
                   false);
    initDoubleAspect(chatPresencePenalty, "Tesselo.chatPresencePenalty", {}, 0.0, -2.0, 2.0);
    initBoolAspect(chatUseFrequencyPenalty,
                   "Tesselo.chatUseFrequencyPenalty",
                   Tr::tr("Frequency Penalty:"),
                   false);
    initDoubleAspect(chatFrequencyPenalty, "Tesselo.chatFrequencyPenalty", {}, 0.0, -2.0, 2.0);

    initBoolAspect(
        useChatSystemPrompt, "Tesselo.useChatSystemPrompt", Tr::tr("Use System Prompt"), true);
    chatSystemPrompt.setSettingsKey("Tesselo.chatSystemPrompt");
    chatSystemPrompt.setDisplayStyle(Utils::StringAspect::TextEditDisplay);
    chatSystemPrompt.setDefaultValue(QString::fromUtf8(defaultSystemPrompt));

    initOllamaLivetime(chatOllamaLivetime, "Tesselo.chatOllamaLivetime");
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

    readSettings();

    // A value that its switch leaves unused is not offered for editing.
    chatTopP.setEnabler(&chatUseTopP);
    chatTopK.setEnabler(&chatUseTopK);
    chatPresencePenalty.setEnabler(&chatUsePresencePenalty);
    chatFrequencyPenalty.setEnabler(&chatUseFrequencyPenalty);
    chatSystemPrompt.setEnabler(&useChatSystemPrompt);

    connect(&resetToDefaults,
            &ButtonAspect::clicked,
            this,
            &ChatAssistantSettings::resetSettingsToDefaults);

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
            Group{title(Tr::tr("General Parameters")),
                  Row{Grid{chatTemperature, br, chatMaxTokens}, Stretch(1)}},
            Space(8),
            Group{title(Tr::tr("Advanced Parameters")),
                  Row{Grid{chatUseTopP,
                           chatTopP,
                           br,
                           chatUseTopK,
                           chatTopK,
                           br,
                           chatUsePresencePenalty,
                           chatPresencePenalty,
                           br,
                           chatUseFrequencyPenalty,
                           chatFrequencyPenalty},
                      Stretch(1)}},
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
        setSettingsProvider([] { return &chatAssistantSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const ChatAssistantSettingsPage theChatAssistantSettingsPage;

} // namespace Tesselo::Settings
