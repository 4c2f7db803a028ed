/*
 * Checks the prompt templates that registerTemplates makes available through the
 * PromptTemplateManager singleton: the names, kinds, formats, stop words and descriptions they
 * report, and what prepareRequest does to a JSON request body. Much of it is table-driven: a slot
 * ending in _data fills rows, and the slot of the same name runs once per row. The request tests
 * build a body, let a template rewrite it in place and mostly compare the whole object, so a lost
 * or stray member fails too. The custom template takes its text from a process-wide setting, so a
 * test that depends on that text sets it first.
 */
#include "llmcore/logger.h"
#include "llmcore/prompttemplatemanager.h"
#include "plugin/loggersink.h"
#include "settings/custompromptsettings.h"
#include "templates/templates.h"

#include <coreplugin/messagemanager.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace Tesselo::LLMCore;

namespace {

// Looks in the fill-in-the-middle map, which holds the chat templates as well, so one helper
// serves both kinds. A name that is not registered gives null; names are matched exactly, case
// included.
PromptTemplate *templateNamed(const QString &name)
{
    return PromptTemplateManager::instance()->getFimTemplateByName(name);
}

// Takes a list of pairs rather than a map, so that a role may occur more than once and the order
// is kept: {{"user", "a"}, {"user", "b"}} gives two message objects, "a" first. The expected
// arrays rely on this, as QJsonArray compares element by element.
QJsonArray messagesOf(const QList<QPair<QString, QString>> &roleAndContent)
{
    QJsonArray messages;
    for (const auto &[role, content] : roleAndContent)
        messages.append(QJsonObject{{"role", role}, {"content", content}});
    return messages;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. The class has no fields; what carries over from one slot to the next is global
// state: the registry, the logger and the custom template's setting.
class tst_Templates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the other slots. The lookups below need the registration
    // done here, since an unregistered name gives null.
    void initTestCase()
    {
        // Routes log lines to Core::MessageManager, where invalidCustomTemplateIsLoggedAndBodyKept
        // picks them up with a signal spy.
        Tesselo::Internal::connectLoggerToGeneralMessages();
        Tesselo::Templates::registerTemplates();
    }

    // Pins down the full set of names, so adding, renaming or removing a template means changing
    // the lists here too.
    void registryListsEveryTemplateByKind()
    {
        auto *manager = PromptTemplateManager::instance();
        // The order is compared as well: the names are expected sorted, so a new one belongs at
        // its alphabetical place. Chat templates appear here too, because they can also be picked
        // for completion.
        QCOMPARE(manager->fimTemplatesNames(),
                 (QStringList{"Alpaca",
                              "Basic Chat",
                              "ChatML",
                              "Claude Chat",
                              "Claude Code Completion",
                              "CodeLlama FIM",
                              "Custom FIM Template",
                              "DeepSeekCoder FIM",
                              "Llama 2",
                              "Llama 3",
                              "Ollama Auto Chat",
                              "Ollama Auto FIM",
                              "Qwen FIM",
                              "StarCoder2 FIM"}));
        // The same list without the six templates of type Fim: 14 names there, 8 here.
        QCOMPARE(manager->chatTemplatesNames(),
                 (QStringList{"Alpaca",
                              "Basic Chat",
                              "ChatML",
                              "Claude Chat",
                              "Claude Code Completion",
                              "Llama 2",
                              "Llama 3",
                              "Ollama Auto Chat"}));

        // Every template is stored under the name it reports, and chat ones in both maps.
        for (const QString &name : manager->fimTemplatesNames()) {
            PromptTemplate *promptTemplate = manager->getFimTemplateByName(name);
            // QVERIFY leaves the slot when it fails, so the lines after it never dereference null.
            QVERIFY(promptTemplate);
            QCOMPARE(promptTemplate->name(), name);
            // Both sides are booleans. For a chat template the two maps must hold the very same
            // object, not two of the same name; for a Fim template the chat lookup must give
            // something else, so one that slipped into the chat map fails here.
            QCOMPARE(manager->getChatTemplateByName(name) == promptTemplate,
                     promptTemplate->type() == TemplateType::Chat);
        }
        QVERIFY(!manager->getChatTemplateByName("CodeLlama FIM"));
        QVERIFY(manager->getFimTemplateByName("ChatML"));
        QVERIFY(!manager->getFimTemplateByName("chatml"));
    }

    // One row for each registered template except "Custom FIM Template", whose text and
    // description follow a setting and are checked in customTemplateReadsTheSettingOnEveryCall.
    void describesItsFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("stopWords");
        QTest::addColumn<QString>("description");

        // The kind travels through the table as an int; the test casts the template's own type the
        // same way before comparing.
        const int fim = int(TemplateType::Fim);
        const int chat = int(TemplateType::Chat);
        // The shared start of the descriptions that list tokens. It is joined with +, not with
        // arg, so the %1 and %2 after it stay in the text as the description shows them.
        const QString tokens = "The message will contain the following tokens: ";
        const QString ollamaAuto = "template will take from ollama modelfile";
        // These tokens use U+FF5C and U+2581, which look much like the ASCII "|" and "_" but are
        // other characters. Written as escapes they cannot be mistaken for them or changed
        // unnoticed by an editor.
        const QString deepSeek
            = QString::fromUtf8("<\uFF5Cfim\u2581begin\uFF5C>%1<\uFF5Cfim\u2581hole\uFF5C>%2<"
                                "\uFF5Cfim\u2581end\uFF5C>");

        QTest::newRow("CodeLlama FIM")
            << "CodeLlama FIM" << fim << "<PRE> %1 <SUF>%2 <MID>"
            << QStringList{"<EOT>", "<PRE>", "<SUF", "<MID>"} << tokens + "<PRE> %1 <SUF>%2 <MID>";
        QTest::newRow("StarCoder2 FIM")
            << "StarCoder2 FIM" << fim << "<fim_prefix>%1<fim_suffix>%2<fim_middle>"
            << QStringList{"<|endoftext|>",
                           "<file_sep>",
                           "<fim_prefix>",
                           "<fim_suffix>",
                           "<fim_middle>"}
            << tokens + "<fim_prefix>%1<fim_suffix>%2<fim_middle>";
        QTest::newRow("DeepSeekCoder FIM")
            << "DeepSeekCoder FIM" << fim << deepSeek << QStringList{} << tokens + deepSeek;
        QTest::newRow("Qwen FIM") << "Qwen FIM" << fim
                                  << "<|fim_prefix|>%1<|fim_suffix|>%2<|fim_middle|>"
                                  << QStringList{"<|endoftext|>", "<|EOT|>"}
                                  << tokens + "<|fim_prefix|>%1<|fim_suffix|>%2<|fim_middle|>";
        QTest::newRow("Ollama Auto FIM")
            << "Ollama Auto FIM" << fim << "" << QStringList{} << ollamaAuto;
        // From here on the rows are chat templates. They report an empty format, because they
        // rewrite messages instead of filling one string; those with tokens show their layout in
        // the description only.
        QTest::newRow("Claude Code Completion")
            << "Claude Code Completion" << chat << "" << QStringList{}
            << "Claude Chat for code completion";
        QTest::newRow("Basic Chat")
            << "Basic Chat" << chat << "" << QStringList{} << "chat without tokens";
        QTest::newRow("ChatML") << "ChatML" << chat << ""
                                << QStringList{"<|im_start|>", "<|im_end|>"}
                                << tokens + "<|im_start|>%1\n%2\n<|im_end|>";
        QTest::newRow("Llama 3") << "Llama 3" << chat << ""
                                 << QStringList{"<|start_header_id|>",
                                                "<|end_header_id|>",
                                                "<|eot_id|>"}
                                 << tokens + "<|start_header_id|>%1<|end_header_id|>%2<|eot_id|>";
        QTest::newRow("Llama 2") << "Llama 2" << chat << "" << QStringList{"[INST]"}
                                 << tokens + "[INST]%1[/INST]\n";
        QTest::newRow("Alpaca") << "Alpaca" << chat << ""
                                << QStringList{"### Instruction:", "### Response:"}
                                << tokens + "### Instruction:\n### Response:\n";
        QTest::newRow("Ollama Auto Chat")
            << "Ollama Auto Chat" << chat << "" << QStringList{} << ollamaAuto;
        QTest::newRow("Claude Chat")
            << "Claude Chat" << chat << "" << QStringList{} << "Claude Chat";
    }

    void describesItsFormat()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QStringList, stopWords);
        QFETCH(QString, description);

        PromptTemplate *promptTemplate = templateNamed(name);
        QVERIFY(promptTemplate);
        QCOMPARE(int(promptTemplate->type()), type);
        QCOMPARE(promptTemplate->promptTemplate(), format);
        // A list comparison, so the order of the stop words counts, not just which ones are there.
        QCOMPARE(promptTemplate->stopWords(), stopWords);
        QCOMPARE(promptTemplate->description(), description);
    }

    // Source code may itself contain %1 or %2. With chained calls, arg(prefix).arg(suffix), the
    // second call would also replace markers that came in with the prefix: printf("%2") would
    // become printf("// %1") in the third row. Both texts therefore have to go in with a single
    // substitution.
    void fillInTheMiddleFormatsSubstituteOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("prompt");

        QTest::newRow("CodeLlama spacing") << "CodeLlama FIM"
                                           << "int a"
                                           << ";"
                                           << "<PRE> int a <SUF>; <MID>";
        // The two spaces after <PRE> are the ones on either side of %1 in the format; with nothing
        // between them they end up next to each other.
        QTest::newRow("CodeLlama empty context") << "CodeLlama FIM"
                                                 << ""
                                                 << ""
                                                 << "<PRE>  <SUF> <MID>";
        QTest::newRow("CodeLlama placeholders in code stay literal")
            << "CodeLlama FIM"
            << "printf(\"%2\")"
            << "// %1"
            << "<PRE> printf(\"%2\") <SUF>// %1 <MID>";
        // QString::arg does not need a boundary after the digit: the %2 in "a%2b" counts as a
        // marker although a letter follows.
        QTest::newRow("StarCoder2 placeholders in code stay literal")
            << "StarCoder2 FIM"
            << "a%2b"
            << "c%1d"
            << "<fim_prefix>a%2b<fim_suffix>c%1d<fim_middle>";
        // Both texts hold both markers, so a replacement done in two steps shows up whichever text
        // goes in first.
        QTest::newRow("Qwen placeholders in code stay literal")
            << "Qwen FIM"
            << "%1%2"
            << "%2%1"
            << "<|fim_prefix|>%1%2<|fim_suffix|>%2%1<|fim_middle|>";
        // Also covers a suffix that starts with a line break and tokens outside ASCII; both must
        // come through without trimming or conversion.
        QTest::newRow("DeepSeek tokens pass unchanged")
            << "DeepSeekCoder FIM"
            << "x = %2"
            << "\ny"
            << QString::fromUtf8("<\uFF5Cfim\u2581begin\uFF5C>x = %2<\uFF5Cfim\u2581hole\uFF5C>\ny"
                                 "<\uFF5Cfim\u2581end\uFF5C>");
    }

    void fillInTheMiddleFormatsSubstituteOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, prompt);

        PromptTemplate *promptTemplate = templateNamed(name);
        QVERIFY(promptTemplate);
        // "prompt" already has a value, to show that it is overwritten and not extended, and
        // "system" has one that must survive.
        const QJsonObject before{{"model", "m"}, {"system", "sys"}, {"prompt", "old"}};
        QJsonObject request = before;
        // The braces fill the context in the order prefix, suffix, system text. These templates
        // have no place for the system text, so "ignored system" must appear nowhere in the
        // result.
        promptTemplate->prepareRequest(request, {prefix, suffix, "ignored system"});

        // Starts from the original body and changes one member, so any other change made by the
        // template fails the comparison.
        QJsonObject expected = before;
        expected["prompt"] = prompt;
        QCOMPARE(request, expected);
    }

    // Here prefix and suffix go out raw in two members, without tokens around them: Ollama applies
    // the model's own template to them. The %2 and %1 show that no substitution runs over the
    // texts, and "system" stays empty although the context carries "sys".
    void ollamaAutoFimWritesPromptAndSuffix()
    {
        const QJsonObject before{{"model", "m"}, {"system", ""}, {"stream", false}};
        QJsonObject request = before;
        templateNamed("Ollama Auto FIM")->prepareRequest(request, {"a %2", "b %1", "sys"});

        QJsonObject expected = before;
        expected["prompt"] = "a %2";
        expected["suffix"] = "b %1";
        QCOMPARE(request, expected);
    }

    void claudeCodeCompletionRewritesOnlyUserTurns_data()
    {
        QTest::addColumn<QJsonValue>("messages");
        QTest::addColumn<QJsonArray>("expected");

        // Must match the context that the test passes, prefix "int %2" and suffix "; // %1". The
        // markers in it have to come out literally, as in the fill-in-the-middle formats.
        const QString instruction = "Complete the code ONLY between these parts:\n"
                                    "Before: int %2\nAfter: ; // %1\n";
        // The instruction replaces the user's text, it is not added to it: "old question" is gone
        // from the result, while the system message keeps its "%1".
        QTest::newRow("system and user")
            << QJsonValue(messagesOf({{"system", "be terse %1"}, {"user", "old question"}}))
            << messagesOf({{"system", "be terse %1"}, {"user", instruction}});
        // Each message with the role "user" gets the instruction, the empty one included. The role
        // is compared with case, so "User" keeps its "c".
        QTest::newRow("every user turn, others kept") << QJsonValue(
            messagesOf({{"user", "a"}, {"assistant", "b"}, {"User", "c"}, {"user", ""}}))
                                                      << messagesOf({{"user", instruction},
                                                                     {"assistant", "b"},
                                                                     {"User", "c"},
                                                                     {"user", instruction}});
        QTest::newRow("missing messages") << QJsonValue() << QJsonArray{};
        // An element that is no object has no role to look at. It keeps its value and its place,
        // and the message after it is still rewritten.
        QTest::newRow("non-object element kept")
            << QJsonValue(QJsonArray{42, QJsonObject{{"role", "user"}, {"content", "x"}}})
            << QJsonArray{42, QJsonObject{{"role", "user"}, {"content", instruction}}};
    }

    void claudeCodeCompletionRewritesOnlyUserTurns()
    {
        QFETCH(QJsonValue, messages);
        QFETCH(QJsonArray, expected);

        QJsonObject request{{"model", "claude"}};
        if (!messages.isUndefined())
            request["messages"] = messages;
        templateNamed("Claude Code Completion")->prepareRequest(request, {"int %2", "; // %1", ""});
        QCOMPARE(request, (QJsonObject{{"model", "claude"}, {"messages", expected}}));
    }

    // The role and the order of the messages stay; only the content is wrapped. The templates
    // differ in what they do with a role they do not know: ChatML and Llama 3 write its name into
    // their tokens, Llama 2 and Alpaca leave the content empty.
    void chatTemplatesRewriteEachMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonArray>("messages");
        QTest::addColumn<QJsonArray>("expected");

        QTest::newRow("ChatML user") << "ChatML" << messagesOf({{"user", "hi"}})
                                     << messagesOf({{"user", "<|im_start|>user\nhi\n<|im_end|>"}});
        // The role name is copied into the header as it is, so "tool" needs no case of its own.
        QTest::newRow("ChatML every role, unknown role wrapped too")
            << "ChatML" << messagesOf({{"system", "S"}, {"assistant", "A"}, {"tool", "T"}})
            << messagesOf({{"system", "<|im_start|>system\nS\n<|im_end|>"},
                           {"assistant", "<|im_start|>assistant\nA\n<|im_end|>"},
                           {"tool", "<|im_start|>tool\nT\n<|im_end|>"}});
        QTest::newRow("ChatML placeholders in content stay literal")
            << "ChatML" << messagesOf({{"user", "%1 and %2"}})
            << messagesOf({{"user", "<|im_start|>user\n%1 and %2\n<|im_end|>"}});
        // Unlike ChatML, the text follows the header directly and the closing token follows the
        // text directly.
        QTest::newRow("Llama 3 system, no line breaks")
            << "Llama 3" << messagesOf({{"system", "be brief"}})
            << messagesOf(
                   {{"system", "<|start_header_id|>system<|end_header_id|>be brief<|eot_id|>"}});
        // "%2%1" as content would show a second substitution pass at once, since the role and the
        // content are both inserted into the same format.
        QTest::newRow("Llama 3 unknown role and literal placeholders")
            << "Llama 3" << messagesOf({{"tool", "%2%1"}})
            << messagesOf({{"tool", "<|start_header_id|>tool<|end_header_id|>%2%1<|eot_id|>"}});
        // The system text gets its own [INST] block with <<SYS>> inside, and an assistant message
        // gains only a line break. For "tool" the message stays in the array with empty content,
        // so the number of messages does not change.
        QTest::newRow("Llama 2 every role")
            << "Llama 2"
            << messagesOf({{"system", "S"}, {"user", "hi"}, {"assistant", "ok"}, {"tool", "T"}})
            << messagesOf({{"system", "[INST]<<SYS>>\nS\n<</SYS>>[/INST]\n"},
                           {"user", "[INST]hi[/INST]\n"},
                           {"assistant", "ok\n"},
                           {"tool", ""}});
        // "User" counts as an unknown role here, so its "x" is lost and the content becomes empty.
        QTest::newRow("Llama 2 roles are case-sensitive, placeholders literal")
            << "Llama 2" << messagesOf({{"User", "x"}, {"user", "%1"}})
            << messagesOf({{"User", ""}, {"user", "[INST]%1[/INST]\n"}});
        // The system text gets no heading, only the blank line that ends each block. The unknown
        // role is emptied, as with Llama 2.
        QTest::newRow("Alpaca every role")
            << "Alpaca"
            << messagesOf({{"system", "S"}, {"user", "Q"}, {"assistant", "A"}, {"tool", "T"}})
            << messagesOf({{"system", "S\n\n"},
                           {"user", "### Instruction:\nQ\n\n"},
                           {"assistant", "### Response:\nA\n\n"},
                           {"tool", ""}});
        QTest::newRow("Alpaca placeholders literal")
            << "Alpaca" << messagesOf({{"user", "%1"}})
            << messagesOf({{"user", "### Instruction:\n%1\n\n"}});
        // Something that is not a message object cannot be rewritten; it is passed on as is.
        QTest::newRow("ChatML non-object element kept")
            << "ChatML"
            << QJsonArray{"loose text", QJsonObject{{"role", "user"}, {"content", "hi"}}}
            << QJsonArray{
                   "loose text",
                   QJsonObject{{"role", "user"}, {"content", "<|im_start|>user\nhi\n<|im_end|>"}}};
    }

    void chatTemplatesRewriteEachMessage()
    {
        QFETCH(QString, name);
        QFETCH(QJsonArray, messages);
        QFETCH(QJsonArray, expected);

        QJsonObject request{{"model", "m"}, {"stream", true}, {"messages", messages}};
        // The chat templates work on the messages alone. The prefix and suffix are given
        // recognizable texts so that a template that used them would fail the comparison.
        templateNamed(name)->prepareRequest(request, {"unused prefix", "unused suffix", ""});
        QCOMPARE(request, (QJsonObject{{"model", "m"}, {"stream", true}, {"messages", expected}}));
    }

    void chatTemplatesHandleMissingMessages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ChatML") << "ChatML";
        QTest::newRow("Llama 3") << "Llama 3";
        QTest::newRow("Llama 2") << "Llama 2";
        QTest::newRow("Alpaca") << "Alpaca";
    }

    // Two incomplete bodies, one after the other: first without "messages", then with a message
    // that has no "content".
    void chatTemplatesHandleMissingMessages()
    {
        QFETCH(QString, name);
        QJsonObject request{{"model", "m"}};
        templateNamed(name)->prepareRequest(request, {});
        // The template adds "messages" as an empty array where the body had none, so the member is
        // there afterwards in any case.
        QCOMPARE(request, (QJsonObject{{"model", "m"}, {"messages", QJsonArray{}}}));

        // A message without content or role still gets a well-formed content string.
        request = QJsonObject{{"messages", QJsonArray{QJsonObject{{"role", "user"}}}}};
        templateNamed(name)->prepareRequest(request, {});
        const QJsonObject message = request.value("messages").toArray().at(0).toObject();
        QCOMPARE(message.value("role").toString(), QString("user"));
        // Only the type is checked, because the text around the missing content differs from
        // template to template. isString is false for an absent member, so a message left as it
        // was fails.
        QVERIFY(message.value("content").isString());
    }

    void passThroughTemplatesLeaveBodyUntouched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Basic Chat") << "Basic Chat";
        QTest::newRow("Ollama Auto Chat") << "Ollama Auto Chat";
        QTest::newRow("Claude Chat") << "Claude Chat";
    }

    // The counterpart of chatTemplatesRewriteEachMessage: these three are registered as chat
    // templates, but their prepareRequest changes nothing.
    void passThroughTemplatesLeaveBodyUntouched()
    {
        QFETCH(QString, name);
        // Filled with what other templates would react to: a placeholder, a ChatML token and a
        // role outside the usual three.
        const QJsonObject before{
            {"model", "m"},
            {"messages", messagesOf({{"system", "%1"}, {"user", "<|im_start|>"}, {"tool", "x"}})},
            {"stream", true}};
        QJsonObject request = before;
        templateNamed(name)->prepareRequest(request, {"p", "s", "sys"});
        QCOMPARE(QJsonDocument(request).toJson(), QJsonDocument(before).toJson());
    }

    // The template must not keep a copy of its text or of the parsed JSON, so that an edited
    // setting takes effect with the next request.
    void customTemplateReadsTheSettingOnEveryCall()
    {
        // A reference to the one global setting, so setValue here changes what the registered
        // template reads.
        auto &setting = Tesselo::Settings::customPromptSettings().customJsonTemplate;
        PromptTemplate *custom = templateNamed("Custom FIM Template");
        QVERIFY(custom);
        QCOMPARE(custom->type(), TemplateType::Fim);
        QCOMPARE(custom->stopWords(), QStringList{});

        setting.setValue(R"({"prompt": "first {{TESSELO_PREFIX}}"})");
        QCOMPARE(custom->promptTemplate(), setting.expandedValue());
        QCOMPARE(custom->description(), setting.expandedValue());
        QJsonObject request;
        custom->prepareRequest(request, {"p", "s", ""});
        QCOMPARE(request, (QJsonObject{{"prompt", "first p"}}));

        // A template that parsed its text only once would still write "first p" after this.
        setting.setValue(R"({"prompt": "second {{TESSELO_SUFFIX}}"})");
        QCOMPARE(custom->description(), setting.expandedValue());
        // The same body is used again: "first p" from the call before must be replaced by "second
        // s".
        custom->prepareRequest(request, {"p", "s", ""});
        QCOMPARE(request, (QJsonObject{{"prompt", "second s"}}));
    }

    // The setting holds a JSON object. Its string values are filled in at any depth, and its
    // top-level members are then put into the body, where they replace members of the same name.
    void customTemplateReplacesPlaceholdersAtAnyDepth_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject body{{"model", "m"},
                               {"stream", false},
                               {"options", QJsonObject{{"temperature", 0.2}, {"keep", true}}}};
        // Builds the expected body the way the template should: a copy of the original with the
        // given top-level members inserted. insert replaces a member that is already there.
        const auto with = [&body](const QJsonObject &members) {
            QJsonObject result = body;
            for (auto it = members.begin(); it != members.end(); ++it)
                result.insert(it.key(), it.value());
            return result;
        };

        // Strings are reached through arrays in arrays and objects in objects, and a placeholder
        // may occur more than once in a string: "d" becomes "P|S|P". The number 1 between the
        // strings stays a number.
        QTest::newRow("nested arrays of objects")
            << R"({"a": [[{"x": "<{{TESSELO_PREFIX}}>", "y": ["{{TESSELO_SUFFIX}}", 1]}], "z"],
                   "b": {"c": {"d": "{{TESSELO_PREFIX}}|{{TESSELO_SUFFIX}}|{{TESSELO_PREFIX}}"}}})"
            << "P"
            << "S" << body
            << with({{"a",
                      QJsonArray{QJsonArray{QJsonObject{{"x", "<P>"}, {"y", QJsonArray{"S", 1}}}},
                                 "z"}},
                     {"b", QJsonObject{{"c", QJsonObject{{"d", "P|S|P"}}}}}});
        // Only values are filled in. The inner value becomes "S", while both names keep their
        // placeholders.
        QTest::newRow("member names stay as written")
            << R"({"{{TESSELO_PREFIX}}": {"{{TESSELO_SUFFIX}}": "{{TESSELO_SUFFIX}}"}})"
            << "P"
            << "S" << body
            << with({{"{{TESSELO_PREFIX}}", QJsonObject{{"{{TESSELO_SUFFIX}}", "S"}}}});
        // Replacing the prefix first and then searching the result for the suffix placeholder
        // would give "aSb|S". The inserted text must not be searched again.
        QTest::newRow("suffix placeholder inside the prefix text stays")
            << R"({"prompt": "{{TESSELO_PREFIX}}|{{TESSELO_SUFFIX}}"})"
            << "a{{TESSELO_SUFFIX}}b"
            << "S" << body << with({{"prompt", "a{{TESSELO_SUFFIX}}b|S"}});
        // The same for the other order: replacing the suffix first would then fill the prefix
        // placeholder that came with it. Together the two rows rule out replacing one after the
        // other in either order.
        QTest::newRow("prefix placeholder inside the suffix text stays")
            << R"({"prompt": "{{TESSELO_SUFFIX}}"})"
            << "P"
            << "{{TESSELO_PREFIX}} %1" << body << with({{"prompt", "{{TESSELO_PREFIX}} %1"}});
        QTest::newRow("scalars copied, other placeholders kept, case matters")
            << R"({"n": 3.5, "t": true, "f": false, "z": null,
                   "s": "{{TESSELO_OTHER}}{{tesselo_prefix}}{{TESSELO_PREFIX}}"})"
            << "P"
            << "S" << body
            << with({{"n", 3.5},
                     {"t", true},
                     {"f", false},
                     {"z", QJsonValue::Null},
                     {"s", "{{TESSELO_OTHER}}{{tesselo_prefix}}P"}});
        // The merge goes one level deep: the template's "options" takes the place of the whole old
        // object, so "temperature" and "keep" are gone and only "top_k" is left. "model", which
        // the template does not name, stays.
        QTest::newRow("top-level members replace whole, unnamed ones kept")
            << R"({"options": {"top_k": 40}, "stream": true})"
            << "P"
            << "S" << body
            << QJsonObject{
                   {"model", "m"}, {"stream", true}, {"options", QJsonObject{{"top_k", 40}}}};
        QTest::newRow("empty object changes nothing") << "{}"
                                                      << "P"
                                                      << "S" << body << body;
    }

    void customTemplateReplacesPlaceholdersAtAnyDepth()
    {
        QFETCH(QString, templateText);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QJsonObject, body);
        QFETCH(QJsonObject, expected);

        Tesselo::Settings::customPromptSettings().customJsonTemplate.setValue(templateText);
        QJsonObject request = body;
        templateNamed("Custom FIM Template")->prepareRequest(request, {prefix, suffix, "sys"});
        QCOMPARE(request, expected);
    }

    // The third placeholder takes the system text of the context, which the built-in
    // fill-in-the-middle templates leave unused.
    void customTemplateFillsInstructionsWithTheSystemText_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("prompt");

        QTest::newRow("with system text") << "Complete C++."
                                          << "int a"
                                          << "}"
                                          << "Complete C++.|int a|}|Complete C++.";
        // The placeholder is replaced by nothing instead of being left in the prompt; the
        // separators of the template remain, hence the "|" at both ends.
        QTest::newRow("without system text: nothing") << ""
                                                      << "int a"
                                                      << "}"
                                                      << "|int a|}|";
        // Each of the three texts contains placeholders, so any replacement in more than one pass
        // changes the result.
        QTest::newRow("placeholders inside the inserted texts stay literal")
            << "{{TESSELO_PREFIX}}"
            << "{{TESSELO_INSTRUCTIONS}}{{TESSELO_SUFFIX}}"
            << "{{TESSELO_INSTRUCTIONS}}"
            << "{{TESSELO_PREFIX}}|{{TESSELO_INSTRUCTIONS}}{{TESSELO_SUFFIX}}|"
               "{{TESSELO_INSTRUCTIONS}}|{{TESSELO_PREFIX}}";
    }

    void customTemplateFillsInstructionsWithTheSystemText()
    {
        QFETCH(QString, system);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, prompt);

        // The instructions stand at both ends of the prompt, so replacing only the first
        // occurrence fails. The two raw literals join into one JSON text.
        Tesselo::Settings::customPromptSettings().customJsonTemplate.setValue(
            R"({"prompt": "{{TESSELO_INSTRUCTIONS}}|{{TESSELO_PREFIX}}|{{TESSELO_SUFFIX}}|)"
            R"({{TESSELO_INSTRUCTIONS}}"})");
        QJsonObject request;
        templateNamed("Custom FIM Template")->prepareRequest(request, {prefix, suffix, system});
        QCOMPARE(request, (QJsonObject{{"prompt", prompt}}));
    }

    // Guards the text that comes as the setting's default: it has to be valid JSON, and a change
    // to its prompt, its options or its "stream" shows here.
    void defaultCustomTemplateWritesItsPromptAndOptions()
    {
        auto &setting = Tesselo::Settings::customPromptSettings().customJsonTemplate;
        // The tests before this one leave their own text in the setting, so the default has to be
        // put back explicitly.
        setting.setValue(setting.defaultValue());

        QJsonObject request{{"model", "m"}, {"stream", false}, {"system", ""}};
        templateNamed("Custom FIM Template")->prepareRequest(request, {"int a", "}", ""});

        // No placeholder reaches the model: without system text the instructions are empty.
        QCOMPARE(request.value("prompt").toString(),
                 QString("<fim_prefix>int a<fim_suffix>}<fim_middle>"));
        // The body said false; the default template names "stream" itself and so overrides it.
        // "model" and "system" are not named there and keep their values.
        QCOMPARE(request.value("stream"), QJsonValue(true));
        QCOMPARE(request.value("model"), QJsonValue("m"));
        QCOMPARE(request.value("system"), QJsonValue(""));
        QCOMPARE(request.value("options").toObject(),
                 (QJsonObject{{"temperature", 0.7},
                              {"top_p", 0.95},
                              {"top_k", 40},
                              {"num_predict", 100},
                              {"stop",
                               QJsonArray{"<|endoftext|>",
                                          "<file_sep>",
                                          "<fim_prefix>",
                                          "<fim_suffix>",
                                          "<fim_middle>"}},
                              {"frequency_penalty", 0},
                              {"presence_penalty", 0}}));
    }

    // Some rows are no valid JSON, others are valid but have no object at the top, so there are no
    // members to put into the body. Both kinds must end the same way.
    void invalidCustomTemplateIsLoggedAndBodyKept_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::newRow("syntax error") << R"({"prompt": "{{TESSELO_PREFIX}}",)";
        QTest::newRow("array") << R"([{"prompt": "{{TESSELO_PREFIX}}"}])";
        QTest::newRow("number") << "42";
        QTest::newRow("string") << R"("{{TESSELO_PREFIX}}")";
        QTest::newRow("empty") << "";
        // A complete object followed by more text: the parser has to reject the whole text and not
        // use the part it could read.
        QTest::newRow("trailing garbage") << R"({"prompt": "x"} {"more": 1})";
    }

    void invalidCustomTemplateIsLoggedAndBodyKept()
    {
        QFETCH(QString, templateText);
        Tesselo::Settings::customPromptSettings().customJsonTemplate.setValue(templateText);

        // With logging off no line would reach the message manager and the spy would count
        // nothing.
        Tesselo::Logger::instance().setLoggingEnabled(true);
        // Has to exist before prepareRequest runs, as a spy records only signals sent during its
        // lifetime.
        QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messagesWritten);
        const QJsonObject before{{"model", "m"}, {"system", "sys"}, {"stream", false}};
        QJsonObject request = before;
        templateNamed("Custom FIM Template")->prepareRequest(request, {"p", "s", ""});
        // Switched off before the checks: a failing QCOMPARE leaves the slot at once, and logging
        // would stay on for whatever runs next.
        Tesselo::Logger::instance().setLoggingEnabled(false);

        // A template that cannot be used must not leave a half-changed body: the request stays as
        // the caller built it.
        QCOMPARE(request, before);
        // One line per call, so an invalid setting is reported once for a request and not once for
        // each step that fails.
        QCOMPARE(spy.count(), 1);
        // The signal's first argument is the list of lines written; the prefix is part of the line
        // by the time it arrives here.
        QCOMPARE(spy.at(0).at(0).toStringList(),
                 QStringList{"[Tesselo] Invalid JSON template in settings"});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed; nothing here opens a window.
// The .moc include after it is required because the Q_OBJECT class is defined in this .cpp file
// and not in a header.
QTEST_GUILESS_MAIN(tst_Templates)
#include "tst_templates.moc"
