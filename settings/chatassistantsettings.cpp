#include "chatassistantsettings.h"

#include "credentialstore.h"
#include "settingspageconstants.h"
#include "settingstr.h"
#include "settingsutils.h"
#include "trconstants.h"

#include <core/icore.h>
#include <core/ioptionspage.h>

#include <QMessageBox>

namespace Tesselo::Settings {

namespace {

const char livetimeToolTip[] = "Time to suspend Ollama after completion request (in minutes), "
                               "Only Ollama,  -1 to disable";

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

    const auto initBool = [](Utils::BoolAspect &aspect,
                             const Utils::Key &key,
                             const QString &label,
                             bool defaultValue) {
        aspect.setSettingsKey(key);
        aspect.setLabel(label);
        aspect.setDefaultValue(defaultValue);
    };
    const auto initInteger = [](Utils::IntegerAspect &aspect,
                                const Utils::Key &key,
                                const QString &label,
                                qint64 defaultValue,
                                qint64 minimum,
                                qint64 maximum) {
        aspect.setSettingsKey(key);
        aspect.setLabelText(label);
        aspect.setRange(minimum, maximum);
        aspect.setDefaultValue(defaultValue);
    };
    const auto initDouble = [](Utils::DoubleAspect &aspect,
                               const Utils::Key &key,
                               const QString &label,
                               double defaultValue,
                               double minimum,
                               double maximum) {
        aspect.setSettingsKey(key);
        aspect.setLabelText(label);
        aspect.setRange(minimum, maximum);
        aspect.setSingleStep(0.1);
        aspect.setDefaultValue(defaultValue);
    };

    initInteger(caTokensThreshold,
                "Tesselo.caTokensThreshold",
                Tr::tr("Chat History Token Limit:"),
                8000,
                1000,
                16000);
    caTokensThreshold.setToolTip(Tr::tr("Maximum number of tokens in chat history. When "
                                        "exceeded, oldest messages will be removed."));
    initBool(caSharingCurrentFile,
             "Tesselo.caSharingCurrentFile",
             Tr::tr("Share Current File With Assistant by Default"),
             true);
    initBool(caStream, "Tesselo.caStream", Tr::tr("Enable stream option"), true);
    initBool(
        caAutosave, "Tesselo.caAutosave", Tr::tr("Enable autosave when message received"), true);

    initDouble(chatTemperature, "Tesselo.chatTemperature", Tr::tr("Temperature:"), 0.5, 0.0, 2.0);
    initInteger(chatMaxTokens, "Tesselo.chatMaxTokens", Tr::tr("Max Tokens:"), 2000, -1, 10000);

    initBool(chatUseTopP, "Tesselo.chatUseTopP", Tr::tr("Top P:"), false);
    initDouble(chatTopP, "Tesselo.chatTopP", {}, 0.9, 0.0, 1.0);
    initBool(chatUseTopK, "Tesselo.chatUseTopK", Tr::tr("Top K:"), false);
    initInteger(chatTopK, "Tesselo.chatTopK", {}, 50, 1, 1000);
    initBool(chatUsePresencePenalty,
             "Tesselo.chatUsePresencePenalty",
             Tr::tr("Presence Penalty:"),
             false);
    initDouble(chatPresencePenalty, "Tesselo.chatPresencePenalty", {}, 0.0, -2.0, 2.0);
    initBool(chatUseFrequencyPenalty,
             "Tesselo.chatUseFrequencyPenalty",
             Tr::tr("Frequency Penalty:"),
             false);
    initDouble(chatFrequencyPenalty, "Tesselo.chatFrequencyPenalty", {}, 0.0, -2.0, 2.0);

    initBool(useChatSystemPrompt, "Tesselo.useChatSystemPrompt", Tr::tr("Use System Prompt"), true);
    chatSystemPrompt.setSettingsKey("Tesselo.chatSystemPrompt");
    chatSystemPrompt.setDisplayStyle(Utils::StringAspect::TextEditDisplay);
    chatSystemPrompt.setDefaultValue(QString::fromUtf8(defaultSystemPrompt));

    chatOllamaLivetime.setSettingsKey("Tesselo.chatOllamaLivetime");
    chatOllamaLivetime.setLabelText(Tr::tr("Livetime:"));
    chatOllamaLivetime.setToolTip(Tr::tr(livetimeToolTip));
    chatOllamaLivetime.setDisplayStyle(Utils::StringAspect::LineEditDisplay);
    chatOllamaLivetime.setDefaultValue(QStringLiteral("5m"));
    initInteger(caOllamaContextWindow,
                "Tesselo.caOllamaContextWindow",
                Tr::tr("Context Window:"),
                2048,
                -1,
                10000);

    chatApiKey.setSettingsKey("Tesselo.chatApiKey");
    chatApiKey.setLabelText(Tr::tr("API Key:"));
    chatApiKey.setPlaceHolderText(Tr::tr("Enter your API key here"));
    chatApiKey.setDefaultValue({});

    readSettings();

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
    const QMessageBox::StandardButton answer
        = QMessageBox::question(Core::ICore::dialogParent(),
                                QString::fromUtf8(TrConstants::RESET_SETTINGS),
                                QString::fromUtf8(TrConstants::CONFIRMATION),
                                QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    resetAspect(caTokensThreshold);
    resetAspect(caSharingCurrentFile);
    resetAspect(caStream);
    resetAspect(caAutosave);
    resetAspect(chatTemperature);
    resetAspect(chatMaxTokens);
    resetAspect(chatUseTopP);
    resetAspect(chatTopP);
    resetAspect(chatUseTopK);
    resetAspect(chatTopK);
    resetAspect(chatUsePresencePenalty);
    resetAspect(chatPresencePenalty);
    resetAspect(chatUseFrequencyPenalty);
    resetAspect(chatFrequencyPenalty);
    resetAspect(useChatSystemPrompt);
    resetAspect(chatSystemPrompt);
    resetAspect(chatOllamaLivetime);
    resetAspect(caOllamaContextWindow);
    resetAspect(chatApiKey);
}

class ChatAssistantSettingsPage final : public Core::IOptionsPage
{
public:
    ChatAssistantSettingsPage()
    {
        setId("Tesselo.3ChatAssistantSettingsPageId");
        setDisplayName(Tr::tr("Chat Assistant"));
        setCategory(Constants::SETTINGS_CATEGORY);
        setDisplayCategory(QString::fromUtf8(Constants::SETTINGS_DISPLAY_CATEGORY));
        setCategoryIconPath(QString::fromUtf8(Constants::SETTINGS_CATEGORY_ICON));
        setSettingsProvider([] { return &chatAssistantSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const ChatAssistantSettingsPage theChatAssistantSettingsPage;

} // namespace Tesselo::Settings
