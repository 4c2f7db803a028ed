#include "codecompletionsettings.h"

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
    = "You are an expert C++, Qt, and QML. You insert the code into the areas where the user "
      "specifies. In answer should be ONLY code suggestions in code block, without comments or "
      "description. Don't repeat existing code. Complete ONLY one logic expression.";

} // namespace

CodeCompletionSettings &codeCompletionSettings()
{
    // The credential store's first read spins an event loop; doing it before this static is
    // constructed keeps a call made from that loop from re-entering the construction.
    CredentialStore::instance();
    static CodeCompletionSettings settings;
    return settings;
}

CodeCompletionSettings::CodeCompletionSettings()
{
    setAutoApply(false);
    setDisplayName(Tr::tr("Code Completion"));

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

    initBool(ccAutoCompletion, "Tesselo.ccAutoCompletion", Tr::tr("Enable Auto Complete"), true);
    initBool(ccMultilineCompletion,
             "Tesselo.ccMultilineCompletion",
             Tr::tr("Enable Multiline Completion"),
             true);
    initBool(ccStream, "Tesselo.ccStream", Tr::tr("Enable stream option"), true);
    initBool(ccSmartProcessInstructText,
             "Tesselo.ccSmartProcessInstructText",
             Tr::tr("Enable smart process text from instruct model"),
             true);
    initInteger(startSuggestionTimer,
                "Tesselo.startSuggestionTimer",
                Tr::tr("with delay(ms)"),
                350,
                10,
                10000);
    initInteger(autoCompletionCharThreshold,
                "Tesselo.autoCompletionCharThreshold",
                Tr::tr("AI suggestion triggers after typing"),
                1,
                0,
                10);
    autoCompletionCharThreshold.setToolTip(
        Tr::tr("The number of characters that need to be typed within the typing interval before "
               "an AI suggestion request is sent."));
    initInteger(autoCompletionTypingInterval,
                "Tesselo.autoCompletionTypingInterval",
                Tr::tr("character(s) within(ms)"),
                1200,
                500,
                5000);
    autoCompletionTypingInterval.setToolTip(
        Tr::tr("The time window (in milliseconds) during which the character threshold must be "
               "met to trigger an AI suggestion request."));

    initDouble(ccTemperature, "Tesselo.ccTemperature", Tr::tr("Temperature:"), 0.2, 0.0, 2.0);
    initInteger(ccMaxTokens, "Tesselo.ccMaxTokens", Tr::tr("Max Tokens:"), 50, -1, 10000);

    initBool(ccUseTopP, "Tesselo.ccUseTopP", Tr::tr("Top P:"), false);
    initDouble(ccTopP, "Tesselo.ccTopP", {}, 0.9, 0.0, 1.0);
    initBool(ccUseTopK, "Tesselo.ccUseTopK", Tr::tr("Top K:"), false);
    initInteger(ccTopK, "Tesselo.ccTopK", {}, 50, 1, 1000);
    initBool(
        ccUsePresencePenalty, "Tesselo.ccUsePresencePenalty", Tr::tr("Presence Penalty:"), false);
    initDouble(ccPresencePenalty, "Tesselo.ccPresencePenalty", {}, 0.0, -2.0, 2.0);
    initBool(fimUseFrequencyPenalty,
             "Tesselo.fimUseFrequencyPenalty",
             Tr::tr("Frequency Penalty:"),
             false);
    initDouble(fimFrequencyPenalty, "Tesselo.fimFrequencyPenalty", {}, 0.0, -2.0, 2.0);

    initBool(ccReadFullFile, "Tesselo.ccReadFullFile", Tr::tr("Read Full File"), false);
    readStringsBeforeCursorToggle.setLabel(Tr::tr("Read Strings Before Cursor:"));
    readStringsBeforeCursorToggle.setDefaultValue(true);
    initInteger(ccReadStringsBeforeCursor, "Tesselo.ccReadStringsBeforeCursor", {}, 50, 0, 10000);
    initInteger(ccReadStringsAfterCursor,
                "Tesselo.ccReadStringsAfterCursor",
                Tr::tr("Read Strings After Cursor:"),
                30,
                0,
                10000);
    initBool(ccUseSystemPrompt, "Tesselo.ccUseSystemPrompt", Tr::tr("Use System Prompt"), true);
    ccSystemPrompt.setSettingsKey("Tesselo.ccSystemPrompt");
    ccSystemPrompt.setDisplayStyle(Utils::StringAspect::TextEditDisplay);
    ccSystemPrompt.setDefaultValue(QString::fromUtf8(defaultSystemPrompt));
    initBool(ccUseFilePathInContext,
             "Tesselo.ccUseFilePathInContext",
             Tr::tr("Use File Path in Context"),
             true);
    initBool(ccUseProjectChangesCache,
             "Tesselo.ccUseProjectChangesCache",
             Tr::tr("Max Changes Cache Size:"),
             true);
    initInteger(ccMaxChangesCacheSize, "Tesselo.ccMaxChangesCacheSize", {}, 10, 2, 1000);

    fimOllamaLivetime.setSettingsKey("Tesselo.fimOllamaLivetime");
    fimOllamaLivetime.setLabelText(Tr::tr("Livetime:"));
    fimOllamaLivetime.setToolTip(Tr::tr(livetimeToolTip));
    fimOllamaLivetime.setDisplayStyle(Utils::StringAspect::LineEditDisplay);
    fimOllamaLivetime.setDefaultValue(QStringLiteral("5m"));
    initInteger(ccOllamaContextWindow,
                "Tesselo.ccOllamaContextWindow",
                Tr::tr("Context Window:"),
                2048,
                -1,
                10000);

    apiKey.setSettingsKey("Tesselo.apiKey");
    apiKey.setLabelText(Tr::tr("API Key:"));
    apiKey.setPlaceHolderText(Tr::tr("Enter your API key here"));
    apiKey.setDefaultValue({});

    readSettings();

    readStringsBeforeCursorToggle.setValue(!ccReadFullFile());

    setupConnections();

    setLayouter([this] {
        using namespace Layouting;
        return Column{
            Row{Stretch(1), resetToDefaults},
            Space(8),
            Group{title(QString::fromUtf8(TrConstants::AUTO_COMPLETION_SETTINGS)),
                  Column{ccAutoCompletion,
                         Space(8),
                         ccMultilineCompletion,
                         ccStream,
                         ccSmartProcessInstructText,
                         Row{autoCompletionCharThreshold,
                             autoCompletionTypingInterval,
                             startSuggestionTimer,
                             Stretch(1)}}},
            Space(8),
            Group{title(Tr::tr("General Parameters")),
                  Row{Grid{ccTemperature, br, ccMaxTokens}, Stretch(1)}},
            Space(8),
            Group{title(Tr::tr("Advanced Parameters")),
                  Row{Grid{ccUseTopP,
                           ccTopP,
                           br,
                           ccUseTopK,
                           ccTopK,
                           br,
                           ccUsePresencePenalty,
                           ccPresencePenalty,
                           br,
                           fimUseFrequencyPenalty,
                           fimFrequencyPenalty},
                      Stretch(1)}},
            Space(8),
            Group{title(Tr::tr("Context Settings")),
                  Column{Row{Grid{ccReadFullFile,
                                  br,
                                  readStringsBeforeCursorToggle,
                                  ccReadStringsBeforeCursor,
                                  ccReadStringsAfterCursor},
                             Stretch(1)},
                         ccUseSystemPrompt,
                         ccSystemPrompt,
                         ccUseFilePathInContext,
                         Row{ccUseProjectChangesCache, ccMaxChangesCacheSize, Stretch(1)}}},
            Space(8),
            Group{title(Tr::tr("Ollama Settings")),
                  Row{Grid{fimOllamaLivetime, br, ccOllamaContextWindow}, Stretch(1)}},
            Space(8),
            Group{title(Tr::tr("API Configuration")), Column{apiKey}},
            Stretch(1),
        };
    });
}

void CodeCompletionSettings::setupConnections()
{
    connect(&resetToDefaults,
            &ButtonAspect::clicked,
            this,
            &CodeCompletionSettings::resetSettingsToDefaults);

    // The two ways of reading context exclude each other. The other box's value itself is
    // cleared, not only what it shows, so the choice holds before Apply and after Cancel.
    connect(&ccReadFullFile, &Utils::BaseAspect::volatileValueChanged, this, [this] {
        if (ccReadFullFile.volatileValue())
            readStringsBeforeCursorToggle.setValue(false);
    });
    connect(&readStringsBeforeCursorToggle, &Utils::BaseAspect::volatileValueChanged, this, [this] {
        if (readStringsBeforeCursorToggle.volatileValue())
            ccReadFullFile.setValue(false);
    });
}

void CodeCompletionSettings::resetSettingsToDefaults()
{
    const QMessageBox::StandardButton answer
        = QMessageBox::question(Core::ICore::dialogParent(),
                                QString::fromUtf8(TrConstants::RESET_SETTINGS),
                                QString::fromUtf8(TrConstants::CONFIRMATION),
                                QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    resetAspect(ccAutoCompletion);
    resetAspect(ccMultilineCompletion);
    resetAspect(ccStream);
    resetAspect(ccSmartProcessInstructText);
    resetAspect(startSuggestionTimer);
    resetAspect(autoCompletionCharThreshold);
    resetAspect(autoCompletionTypingInterval);
    resetAspect(ccTemperature);
    resetAspect(ccMaxTokens);
    resetAspect(ccUseTopP);
    resetAspect(ccTopP);
    resetAspect(ccUseTopK);
    resetAspect(ccTopK);
    resetAspect(ccUsePresencePenalty);
    resetAspect(ccPresencePenalty);
    resetAspect(fimUseFrequencyPenalty);
    resetAspect(fimFrequencyPenalty);
    resetAspect(ccReadFullFile);
    resetAspect(readStringsBeforeCursorToggle);
    resetAspect(ccReadStringsBeforeCursor);
    resetAspect(ccReadStringsAfterCursor);
    resetAspect(ccUseSystemPrompt);
    resetAspect(ccSystemPrompt);
    resetAspect(ccUseFilePathInContext);
    resetAspect(ccUseProjectChangesCache);
    resetAspect(ccMaxChangesCacheSize);
    resetAspect(fimOllamaLivetime);
    resetAspect(ccOllamaContextWindow);
    resetAspect(apiKey);
}

class CodeCompletionSettingsPage final : public Core::IOptionsPage
{
public:
    CodeCompletionSettingsPage()
    {
        setId("Tesselo.2CodeCompletionSettingsPageId");
        setDisplayName(Tr::tr("Code Completion"));
        setCategory(Constants::SETTINGS_CATEGORY);
        setDisplayCategory(QString::fromUtf8(Constants::SETTINGS_DISPLAY_CATEGORY));
        setCategoryIconPath(QString::fromUtf8(Constants::SETTINGS_CATEGORY_ICON));
        setSettingsProvider([] { return &codeCompletionSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const CodeCompletionSettingsPage theCodeCompletionSettingsPage;

} // namespace Tesselo::Settings
