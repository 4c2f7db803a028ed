/*
 * Pins down the settings pages: what they hold on a first start, and how they read a settings file
 * that already has values. The settings store is emptied before the shared page objects are asked
 * for, and a table of rows is then compared with their aspects. The later tests write keys into
 * the store, construct new page objects that read them, and remove the keys again so that the next
 * test starts from defaults.
 */
#include "llmcore/logger.h"
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/custompromptsettings.h"
#include "settings/generalsettings.h"
#include "settings/providersettings.h"

#include <coreplugin/icore.h>
#include <utils/qtcsettings.h>

#include <QtTest>

using namespace Tesselo::Settings;

namespace {

// Turns the page name in a data row into the shared page object. An unknown name gives null, which
// firstStartGivesDefaults() checks before it looks up a key.
Utils::AspectContainer *containerNamed(const QString &name)
{
    if (name == "general")
        return &generalSettings();
    if (name == "completion")
        return &codeCompletionSettings();
    if (name == "chat")
        return &chatAssistantSettings();
    if (name == "prompt")
        return &customPromptSettings();
    if (name == "provider")
        return &providerSettings();
    return nullptr;
}

// Compared as a whole with the page's default. The literals are joined without a separator, so the
// space at the end of a piece is part of the text.
const QString completionPrompt = QStringLiteral(
    "You are an expert C++, Qt, and QML. You insert the code into the areas where the user "
    "specifies. In answer should be ONLY code suggestions in code block, without comments or "
    "description. Don't repeat existing code. Complete ONLY one logic expression.");

const QString chatPrompt = QStringLiteral(
    "You are an advanced AI assistant specializing in C++, Qt, and QML development. Your role is "
    "to provide helpful, accurate, and detailed responses to questions about coding, debugging, "
    "and best practices in these technologies.");

// This tip and the next one serve both the completion and the chat rows, so the two pages must
// word them alike.
const QString contextWindowTip = QStringLiteral(
    "Context size Ollama runs the model with (num_ctx), in tokens. -1 or 0: the server's default. "
    "Only Ollama.");
const QString livetimeTip = QStringLiteral("Time to suspend Ollama after completion request (in "
                                           "minutes), Only Ollama,  -1 to disable");

QString defaultCustomTemplate()
{
    // The lines are joined by newlines with none after the last brace. The comparison covers the
    // whole text, so indentation inside the raw strings counts too.
    return QStringList{
        R"({)",
        R"(  "prompt": "{{TESSELO_INSTRUCTIONS}}<fim_prefix>{{TESSELO_PREFIX}}<fim_suffix>{{TESSELO_SUFFIX}}<fim_middle>",)",
        R"(  "options": {)",
        R"(    "temperature": 0.7,)",
        R"(    "top_p": 0.95,)",
        R"(    "top_k": 40,)",
        R"(    "num_predict": 100,)",
        R"(    "stop": [)",
        R"(      "<|endoftext|>",)",
        R"(      "<file_sep>",)",
        R"(      "<fim_prefix>",)",
        R"(      "<fim_suffix>",)",
        R"(      "<fim_middle>")",
        R"(    ],)",
        R"(    "frequency_penalty": 0,)",
        R"(    "presence_penalty": 0)",
        R"(  },)",
        R"(  "stream": true)",
        R"(})"}
        .join('\n');
}

// A bare 50 would become a QVariant holding int, while the check also compares the type held;
// integer settings therefore go into the table as qint64.
QVariant i64(qint64 v)
{
    return QVariant::fromValue(v);
}

} // namespace

// Every stored setting of the five pages with its first-start default, its label, and for
// numbers its range and step.
class tst_SettingsDefaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A first start: nothing in the settings folder (which outlives a run) and no setting
        // read yet.
        Core::ICore::settings()->clear();
        // Brings the file in line with the cleared store before the check below, so that old
        // values cannot come back from disk.
        Core::ICore::settings()->sync();
        QVERIFY(Core::ICore::settings()->allKeys().isEmpty());
    }

    void firstStartGivesDefaults_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<QVariant>("step");
        QTest::addColumn<QString>("toolTip");

        // An invalid QVariant marks a column that does not apply. It is written out only where a
        // later column, the tooltip, has to be reached.
        const QVariant none;
        // The key doubles as the row name, so a failing row tells which setting is wrong. Range,
        // step and tooltip may be left out, and an omitted tooltip means that the aspect must have
        // an empty one.
        const auto row = [&](const char *container,
                             const char *key,
                             const QVariant &def,
                             const QString &label,
                             const QVariant &min = {},
                             const QVariant &max = {},
                             const QVariant &step = {},
                             const QString &tip = {}) {
            // The key goes through "%s" because addRow() takes a printf-style format as its first
            // argument.
            QTest::addRow("%s", key) << QString::fromLatin1(container) << QString::fromLatin1(key)
                                     << def << label << min << max << step << tip;
        };

        const QString url = QStringLiteral("http://localhost:11434");
        row("general", "Tesselo.enableTesselo", true, "Enable Tesselo");
        row("general", "Tesselo.enableLogging", false, "Enable Logging");
        row("general", "Tesselo.ccProvider", QString("Ollama"), "Provider:");
        row("general", "Tesselo.ccModel", QString("qwen2.5-coder:7b"), "Model:");
        row("general", "Tesselo.ccTemplate", QString("Ollama Auto FIM"), "Template:");
        row("general", "Tesselo.ccUrl", url, "URL:");
        row("general", "Tesselo.caProvider", QString("Ollama"), "Provider:");
        row("general", "Tesselo.caModel", QString("qwen2.5-coder:7b"), "Model:");
        row("general", "Tesselo.caTemplate", QString("Ollama Auto Chat"), "Template:");
        row("general", "Tesselo.caUrl", url, "URL:");

        row("completion", "Tesselo.ccAutoCompletion", true, "Enable Auto Complete");
        row("completion", "Tesselo.ccMultilineCompletion", true, "Enable Multiline Completion");
        row("completion", "Tesselo.ccStream", true, "Enable stream option");
        row("completion",
            "Tesselo.ccSmartProcessInstructText",
            true,
            "Enable smart process text from instruct model");
        // Integer rows give a minimum and a maximum but no step, as the check compares the step of
        // double aspects only.
        row("completion",
            "Tesselo.startSuggestionTimer",
            i64(350),
            "with delay(ms)",
            i64(10),
            i64(10000));
        row("completion",
            "Tesselo.autoCompletionCharThreshold",
            i64(1),
            "AI suggestion triggers after typing",
            i64(0),
            i64(10),
            none,
            "The number of characters that need to be typed within the typing interval before "
            "an AI suggestion request is sent.");
        row("completion",
            "Tesselo.autoCompletionTypingInterval",
            i64(1200),
            "character(s) within(ms)",
            i64(500),
            i64(5000),
            none,
            "The time window (in milliseconds) during which the character threshold must be met "
            "to trigger an AI suggestion request.");
        row("completion",
            "Tesselo.ccDisabledFilePatterns",
            QString(),
            "Disabled for files matching",
            none,
            none,
            none,
            "File name patterns, separated by semicolons, of files in which neither typing nor "
            "the manual request asks for a suggestion.");
        row("completion", "Tesselo.ccTemperature", 0.2, "Temperature:", 0.0, 2.0, 0.1);
        row("completion", "Tesselo.ccMaxTokens", i64(50), "Max Tokens:", i64(-1), i64(10000));
        row("completion", "Tesselo.ccUseTopP", false, "Top P:");
        // The label "Top P:" belongs to the switch in the row before, so the number itself has an
        // empty one. The Top K and penalty pairs follow the same pattern.
        row("completion", "Tesselo.ccTopP", 0.9, "", 0.0, 1.0, 0.1);
        row("completion", "Tesselo.ccUseTopK", false, "Top K:");
        row("completion", "Tesselo.ccTopK", i64(50), "", i64(1), i64(1000));
        row("completion", "Tesselo.ccUsePresencePenalty", false, "Presence Penalty:");
        row("completion", "Tesselo.ccPresencePenalty", 0.0, "", -2.0, 2.0, 0.1);
        // This key and the next start with fim while those around them start with cc. They are the
        // names in the settings file: spelled otherwise, a value a user has already stored would
        // no longer be found.
        row("completion", "Tesselo.fimUseFrequencyPenalty", false, "Frequency Penalty:");
        row("completion", "Tesselo.fimFrequencyPenalty", 0.0, "", -2.0, 2.0, 0.1);
        row("completion", "Tesselo.ccReadFullFile", false, "Read Full File");
        // The switch for this number, readStringsBeforeCursorToggle, has no settings key and so no
        // row here; firstStartDetails() looks at it instead.
        row("completion", "Tesselo.ccReadStringsBeforeCursor", i64(50), "", i64(0), i64(10000));
        row("completion",
            "Tesselo.ccReadStringsAfterCursor",
            i64(30),
            "Read Strings After Cursor:",
            i64(0),
            i64(10000));
        row("completion", "Tesselo.ccUseSystemPrompt", true, "Use System Prompt");
        row("completion", "Tesselo.ccSystemPrompt", completionPrompt, "");
        row("completion", "Tesselo.ccUseFilePathInContext", true, "Use File Path in Context");
        row("completion", "Tesselo.ccUseProjectChangesCache", true, "Max Changes Cache Size:");
        // The lower bound of 2 is used again in storedValuesAreReadBack_data(), where a stored 1
        // has to come back as 2. A change to the range must be made in both places.
        row("completion", "Tesselo.ccMaxChangesCacheSize", i64(10), "", i64(2), i64(1000));
        row("completion",
            "Tesselo.fimOllamaLivetime",
            QString("5m"),
            "Livetime:",
            none,
            none,
            none,
            livetimeTip);
        row("completion",
            "Tesselo.ccOllamaContextWindow",
            i64(-1),
            "Context Window:",
            i64(-1),
            i64(262144),
            none,
            contextWindowTip);
        row("completion", "Tesselo.apiKey", QString(), "API Key:");

        // The upper bound of 16000 also serves as the expected result of a clamping row further
        // down.
        row("chat",
            "Tesselo.caTokensThreshold",
            i64(8000),
            "Chat History Token Limit:",
            i64(1000),
            i64(16000),
            none,
            "Maximum number of tokens in chat history. When exceeded, oldest messages will be "
            "removed.");
        row("chat",
            "Tesselo.caSharingCurrentFile",
            true,
            "Share Current File With Assistant by Default");
        row("chat", "Tesselo.caStream", true, "Enable stream option");
        row("chat", "Tesselo.caAutosave", true, "Enable autosave when message received");
        // The ten sampling rows of the chat page start here. They have the same ranges and steps
        // as those of the completion page, but the temperature and token defaults differ: 0.5 and
        // 2000 here, 0.2 and 50 there.
        row("chat", "Tesselo.chatTemperature", 0.5, "Temperature:", 0.0, 2.0, 0.1);
        row("chat", "Tesselo.chatMaxTokens", i64(2000), "Max Tokens:", i64(-1), i64(10000));
        row("chat", "Tesselo.chatUseTopP", false, "Top P:");
        row("chat", "Tesselo.chatTopP", 0.9, "", 0.0, 1.0, 0.1);
        row("chat", "Tesselo.chatUseTopK", false, "Top K:");
        row("chat", "Tesselo.chatTopK", i64(50), "", i64(1), i64(1000));
        row("chat", "Tesselo.chatUsePresencePenalty", false, "Presence Penalty:");
        row("chat", "Tesselo.chatPresencePenalty", 0.0, "", -2.0, 2.0, 0.1);
        row("chat", "Tesselo.chatUseFrequencyPenalty", false, "Frequency Penalty:");
        row("chat", "Tesselo.chatFrequencyPenalty", 0.0, "", -2.0, 2.0, 0.1);
        row("chat", "Tesselo.useChatSystemPrompt", true, "Use System Prompt");
        row("chat", "Tesselo.chatSystemPrompt", chatPrompt, "");
        row("chat",
            "Tesselo.chatOllamaLivetime",
            QString("5m"),
            "Livetime:",
            none,
            none,
            none,
            livetimeTip);
        row("chat",
            "Tesselo.caOllamaContextWindow",
            i64(-1),
            "Context Window:",
            i64(-1),
            i64(262144),
            none,
            contextWindowTip);
        row("chat", "Tesselo.chatApiKey", QString(), "API Key:");

        // No range is given, so this row goes through the last branch of the check, which wants
        // the minimum to be invalid.
        row("prompt", "Tesselo.customJsonTemplate", defaultCustomTemplate(), "");

        row("provider", "Tesselo.openRouterApiKey", QString(), "OpenRouter API Key:");
        row("provider", "Tesselo.openAiCompatApiKey", QString(), "OpenAI Compatible API Key:");
        row("provider", "Tesselo.claudeApiKey", QString(), "Claude API Key:");
    }

    void firstStartGivesDefaults()
    {
        QFETCH(QString, container);
        QFETCH(QString, key);
        QFETCH(QVariant, defaultValue);
        QFETCH(QString, label);
        QFETCH(QVariant, minimum);
        QFETCH(QVariant, maximum);
        QFETCH(QVariant, step);
        QFETCH(QString, toolTip);

        Utils::AspectContainer *settings = containerNamed(container);
        QVERIFY(settings);
        // The lookup is by settings key on the page itself. It has to find the sampling parameters
        // as well, although these are members of the page's sampling object.
        Utils::BaseAspect *aspect = settings->aspect(Utils::keyFromString(key));
        QVERIFY2(aspect, qPrintable("no aspect with key " + key));

        // The type is compared on its own because QVariant equality converts between number types:
        // an int 50 equals a qint64 50, so the value checks below would not notice a changed type.
        QCOMPARE(aspect->variantValue().metaType(), defaultValue.metaType());
        QCOMPARE(aspect->defaultVariantValue(), defaultValue);
        QCOMPARE(aspect->variantValue(), defaultValue);
        // The volatile value is the one being edited and not yet applied. On a first start it must
        // agree with the applied value and the default.
        QCOMPARE(aspect->volatileVariantValue(), defaultValue);
        QCOMPARE(aspect->labelText(), label);
        QCOMPARE(aspect->toolTip(), toolTip);

        // The aspect's real class decides which columns count, not the row. For an integer row
        // without a range the bounds would be compared as 0.
        if (auto integer = qobject_cast<Utils::IntegerAspect *>(aspect)) {
            QCOMPARE(integer->minimum(), minimum.value<qint64>());
            QCOMPARE(integer->maximum(), maximum.value<qint64>());
        } else if (auto real = qobject_cast<Utils::DoubleAspect *>(aspect)) {
            QCOMPARE(real->minimum(), minimum.toDouble());
            QCOMPARE(real->maximum(), maximum.toDouble());
            QCOMPARE(real->singleStep(), step.toDouble());
        } else {
            // Aspects of other classes have no range to compare, so a row that gives one has the
            // wrong key or expects the wrong kind of setting.
            QVERIFY(!minimum.isValid());
        }
    }

    void everyStoredSettingIsInTheTable()
    {
        // A key added to a page without a row above would escape the checks.
        int keyed = 0;
        for (const char *name : {"general", "completion", "chat", "prompt", "provider"}) {
            // The numbers for completion and chat below each include ten sampling parameters, so
            // aspects() has to deliver those along with the page's direct members.
            for (Utils::BaseAspect *aspect : containerNamed(name)->aspects()) {
                // An aspect without a key is not stored and needs no row;
                // readStringsBeforeCursorToggle is such a one.
                if (!aspect->settingsKey().isEmpty())
                    ++keyed;
            }
        }
        // The terms follow the loop: general 10, completion 29, chat 19, prompt 1, provider 3,
        // together 62, the number of rows in the table. A new stored setting needs both a row and
        // a higher term here; a row alone leaves this sum wrong.
        QCOMPARE(keyed, 10 + 29 + 19 + 1 + 3);
    }

    void firstStartDetails()
    {
        CodeCompletionSettings &completion = codeCompletionSettings();
        // The toggle is on although nothing can be stored for it. Its state follows from
        // ccReadFullFile, as readFullFileStoredOnOpensWithLineCountOff() shows.
        QVERIFY(completion.readStringsBeforeCursorToggle());
        QVERIFY(completion.readStringsBeforeCursorToggle.settingsKey().isEmpty());
        QVERIFY(!Tesselo::Logger::instance().isLoggingEnabled());

        GeneralSettings &general = generalSettings();
        // Provider and template fields cannot be typed into, whereas model and URL can; only these
        // editable ones are checked for a history key below.
        QVERIFY(general.ccProvider.isReadOnly());
        QVERIFY(general.ccTemplate.isReadOnly());
        QVERIFY(general.caProvider.isReadOnly());
        QVERIFY(general.caTemplate.isReadOnly());
        QVERIFY(!general.ccModel.isReadOnly());
        QVERIFY(!general.ccUrl.isReadOnly());
        QCOMPARE(general.ccModel.historyCompleterKey(), "Tesselo.ccModelHistory");
        QCOMPARE(general.ccUrl.historyCompleterKey(), "Tesselo.ccUrlHistory");
        QCOMPARE(general.caModel.historyCompleterKey(), "Tesselo.caModelHistory");
        QCOMPARE(general.caUrl.historyCompleterKey(), "Tesselo.caUrlHistory");

        // A history completer keeps earlier entries in the settings and offers them again, so a
        // field for a secret must have none, besides hiding its text.
        for (CredentialAspect *secret : {&completion.apiKey,
                                         &chatAssistantSettings().chatApiKey,
                                         &providerSettings().openRouterApiKey,
                                         &providerSettings().openAiCompatApiKey,
                                         &providerSettings().claudeApiKey}) {
            QCOMPARE(secret->displayStyle(), Utils::StringAspect::PasswordLineEditDisplay);
            QVERIFY(secret->historyCompleterKey().isEmpty());
            QCOMPARE(secret->placeHolderText(), QString("Enter your API key here"));
        }
        // An auto-apply aspect takes over an edit at once; the others keep it as the volatile
        // value until they are applied. The provider key is expected to be of the first kind, the
        // completion key and the four other pages of the second.
        QVERIFY(providerSettings().claudeApiKey.isAutoApply());
        QVERIFY(!completion.apiKey.isAutoApply());
        QVERIFY(!generalSettings().isAutoApply());
        QVERIFY(!completion.isAutoApply());
        QVERIFY(!chatAssistantSettings().isAutoApply());
        QVERIFY(!customPromptSettings().isAutoApply());
    }

    void storedValuesAreReadBack_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        // The expected values in this table differ from the first-start defaults, for example
        // false against true for ccStream. A page that ignored the file would therefore fail.
        QTest::newRow("bool") << "completion"
                              << "Tesselo.ccStream" << QVariant(false) << QVariant(false);
        QTest::newRow("general string")
            << "general"
            << "Tesselo.caModel" << QVariant("llama3:8b") << QVariant("llama3:8b");
        QTest::newRow("integer") << "chat"
                                 << "Tesselo.caTokensThreshold" << QVariant(i64(12000))
                                 << QVariant(i64(12000));
        QTest::newRow("double") << "chat"
                                << "Tesselo.chatTemperature" << QVariant(1.3) << QVariant(1.3);
        QTest::newRow("multi-line") << "prompt"
                                    << "Tesselo.customJsonTemplate" << QVariant("{\n  \"a\": 1\n}")
                                    << QVariant("{\n  \"a\": 1\n}");
        // The setting allows 2 to 1000, so the stored 1 is raised to 2 rather than replaced by the
        // default of 10.
        QTest::newRow("below range is clamped")
            << "completion"
            << "Tesselo.ccMaxChangesCacheSize" << QVariant(i64(1)) << QVariant(i64(2));
        // With a range of 1000 to 16000 the stored 99999 is cut to 16000; falling back to the
        // default would give 8000.
        QTest::newRow("above range is clamped")
            << "chat"
            << "Tesselo.caTokensThreshold" << QVariant(i64(99999)) << QVariant(i64(16000));
    }

    void storedValuesAreReadBack()
    {
        QFETCH(QString, container);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        Utils::QtcSettings *file = Core::ICore::settings();
        // Has to come before the page object is constructed, since the constructor is what reads
        // the store. The shared page objects were read earlier and would not show this value.
        file->setValue(Utils::keyFromString(key), stored);

        // A new instance reads what the settings file holds, as the next start does.
        std::unique_ptr<Utils::AspectContainer> fresh;
        // The final else serves "prompt". A row for another page, such as "provider", needs a
        // branch of its own, or its key is looked up in the wrong container.
        if (container == "general")
            fresh = std::make_unique<GeneralSettings>();
        else if (container == "completion")
            fresh = std::make_unique<CodeCompletionSettings>();
        else if (container == "chat")
            fresh = std::make_unique<ChatAssistantSettings>();
        else
            fresh = std::make_unique<CustomPromptSettings>();

        QCOMPARE(fresh->aspect(Utils::keyFromString(key))->variantValue(), expected);
        // Without this the key would still be in the store when a later row or test constructs a
        // page and expects the default.
        file->remove(Utils::keyFromString(key));
    }

    // The sampling parameters of both pages live in one kind of sub-container now; a settings
    // file written before, under the pages' own keys, reads back into the same values, and
    // writing it again stores the same keys.
    void samplingSettingsOfBothPagesReadBackUnderTheirKeys_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("keys"); // in the members' order
        // The position of a key matters: the test pairs it with the value and the member at the
        // same index.
        QTest::newRow("completion") << "completion"
                                    << QStringList{"Tesselo.ccTemperature",
                                                   "Tesselo.ccMaxTokens",
                                                   "Tesselo.ccUseTopP",
                                                   "Tesselo.ccTopP",
                                                   "Tesselo.ccUseTopK",
                                                   "Tesselo.ccTopK",
                                                   "Tesselo.ccUsePresencePenalty",
                                                   "Tesselo.ccPresencePenalty",
                                                   "Tesselo.fimUseFrequencyPenalty",
                                                   "Tesselo.fimFrequencyPenalty"};
        QTest::newRow("chat") << "chat"
                              << QStringList{"Tesselo.chatTemperature",
                                             "Tesselo.chatMaxTokens",
                                             "Tesselo.chatUseTopP",
                                             "Tesselo.chatTopP",
                                             "Tesselo.chatUseTopK",
                                             "Tesselo.chatTopK",
                                             "Tesselo.chatUsePresencePenalty",
                                             "Tesselo.chatPresencePenalty",
                                             "Tesselo.chatUseFrequencyPenalty",
                                             "Tesselo.chatFrequencyPenalty"};
    }
    void samplingSettingsOfBothPagesReadBackUnderTheirKeys()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, keys);
        // None of them a default, so each must come from the file.
        const QVariantList stored{1.4, i64(321), true, 0.4, true, i64(7), true, -0.5, true, 1.5};
        Utils::QtcSettings *file = Core::ICore::settings();
        // Keys, values and members are matched by index: index 1 is the max tokens key, the value
        // 321 and the maxTokens member. The values lie inside their ranges, so clamping leaves
        // them as they are.
        for (qsizetype i = 0; i < keys.size(); ++i)
            file->setValue(Utils::keyFromString(keys.at(i)), stored.at(i));

        std::unique_ptr<Utils::AspectContainer> fresh;
        SamplingSettings *sampling = nullptr;
        if (page == "completion") {
            auto completion = std::make_unique<CodeCompletionSettings>();
            // Points into the page object on the heap. Moving the unique_ptr hands over ownership
            // without moving that object, so the pointer stays valid as long as fresh lives.
            sampling = &completion->sampling;
            fresh = std::move(completion);
        } else {
            auto chat = std::make_unique<ChatAssistantSettings>();
            sampling = &chat->sampling;
            fresh = std::move(chat);
        }
        // Must keep the order of the key lists and of the stored values. Two swapped entries would
        // show up in the key comparison below.
        const QList<Utils::BaseAspect *> members{&sampling->temperature,
                                                 &sampling->maxTokens,
                                                 &sampling->useTopP,
                                                 &sampling->topP,
                                                 &sampling->useTopK,
                                                 &sampling->topK,
                                                 &sampling->usePresencePenalty,
                                                 &sampling->presencePenalty,
                                                 &sampling->useFrequencyPenalty,
                                                 &sampling->frequencyPenalty};
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QCOMPARE(QString::fromUtf8(members.at(i)->settingsKey()), keys.at(i));
            QCOMPARE(members.at(i)->variantValue(), stored.at(i));
            // Emptying the store here matters for the second half: what the last loop finds can
            // only have been put there by writeSettings(), not left over from the setup.
            file->remove(Utils::keyFromString(keys.at(i)));
        }
        // Since none of the values is a default, each of the ten keys is expected back in the
        // store. An aspect that still has its default need not be written at all.
        fresh->writeSettings();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QCOMPARE(file->value(Utils::keyFromString(keys.at(i))), stored.at(i));
            file->remove(Utils::keyFromString(keys.at(i)));
        }
    }

    void readFullFileStoredOnOpensWithLineCountOff()
    {
        // Only the stored switch is set. The line count toggle has no key, so the page has to work
        // out its state while reading.
        Core::ICore::settings()->setValue("Tesselo.ccReadFullFile", true);
        CodeCompletionSettings fresh;
        QVERIFY(fresh.ccReadFullFile());
        // The two exclude each other on opening: with the full file off, as on a first start, the
        // toggle is on, and with it on, the toggle is off.
        QVERIFY(!fresh.readStringsBeforeCursorToggle());
        Core::ICore::settings()->remove("Tesselo.ccReadFullFile");
    }

    void fieldsOpenEnabledAsTheStoredSwitchesSay()
    {
        // The three values go in before either page is constructed, because the test is about the
        // enabled state right after reading, without a click on a switch.
        Utils::QtcSettings *file = Core::ICore::settings();
        file->setValue("Tesselo.ccUseTopP", true);
        file->setValue("Tesselo.ccReadFullFile", true);
        file->setValue("Tesselo.useChatSystemPrompt", false);
        CodeCompletionSettings completion;
        ChatAssistantSettings chat;
        QVERIFY(completion.sampling.topP.isEnabled());
        // No value is stored for the Top K switch, so its default of false applies and the number
        // next to it stays disabled.
        QVERIFY(!completion.sampling.topK.isEnabled());
        // Reading the full file makes both line counts pointless, so the one switch disables the
        // two of them.
        QVERIFY(!completion.ccReadStringsBeforeCursor.isEnabled());
        QVERIFY(!completion.ccReadStringsAfterCursor.isEnabled());
        // The completion page's switch keeps its default of true, while the chat page's was stored
        // as false; the two prompts must not follow each other's switch.
        QVERIFY(completion.ccSystemPrompt.isEnabled());
        QVERIFY(!chat.chatSystemPrompt.isEnabled());
        for (const char *key :
             {"Tesselo.ccUseTopP", "Tesselo.ccReadFullFile", "Tesselo.useChatSystemPrompt"})
            file->remove(key);
    }

    void storedLoggingSwitchTurnsLoggerOn()
    {
        Core::ICore::settings()->setValue("Tesselo.enableLogging", true);
        // Constructing the page is enough: reading the stored switch also sets the logger, which
        // is one object for the whole process.
        GeneralSettings fresh;
        QVERIFY(Tesselo::Logger::instance().isLoggingEnabled());
        Core::ICore::settings()->remove("Tesselo.enableLogging");
        // Removing the key does not reach the logger, so it is turned off by hand and does not
        // stay on for the rest of the run.
        Tesselo::Logger::instance().setLoggingEnabled(false);
    }
};

// The test class is defined in this source file, so its moc output has to be included after it;
// without that the Q_OBJECT class would not link.
QTEST_MAIN(tst_SettingsDefaults)

#include "tst_settingsdefaults.moc"
