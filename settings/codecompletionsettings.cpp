/*
 * Builds the one set of code completion settings and the options page through which the host shows
 * it. The accessor lets the credential store prepare itself and then constructs the container on
 * first use. The constructor works in a fixed order: keys, ranges and defaults first, then the
 * stored values, then what is derived from them, then the signal connections and the layout. The
 * page holds no settings of its own; it hands the host the same container that other callers get
 * from the accessor.
 */
#include "codecompletionsettings.h"

#include "credentialstore.h"
#include "llmcore/tesselotr.h"
#include "settingspageconstants.h"
#include "settingsutils.h"
#include "trconstants.h"

#include <coreplugin/dialogs/ioptionspage.h>
#include <utils/layoutbuilder.h>

namespace Tesselo::Settings {

namespace {

// The adjacent literals are joined into one string, so the space that ends a piece keeps its last
// word apart from the next one.
const char defaultSystemPrompt[]
    = "You are an expert C++, Qt, and QML. You insert the code into the areas where the user "
      "specifies. In answer should be ONLY code suggestions in code block, without comments or "
      "description. Don't repeat existing code. Complete ONLY one logic expression.";

} // namespace

CodeCompletionSettings &codeCompletionSettings()
{
    // The credential store's read spins an event loop. When building this container must run it
    // (a plain key to move into the store), it runs first, so that a call made from that loop
    // cannot re-enter this static's construction. Checked once: later calls cost nothing.
    static bool prepared = false;
    if (!prepared) {
        // Set before the call, not after: a nested call from the store's event loop then skips
        // this block and builds the settings itself, and the outer call finds them already built.
        prepared = true;
        CredentialStore::prepareForSettings();
    }
    static CodeCompletionSettings settings;
    return settings;
}

// The aspects registered themselves with this container in their member initializers, so they all
// exist when this body starts, but they have no keys, labels or defaults until it sets them.
CodeCompletionSettings::CodeCompletionSettings()
{
    setAutoApply(false);
    setDisplayName(Tr::tr("Code Completion"));

    resetToDefaults.m_buttonText = QString::fromUtf8(TrConstants::RESET_TO_DEFAULTS);

    // The quoted name is the key under which the value is stored. Renaming it would make a user's
    // saved choice read as the default.
    initBoolAspect(
        ccAutoCompletion, "Tesselo.ccAutoCompletion", Tr::tr("Enable Auto Complete"), true);
    initBoolAspect(ccMultilineCompletion,
                   "Tesselo.ccMultilineCompletion",
                   Tr::tr("Enable Multiline Completion"),
                   true);
    initBoolAspect(ccStream, "Tesselo.ccStream", Tr::tr("Enable stream option"), true);
    initBoolAspect(ccSmartProcessInstructText,
                   "Tesselo.ccSmartProcessInstructText",
                   Tr::tr("Enable smart process text from instruct model"),
                   true);
    // The numbers are the default, the lowest and the highest value: 350 ms, within 10 to 10000.
    initIntegerAspect(startSuggestionTimer,
                      "Tesselo.startSuggestionTimer",
                      Tr::tr("with delay(ms)"),
                      350,
                      10,
                      10000);
    // The labels of this aspect, the typing interval and the timer form one sentence in the
    // layout's row. With the defaults it reads: AI suggestion triggers after typing 1 character(s)
    // within(ms) 1200 with delay(ms) 350. A change to one label or to the row's order has to fit
    // the other two.
    initIntegerAspect(autoCompletionCharThreshold,
                      "Tesselo.autoCompletionCharThreshold",
                      Tr::tr("AI suggestion triggers after typing"),
                      1,
                      0,
                      10);
    autoCompletionCharThreshold.setToolTip(
        Tr::tr("The number of characters that need to be typed within the typing interval before "
               "an AI suggestion request is sent."));
    initIntegerAspect(autoCompletionTypingInterval,
                      "Tesselo.autoCompletionTypingInterval",
                      Tr::tr("character(s) within(ms)"),
                      1200,
                      500,
                      5000);
    autoCompletionTypingInterval.setToolTip(
        Tr::tr("The time window (in milliseconds) during which the character threshold must be "
               "met to trigger an AI suggestion request."));
    ccDisabledFilePatterns.setSettingsKey("Tesselo.ccDisabledFilePatterns");
    ccDisabledFilePatterns.setLabelText(Tr::tr("Disabled for files matching"));
    ccDisabledFilePatterns.setDisplayStyle(Utils::StringAspect::LineEditDisplay);
    // A hint shown while the field is empty, not a default: these patterns are not part of the
    // value.
    ccDisabledFilePatterns.setPlaceHolderText(QStringLiteral("*.md; *.txt"));
    ccDisabledFilePatterns.setToolTip(
        Tr::tr("File name patterns, separated by semicolons, of files in which neither typing "
               "nor the manual request asks for a suggestion."));

    // The first argument names the storage keys, the second the defaults. Two keys start with fim,
    // unlike the rest, and must stay so for saved values to be found. Defaults not named here keep
    // what their struct gives them.
    sampling.setup({.temperature = "Tesselo.ccTemperature",
                    .maxTokens = "Tesselo.ccMaxTokens",
                    .useTopP = "Tesselo.ccUseTopP",
                    .topP = "Tesselo.ccTopP",
                    .useTopK = "Tesselo.ccUseTopK",
                    .topK = "Tesselo.ccTopK",
                    .usePresencePenalty = "Tesselo.ccUsePresencePenalty",
                    .presencePenalty = "Tesselo.ccPresencePenalty",
                    .useFrequencyPenalty = "Tesselo.fimUseFrequencyPenalty",
                    .frequencyPenalty = "Tesselo.fimFrequencyPenalty"},
                   {.temperature = 0.2, .maxTokens = 50});

    initBoolAspect(ccReadFullFile, "Tesselo.ccReadFullFile", Tr::tr("Read Full File"), false);
    readStringsBeforeCursorToggle.setLabel(Tr::tr("Read Strings Before Cursor:"));
    // The opposite of the default of ccReadFullFile, so the pair also agrees when both are at
    // their defaults.
    readStringsBeforeCursorToggle.setDefaultValue(true);
    // The label is empty because the toggle placed just before it in the grid already names the
    // value.
    initIntegerAspect(
        ccReadStringsBeforeCursor, "Tesselo.ccReadStringsBeforeCursor", {}, 50, 0, 10000);
    initIntegerAspect(ccReadStringsAfterCursor,
                      "Tesselo.ccReadStringsAfterCursor",
                      Tr::tr("Read Strings After Cursor:"),
                      30,
                      0,
                      10000);
    initBoolAspect(
        ccUseSystemPrompt, "Tesselo.ccUseSystemPrompt", Tr::tr("Use System Prompt"), true);
    ccSystemPrompt.setSettingsKey("Tesselo.ccSystemPrompt");
    ccSystemPrompt.setDisplayStyle(Utils::StringAspect::TextEditDisplay);
    ccSystemPrompt.setDefaultValue(QString::fromUtf8(defaultSystemPrompt));
    initBoolAspect(ccUseFilePathInContext,
                   "Tesselo.ccUseFilePathInContext",
                   Tr::tr("Use File Path in Context"),
                   true);
    initBoolAspect(ccUseProjectChangesCache,
                   "Tesselo.ccUseProjectChangesCache",
                   Tr::tr("Max Changes Cache Size:"),
                   true);
    initIntegerAspect(ccMaxChangesCacheSize, "Tesselo.ccMaxChangesCacheSize", {}, 10, 2, 1000);

    initOllamaLivetime(fimOllamaLivetime, "Tesselo.fimOllamaLivetime");
    initIntegerAspect(ccOllamaContextWindow,
                      "Tesselo.ccOllamaContextWindow",
                      Tr::tr("Context Window:"),
                      -1,
                      -1,
                      262144);
    ccOllamaContextWindow.setToolTip(
        Tr::tr("Context size Ollama runs the model with (num_ctx), in tokens. -1 or 0: the "
               "server's default. Only Ollama."));

    // The same key is listed in CredentialStore::secretKeys(). If the two differed, the store's
    // joint read would miss this key, and a plain copy in the settings file would not trigger the
    // early preparation.
    initApiKey(apiKey, "Tesselo.apiKey", Tr::tr("API Key:"));

    // Needs the keys set above: the API key, for one, returns at once without a key. Unless the
    // store is already loaded or a plain copy is in the file, the API key stays empty here and is
    // filled in once the store has been read.
    readSettings();

    // Has to follow the read, since the toggle has no key of its own: a stored true for reading
    // the full file gives false here.
    readStringsBeforeCursorToggle.setValue(!ccReadFullFile());

    // Connected after loading, so the handlers answer later changes and not the values just read.
    setupConnections();

    // A value that its switch leaves unused is not offered for editing.
    sampling.setEnablers();
    // The line counts apply while the full file is not read, the reverse of setEnabler, which
    // enables an aspect while its switch is on.
    enableWhileOff(ccReadStringsBeforeCursor, ccReadFullFile);
    enableWhileOff(ccReadStringsAfterCursor, ccReadFullFile);
    ccSystemPrompt.setEnabler(&ccUseSystemPrompt);
    ccMaxChangesCacheSize.setEnabler(&ccUseProjectChangesCache);

    // The function is kept and run when a page is built, not here. Laying out the API key field
    // also starts the store's background read, which then fills the field.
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
                             Stretch(1)},
                         ccDisabledFilePatterns}},
            Space(8),
            sampling.generalGroup(),
            Space(8),
            sampling.advancedGroup(),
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

    // The two ways of reading context exclude each other while the user edits. Only the other
    // box's pending value is cleared, so Apply takes both and Cancel restores both as stored.
    connect(&ccReadFullFile, &Utils::BaseAspect::volatileValueChanged, this, [this] {
        // The pending value is tested because the applied one does not change before Apply.
        // Ticking this box clears the other, whose handler then sees false and does nothing, so
        // the two do not call each other endlessly.
        if (ccReadFullFile.volatileValue())
            readStringsBeforeCursorToggle.setVolatileValue(false);
    });
    connect(&readStringsBeforeCursorToggle, &Utils::BaseAspect::volatileValueChanged, this, [this] {
        if (readStringsBeforeCursorToggle.volatileValue())
            ccReadFullFile.setVolatileValue(false);
    });
}

void CodeCompletionSettings::resetSettingsToDefaults()
{
    confirmAndResetToDefaults(*this);
}

// The base class constructor adds the page to the host's list, so creating one object is enough to
// register it.
class CodeCompletionSettingsPage final : public Core::IOptionsPage
{
public:
    CodeCompletionSettingsPage()
    {
        setId(Constants::CODE_COMPLETION_SETTINGS_PAGE_ID);
        setDisplayName(Tr::tr("Code Completion"));
        setCategory(Constants::SETTINGS_CATEGORY);
        // Passing a function instead of the container delays its construction until the host asks
        // for it. Building it while the library loads would read settings and perhaps run the
        // credential store's event loop too early.
        setSettingsProvider([] { return &codeCompletionSettings(); });
    }
};

// Registered with the host when the library is loaded, before any plug-in hook runs.
const CodeCompletionSettingsPage theCodeCompletionSettingsPage;

} // namespace Tesselo::Settings
