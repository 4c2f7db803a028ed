#include "providertesthelpers.h"

#include "llmcore/llmconfig.h"
#include "llmcore/messagebuilder.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/requesthandler.h"
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"
#include "support/keyring.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Tesselo;
using TestSupport::RecordedRequest;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// Parses a JSON object written in a test table. Malformed text aborts the whole run through
// qFatal, because it would otherwise turn into an empty object and a typing slip in a table would
// look like a provider error.
QJsonObject json(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in test table: %s", qPrintable(error.errorString()));
    return object;
}

// Stores the three API keys, where an empty string stands for no key. The order of the arguments
// is OpenRouter, OpenAI Compatible, Claude, and since all three are plain strings a swap would
// compile.
void setKeys(const QString &openRouter, const QString &openAiCompat, const QString &claude)
{
    auto &settings = Settings::providerSettings();
    settings.openRouterApiKey.setValue(openRouter);
    settings.openAiCompatApiKey.setValue(openAiCompat);
    settings.claudeApiKey.setValue(claude);
    // Setting a value can leave a credential write pending, so the function returns after those
    // writes are done and the caller can read the keys back at once.
    Settings::CredentialStore::instance().waitForPendingWrites();
}

// The completion body as the completion server builds it: "model", "stream" and the
// template's stop words, then the message builder (which calls the template), then the
// provider's conversion.
QJsonObject completionBody(LLMCore::Provider &provider,
                           LLMCore::PromptTemplate &promptTemplate,
                           const QString &system,
                           const QString &prefix,
                           const QString &suffix)
{
    QJsonObject body{{"model", "test-model"}, {"stream", true}};
    // A template without stop words must leave "stop" out altogether rather than send an empty
    // array. The "Ollama Auto FIM" row compares whole bodies and would fail on an extra key.
    const QJsonArray stop = QJsonArray::fromStringList(promptTemplate.stopWords());
    if (!stop.isEmpty())
        body["stop"] = stop;

    LLMCore::MessageBuilder builder;
    builder.addSystemMessage(system).addUserMessage(prefix).addSuffix(suffix).addtTokenizer(
        &promptTemplate);
    // Ollama is the one provider with a builder format of its own here. The others, Claude
    // included, start from the OpenAI shape, and prepareRequest turns that into what the provider
    // expects.
    builder.saveTo(body,
                   provider.name() == QLatin1String("Ollama") ? LLMCore::ProvidersApi::Ollama
                                                              : LLMCore::ProvidersApi::OpenAI);
    // The conversion has to come last, since it works on keys that the steps above put in place.
    // For Ollama it moves a top-level "stop" into "options", for example.
    provider.prepareRequest(body, LLMCore::RequestType::CodeCompletion);
    return body;
}

// Posts the body through the request handler and returns what the server received.
RecordedRequest sendThroughHandler(TestModelServer &server,
                                   LLMCore::Provider &provider,
                                   const QString &baseUrl,
                                   const QString &endpoint,
                                   const QJsonObject &body,
                                   LLMCore::RequestType type)
{
    // An empty JSON object is enough of a reply, because the callers look at the request and not
    // at the answer.
    server.setDefaultReply(ScriptedReply::json(200, "{}"));
    LLMCore::RequestHandler handler;
    // The spy has to exist before the request is sent, as it records only signals emitted after
    // its creation.
    QSignalSpy finished(&handler, &LLMCore::RequestHandler::requestFinished);

    LLMCore::LLMConfig config;
    config.url = QUrl(QStringLiteral("%1%2").arg(baseUrl, endpoint));
    // The config holds a plain pointer, so the provider must outlive the request. The callers own
    // it for the length of the test.
    config.provider = &provider;
    config.providerRequest = body;
    config.requestType = type;
    // The key is read at this point, so a test that depends on a key must store it before calling
    // this function.
    config.apiKey = provider.apiKey();
    // Counting from the current total lets the wait work on a server that has already taken
    // requests. With 0 recorded so far, it waits for the count to reach 1.
    const int before = server.requestCount();
    handler.sendLLMRequest(config, {{"id", "request-1"}});
    // First the server must have the request, then the handler must report the end, with up to 10
    // seconds for the signal. Waiting for the signal keeps the local handler alive until the
    // exchange is over. On a timeout an empty record is returned, which then fails the caller's
    // comparisons.
    if (!server.waitForRequests(before + 1) || !finished.wait(10000))
        return {};
    return server.lastRequest();
}

} // namespace

class tst_ProviderRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void completionRequestIsSentAsBuilt_data();
    void completionRequestIsSentAsBuilt();
    void chatRequestGainsTheChatParameters_data();
    void chatRequestGainsTheChatParameters();
    void conversionReshapesTheBody_data();
    void conversionReshapesTheBody();
    void samplingSwitchesAddTheirFields_data();
    void samplingSwitchesAddTheirFields();
    void ollamaAsksForTheContextWindowAboveZero_data();
    void ollamaAsksForTheContextWindowAboveZero();
    void validationRejectsKeysTheApiDoesNotTake_data();
    void validationRejectsKeysTheApiDoesNotTake();
    void eachProviderSendsOnlyItsOwnKey_data();
    void eachProviderSendsOnlyItsOwnKey();
};

// Runs once before the first test. The lookup by template name in completionRequestIsSentAsBuilt
// finds nothing without this registration.
void tst_ProviderRequests::initTestCase()
{
    Templates::registerTemplates();
}

void tst_ProviderRequests::init()
{
    auto &cc = Settings::codeCompletionSettings();
    cc.sampling.maxTokens.setValue(64);
    cc.sampling.temperature.setValue(0.3);
    cc.fimOllamaLivetime.setValue(QStringLiteral("5m"));
    cc.ccOllamaContextWindow.setValue(-1);
    for (Utils::BoolAspect *aspect : {&cc.sampling.useTopP,
                                      &cc.sampling.useTopK,
                                      &cc.sampling.usePresencePenalty,
                                      &cc.sampling.useFrequencyPenalty})
        aspect->setValue(false);

    auto &chat = Settings::chatAssistantSettings();
    chat.sampling.maxTokens.setValue(1500);
    chat.sampling.temperature.setValue(0.7);
    chat.chatOllamaLivetime.setValue(QStringLiteral("10m"));
    chat.caOllamaContextWindow.setValue(-1);
    for (Utils::BoolAspect *aspect : {&chat.sampling.useTopP,
                                      &chat.sampling.useTopK,
                                      &chat.sampling.usePresencePenalty,
                                      &chat.sampling.useFrequencyPenalty})
        aspect->setValue(false);
}

// Clears the stored keys after the last test. Without a keyring the key test was skipped and
// stored nothing, so there is nothing to clear.
void tst_ProviderRequests::cleanupTestCase()
{
    if (TestSupport::keyringAvailable())
        setKeys({}, {}, {});
}

// Each row names a provider, a template, a path prefix for the server address, and the path and
// body the server should receive. The test feeds the same input to all rows: system "SYS", prefix
// "int a = " and suffix ";\n".
void tst_ProviderRequests::completionRequestIsSentAsBuilt_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");

    // The two spaces before <SUF> are right: one ends the prefix "int a = " and the other belongs
    // to the template. Path and body are wrapped in QByteArray because a bare literal streamed
    // into a row is stored as a QString, which would not match the column type.
    QTest::newRow("Ollama, CodeLlama FIM: stop words move into options")
        << "Ollama"
        << "CodeLlama FIM"
        << "" << QByteArray("/api/generate")
        << QByteArray(R"({"model":"test-model","stream":true,"system":"SYS",)"
                      R"("prompt":"<PRE> int a =  <SUF>;\n <MID>",)"
                      R"("options":{"num_predict":64,"temperature":0.3,)"
                      R"("stop":["<EOT>","<PRE>","<SUF","<MID>"]},"keep_alive":"5m"})");
    // Here the suffix travels in a field of its own and the prompt is the bare prefix, in contrast
    // to the row above, where both are woven into one prompt.
    QTest::newRow("Ollama, Ollama Auto FIM: no stop words, no stop")
        << "Ollama"
        << "Ollama Auto FIM"
        << "" << QByteArray("/api/generate")
        << QByteArray(R"({"model":"test-model","stream":true,"system":"SYS",)"
                      R"("prompt":"int a = ","suffix":";\n",)"
                      R"("options":{"num_predict":64,"temperature":0.3},"keep_alive":"5m"})");
    // This template has no place for the suffix, so ";\n" does not show up anywhere in the
    // expected body.
    QTest::newRow("Ollama, Basic Chat: the chat endpoint")
        << "Ollama"
        << "Basic Chat"
        << "" << QByteArray("/api/chat")
        << QByteArray(R"({"model":"test-model","stream":true,)"
                      R"("messages":[{"role":"system","content":"SYS"},)"
                      R"({"role":"user","content":"int a = "}],)"
                      R"("options":{"num_predict":64,"temperature":0.3},"keep_alive":"5m"})");
    // The system text "SYS" is absent from the expected body: the FIM prompt becomes the single
    // user message and takes the place of the earlier messages.
    QTest::newRow("LM Studio, Qwen FIM: the prompt replaces the messages")
        << "LM Studio"
        << "Qwen FIM"
        << "" << QByteArray("/v1/chat/completions")
        << QByteArray(R"({"model":"test-model","stream":true,"stop":["<|endoftext|>","<|EOT|>"],)"
                      R"("messages":[{"role":"user",)"
                      R"("content":"<|fim_prefix|>int a = <|fim_suffix|>;\n<|fim_middle|>"}],)"
                      R"("max_tokens":64,"temperature":0.3})");
    // The prefix is part of the base address and must survive in front of the endpoint:
    // "/proxy/openai" and "/v1/chat/completions" are joined end to end.
    QTest::newRow("OpenAI Compatible, Basic Chat under a path prefix")
        << "OpenAI Compatible"
        << "Basic Chat"
        << "/proxy/openai" << QByteArray("/proxy/openai/v1/chat/completions")
        << QByteArray(R"({"model":"test-model","stream":true,)"
                      R"("messages":[{"role":"system","content":"SYS"},)"
                      R"({"role":"user","content":"int a = "}],)"
                      R"("max_tokens":64,"temperature":0.3})");
    QTest::newRow("OpenRouter, StarCoder2 FIM under /api")
        << "OpenRouter"
        << "StarCoder2 FIM"
        << "/api" << QByteArray("/api/v1/chat/completions")
        << QByteArray(R"({"model":"test-model","stream":true,)"
                      R"("stop":["<|endoftext|>","<file_sep>","<fim_prefix>","<fim_suffix>",)"
                      R"("<fim_middle>"],"messages":[{"role":"user",)"
                      R"("content":"<fim_prefix>int a = <fim_suffix>;\n<fim_middle>"}],)"
                      R"("max_tokens":64,"temperature":0.3})");
    // Prefix and suffix are placed inside an instruction text. The suffix ";\n" brings one line
    // break and the template adds the second, which gives the "\n\n" at the end.
    QTest::newRow("Claude, Claude Code Completion: the system message moves out")
        << "Claude"
        << "Claude Code Completion"
        << "" << QByteArray("/v1/messages")
        << QByteArray(
               R"({"model":"test-model","stream":true,"system":"SYS",)"
               R"("messages":[{"role":"user","content":)"
               R"("Complete the code ONLY between these parts:\nBefore: int a = \nAfter: ;\n\n"}],)"
               R"("max_tokens":64,"temperature":0.3})");
}

void tst_ProviderRequests::completionRequestIsSentAsBuilt()
{
    QFETCH(QString, providerName);
    QFETCH(QString, templateName);
    QFETCH(QString, basePath);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);

    const auto provider = ProviderTests::makeProvider(providerName);
    // The FIM lookup also has to find "Basic Chat", which one row sends to the chat endpoint. A
    // null result means the name is not registered, so the check must come before the pointer is
    // used.
    LLMCore::PromptTemplate *promptTemplate
        = LLMCore::PromptTemplateManager::instance()->getFimTemplateByName(templateName);
    QVERIFY(promptTemplate);

    const QJsonObject built = completionBody(*provider,
                                             *promptTemplate,
                                             QStringLiteral("SYS"),
                                             QStringLiteral("int a = "),
                                             QStringLiteral(";\n"));
    // An empty list means that no key was rejected. It is checked on the converted body, the same
    // one that is sent below.
    QCOMPARE(provider->validateRequest(built, promptTemplate->type()), QStringList());

    TestModelServer server;
    // The template type and not the provider decides the endpoint, so one provider can serve both:
    // Ollama gets /api/generate for a FIM template and /api/chat for the others.
    const QString endpoint = promptTemplate->type() == LLMCore::TemplateType::Fim
                                 ? provider->completionEndpoint()
                                 : provider->chatEndpoint();
    const RecordedRequest sent = sendThroughHandler(server,
                                                    *provider,
                                                    server.baseUrl() + basePath,
                                                    endpoint,
                                                    built,
                                                    LLMCore::RequestType::CodeCompletion);
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    QCOMPARE(sent.json(), json(body));
    // The comparison above ignores layout, while this one fixes the exact bytes, including the
    // indented form. The key order in the tables does not matter, because QJsonObject keeps its
    // keys sorted and both sides are written out in that order.
    QCOMPARE(sent.body, QJsonDocument(json(body)).toJson(QJsonDocument::Indented));
}

void tst_ProviderRequests::chatRequestGainsTheChatParameters_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");

    // Shared by the rows whose messages pass through unchanged. Claude writes its own list,
    // because its system element leaves the array.
    const QByteArray messages
        = R"([{"role":"system","content":"S"},{"role":"user","content":"hi"}])";
    QTest::newRow("Ollama") << "Ollama" << QByteArray("/api/chat")
                            << QByteArray(R"({"model":"m","stream":false,"messages":)" + messages
                                          + R"(,"options":{"num_predict":1500,"temperature":0.7},)"
                                            R"("keep_alive":"10m"})");
    // These three providers are expected to produce the same body and path, so one loop covers
    // them. A provider that starts to differ needs a row of its own.
    for (const char *name : {"LM Studio", "OpenAI Compatible", "OpenRouter"}) {
        QTest::newRow(name) << name << QByteArray("/v1/chat/completions")
                            << QByteArray(R"({"model":"m","stream":false,"messages":)" + messages
                                          + R"(,"max_tokens":1500,"temperature":0.7})");
    }
    // The request asks for "stream":false like the others, yet true is expected, so the conversion
    // must overwrite the value and not just fill it in when missing.
    QTest::newRow("Claude: system moved out, stream forced on")
        << "Claude" << QByteArray("/v1/messages")
        << QByteArray(R"({"model":"m","stream":true,"system":"S",)"
                      R"("messages":[{"role":"user","content":"hi"}],)"
                      R"("max_tokens":1500,"temperature":0.7})");
}

// Sends a chat body written by hand, without a template or the message builder, so the differences
// between input and expected body come from prepareRequest alone.
void tst_ProviderRequests::chatRequestGainsTheChatParameters()
{
    QFETCH(QString, providerName);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);

    const auto provider = ProviderTests::makeProvider(providerName);
    QJsonObject request
        = json(R"({"model":"m","stream":false,"messages":[)"
               R"({"role":"system","content":"S"},{"role":"user","content":"hi"}]})");
    provider->prepareRequest(request, LLMCore::RequestType::Chat);
    QCOMPARE(provider->validateRequest(request, LLMCore::TemplateType::Chat), QStringList());

    TestModelServer server;
    const RecordedRequest sent = sendThroughHandler(server,
                                                    *provider,
                                                    server.baseUrl(),
                                                    provider->chatEndpoint(),
                                                    request,
                                                    LLMCore::RequestType::Chat);
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.json(), json(body));
    QCOMPARE(sent.body, QJsonDocument(json(body)).toJson(QJsonDocument::Indented));
}

// The rows hold odd inputs that the two tests above do not reach, such as several system elements,
// a prompt without messages, and keys a provider does not know.
void tst_ProviderRequests::conversionReshapesTheBody_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("converted");

    // These are the chat values from init(), since the test converts every row as a chat request.
    const QByteArray chatFields = R"("max_tokens":1500,"temperature":0.7)";
    // The system text is copied to the top level, but the element also stays in the array, because
    // taking it out would leave no messages at all.
    QTest::newRow("Claude: only a system element stays in messages")
        << "Claude" << QByteArray(R"({"messages":[{"role":"system","content":"S"}]})")
        << QByteArray(R"({"system":"S","messages":[{"role":"system","content":"S"}],)" + chatFields
                      + R"(,"stream":true})");
    // Of A, u, B, a, both system elements leave the array and the order of u and a is kept. The
    // top-level value is "B", as it comes after "A".
    QTest::newRow("Claude: the later system element wins")
        << "Claude"
        << QByteArray(R"({"messages":[{"role":"system","content":"A"},{"role":"user",)"
                      R"("content":"u"},{"role":"system","content":"B"},)"
                      R"({"role":"assistant","content":"a"}]})")
        << QByteArray(R"({"system":"B","messages":[{"role":"user","content":"u"},)"
                      R"({"role":"assistant","content":"a"}],)"
                      + chatFields + R"(,"stream":true})");
    QTest::newRow("Claude: system and prompt without messages")
        << "Claude" << QByteArray(R"({"system":"S","prompt":"p"})")
        << QByteArray(R"({"system":"S","messages":[{"role":"user","content":"p"}],)" + chatFields
                      + R"(,"stream":true})");
    // When "prompt" is present the existing messages are thrown away, so "old" is gone. "system"
    // and "prompt" end up as elements and no longer as top-level keys, and "stop" stays where it
    // was.
    QTest::newRow("OpenAI Compatible: system and prompt become the messages")
        << "OpenAI Compatible"
        << QByteArray(R"({"system":"S","prompt":"p","stop":["x"],"messages":[{"role":"user",)"
                      R"("content":"old"}]})")
        << QByteArray(R"({"messages":[{"role":"system","content":"S"},)"
                      R"({"role":"user","content":"p"}],"stop":["x"],)"
                      + chatFields + "}");
    QTest::newRow("LM Studio: unknown keys stay for validation to catch")
        << "LM Studio" << QByteArray(R"({"suffix":"s","messages":[]})")
        << QByteArray(R"({"suffix":"s","messages":[],)" + chatFields + "}");
    // A caller's own num_ctx of 4096 is lost, because the conversion builds "options" afresh. The
    // stop words survive, as they are taken from the top level.
    QTest::newRow("Ollama: options are replaced, not merged")
        << "Ollama" << QByteArray(R"({"options":{"num_ctx":4096},"stop":["a"]})")
        << QByteArray(R"({"options":{"num_predict":1500,"temperature":0.7,"stop":["a"]},)"
                      R"("keep_alive":"10m"})");
}

// Needs no server: prepareRequest changes the object in place, and the result is compared as an
// object, so key order plays no part.
void tst_ProviderRequests::conversionReshapesTheBody()
{
    QFETCH(QString, providerName);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, converted);

    const auto provider = ProviderTests::makeProvider(providerName);
    QJsonObject request = json(body);
    provider->prepareRequest(request, LLMCore::RequestType::Chat);
    QCOMPARE(request, json(converted));
}

// The request type is stored as an int and cast back in the test. The expected numbers come from
// the values the test sets, on top of the limits and temperatures from init().
void tst_ProviderRequests::samplingSwitchesAddTheirFields_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QByteArray>("body");

    const int completion = int(LLMCore::RequestType::CodeCompletion);
    const int chat = int(LLMCore::RequestType::Chat);
    QTest::newRow("Ollama completion")
        << "Ollama" << completion
        << QByteArray(R"({"options":{"num_predict":64,"temperature":0.3,"top_p":0.8,"top_k":40,)"
                      R"("frequency_penalty":0.25,"presence_penalty":0.5},"keep_alive":"5m"})");
    QTest::newRow("Ollama chat")
        << "Ollama" << chat
        << QByteArray(R"({"options":{"num_predict":1500,"temperature":0.7,"top_p":0.6,)"
                      R"("top_k":30,"frequency_penalty":-0.5,"presence_penalty":1.5},)"
                      R"("keep_alive":"10m"})");
    QTest::newRow("OpenAI Compatible completion")
        << "OpenAI Compatible" << completion
        << QByteArray(R"({"max_tokens":64,"temperature":0.3,"top_p":0.8,"top_k":40,)"
                      R"("frequency_penalty":0.25,"presence_penalty":0.5})");
    QTest::newRow("LM Studio chat")
        << "LM Studio" << chat
        << QByteArray(R"({"max_tokens":1500,"temperature":0.7,"top_p":0.6,"top_k":30,)"
                      R"("frequency_penalty":-0.5,"presence_penalty":1.5})");
    // Both penalty switches are on for this row too, but the fields must not appear. This matches
    // the validation rows, where Claude rejects them.
    QTest::newRow("Claude completion: no penalties")
        << "Claude" << completion
        << QByteArray(R"({"max_tokens":64,"temperature":0.3,"top_p":0.8,"top_k":40,)"
                      R"("stream":true})");
    QTest::newRow("Claude chat: no penalties")
        << "Claude" << chat
        << QByteArray(R"({"max_tokens":1500,"temperature":0.7,"top_p":0.6,"top_k":30,)"
                      R"("stream":true})");
}

void tst_ProviderRequests::samplingSwitchesAddTheirFields()
{
    QFETCH(QString, providerName);
    QFETCH(int, requestType);
    QFETCH(QByteArray, body);

    auto &cc = Settings::codeCompletionSettings();
    cc.sampling.topP.setValue(0.8);
    cc.sampling.topK.setValue(40);
    cc.sampling.frequencyPenalty.setValue(0.25);
    cc.sampling.presencePenalty.setValue(0.5);
    auto &chat = Settings::chatAssistantSettings();
    chat.sampling.topP.setValue(0.6);
    chat.sampling.topK.setValue(30);
    chat.sampling.frequencyPenalty.setValue(-0.5);
    chat.sampling.presencePenalty.setValue(1.5);
    for (Utils::BoolAspect *aspect : {&cc.sampling.useTopP,
                                      &cc.sampling.useTopK,
                                      &cc.sampling.usePresencePenalty,
                                      &cc.sampling.useFrequencyPenalty,
                                      &chat.sampling.useTopP,
                                      &chat.sampling.useTopK,
                                      &chat.sampling.usePresencePenalty,
                                      &chat.sampling.useFrequencyPenalty})
        aspect->setValue(true);

    const auto provider = ProviderTests::makeProvider(providerName);
    QJsonObject request;
    provider->prepareRequest(request, LLMCore::RequestType(requestType));
    QCOMPARE(request, json(body));
}

// The "Context Window" of each page reaches Ollama as "num_ctx" when above 0; at 0 or -1 (the
// default) the server keeps its own.
void tst_ProviderRequests::ollamaAsksForTheContextWindowAboveZero_data()
{
    QTest::addColumn<int>("requestType");
    QTest::addColumn<int>("completionWindow");
    QTest::addColumn<int>("chatWindow");
    QTest::addColumn<int>("sent"); // 0: no "num_ctx"

    const int completion = int(LLMCore::RequestType::CodeCompletion);
    const int chat = int(LLMCore::RequestType::Chat);
    QTest::newRow("chat, the default") << chat << -1 << -1 << 0;
    QTest::newRow("chat, 0") << chat << 4096 << 0 << 0;
    QTest::newRow("chat, its own value") << chat << 4096 << 32768 << 32768;
    QTest::newRow("chat, the largest") << chat << -1 << 262144 << 262144;
    QTest::newRow("completion, the default") << completion << -1 << 8192 << 0;
    QTest::newRow("completion, its own value") << completion << 4096 << 8192 << 4096;
}

void tst_ProviderRequests::ollamaAsksForTheContextWindowAboveZero()
{
    QFETCH(int, requestType);
    QFETCH(int, completionWindow);
    QFETCH(int, chatWindow);
    QFETCH(int, sent);

    Settings::codeCompletionSettings().ccOllamaContextWindow.setValue(completionWindow);
    Settings::chatAssistantSettings().caOllamaContextWindow.setValue(chatWindow);
    const auto provider = ProviderTests::makeProvider("Ollama");
    QJsonObject request;
    provider->prepareRequest(request, LLMCore::RequestType(requestType));
    const QJsonObject options = request.value("options").toObject();
    QCOMPARE(options.contains("num_ctx"), sent > 0);
    if (sent > 0)
        QCOMPARE(options.value("num_ctx").toInteger(), sent);
    const auto type = requestType == int(LLMCore::RequestType::Chat) ? LLMCore::TemplateType::Chat
                                                                     : LLMCore::TemplateType::Fim;
    QCOMPARE(provider->validateRequest(request, type), QStringList());
}

void tst_ProviderRequests::validationRejectsKeysTheApiDoesNotTake_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<int>("templateType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("errors");

    const int fim = int(LLMCore::TemplateType::Fim);
    const int chat = int(LLMCore::TemplateType::Chat);
    QTest::newRow("Ollama FIM body with messages")
        << "Ollama" << fim << QByteArray(R"({"model":"m","prompt":"p","messages":[]})")
        << QStringList{"unknown field 'messages'"};
    QTest::newRow("Ollama chat body with prompt and suffix")
        << "Ollama" << chat << QByteArray(R"({"model":"m","prompt":"p","suffix":"s"})")
        << QStringList{"unknown field 'prompt'", "unknown field 'suffix'"};
    QTest::newRow("Ollama option outside the table")
        << "Ollama" << fim << QByteArray(R"({"options":{"mirostat":1,"temperature":0.1}})")
        << QStringList{"unknown field 'mirostat'"};
    QTest::newRow("Ollama complete FIM body")
        << "Ollama" << fim
        << QByteArray(R"({"keep_alive":"5m","model":"m","stream":true,"prompt":"p","suffix":"s",)"
                      R"("system":"x","options":{"temperature":0,"stop":[],"top_p":1,"top_k":1,)"
                      R"("num_predict":1,"frequency_penalty":0,"presence_penalty":0,)"
                      R"("num_ctx":8192}})")
        << QStringList();
    for (const char *name : {"LM Studio", "OpenAI Compatible", "OpenRouter"}) {
        QTest::addRow("%s: suffix left by a FIM template", name)
            << name << fim << QByteArray(R"({"model":"m","messages":[],"suffix":";"})")
            << QStringList{"unknown field 'suffix'"};
        QTest::addRow("%s: complete body", name)
            << name << chat
            << QByteArray(R"({"model":"m","messages":[],"temperature":0,"max_tokens":1,)"
                          R"("top_p":1,"top_k":1,"frequency_penalty":0,"presence_penalty":0,)"
                          R"("stop":[],"stream":true})")
            << QStringList();
    }
    QTest::newRow("Claude: prompt beside messages")
        << "Claude" << fim << QByteArray(R"({"model":"m","messages":[],"prompt":"p"})")
        << QStringList{"unknown field 'prompt'"};
    QTest::newRow("Claude: penalties are not accepted")
        << "Claude" << chat << QByteArray(R"({"frequency_penalty":0,"presence_penalty":0})")
        << QStringList{"unknown field 'frequency_penalty'", "unknown field 'presence_penalty'"};
    QTest::newRow("Claude: complete body")
        << "Claude" << chat
        << QByteArray(R"({"model":"m","system":"s","messages":[],"temperature":0,)"
                      R"("max_tokens":1,"anthropic-version":"x","top_p":1,"top_k":1,)"
                      R"("stop":[],"stream":true})")
        << QStringList();
}

// Validates the body as written, without prepareRequest before it, since a conversion could move
// or drop the very keys under test. The lists are compared in order.
void tst_ProviderRequests::validationRejectsKeysTheApiDoesNotTake()
{
    QFETCH(QString, providerName);
    QFETCH(int, templateType);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, errors);

    const auto provider = ProviderTests::makeProvider(providerName);
    QCOMPARE(provider->validateRequest(json(body), LLMCore::TemplateType(templateType)), errors);
}

// An empty value in a header column means that the header must be absent. With five providers and
// keys either set or cleared, the loop makes ten rows.
void tst_ProviderRequests::eachProviderSendsOnlyItsOwnKey_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<bool>("keysSet");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("xApiKey");
    QTest::addColumn<QByteArray>("anthropicVersion");

    for (bool keysSet : {true, false}) {
        const char *with = keysSet ? "all keys set" : "no keys";
        const auto value = [keysSet](const char *text) {
            return keysSet ? QByteArray(text) : QByteArray();
        };
        // All three keys are stored in the first round, but this provider and LM Studio must still
        // send no key header.
        QTest::addRow("Ollama, %s", with)
            << "Ollama" << keysSet << QByteArray() << QByteArray() << QByteArray();
        QTest::addRow("LM Studio, %s", with)
            << "LM Studio" << keysSet << QByteArray() << QByteArray() << QByteArray();
        QTest::addRow("OpenAI Compatible, %s", with)
            << "OpenAI Compatible" << keysSet << value("Bearer compat-key-1") << QByteArray()
            << QByteArray();
        QTest::addRow("OpenRouter, %s", with)
            << "OpenRouter" << keysSet << value("Bearer router-key-2") << QByteArray()
            << QByteArray();
        // Claude takes its key in x-api-key and not as a bearer token. The version header is tied
        // to the key here: without a key it is expected to be missing too.
        QTest::addRow("Claude, %s", with)
            << "Claude" << keysSet << QByteArray() << value("claude-key-3") << value("2023-06-01");
    }
}

void tst_ProviderRequests::eachProviderSendsOnlyItsOwnKey()
{
    QFETCH(QString, providerName);
    QFETCH(bool, keysSet);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, xApiKey);
    QFETCH(QByteArray, anthropicVersion);

    // The skip comes before setKeys, so nothing is written when no test keyring is available.
    if (!TestSupport::keyringAvailable())
        QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
    if (keysSet)
        setKeys("router-key-2", "compat-key-1", "claude-key-3");
    else
        setKeys({}, {}, {});

    const auto provider = ProviderTests::makeProvider(providerName);
    // The table holds the full header value, so mid(7) cuts off "Bearer " with its seven
    // characters: "Bearer compat-key-1" gives "compat-key-1". With no authorization value the
    // x-api-key column is used, which is empty for providers without a key.
    QCOMPARE(provider->apiKey().toUtf8(), authorization.isEmpty() ? xApiKey : authorization.mid(7));

    TestModelServer server;
    // The body is minimal and not converted, because this test is about the headers.
    const RecordedRequest sent = sendThroughHandler(server,
                                                    *provider,
                                                    server.baseUrl(),
                                                    provider->chatEndpoint(),
                                                    {{"model", "m"}},
                                                    LLMCore::RequestType::Chat);
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    // Presence is checked apart from the value, because an empty header and a missing one would
    // both compare equal to an empty QByteArray.
    QCOMPARE(sent.hasHeader("authorization"), !authorization.isEmpty());
    QCOMPARE(sent.header("authorization"), authorization);
    QCOMPARE(sent.hasHeader("x-api-key"), !xApiKey.isEmpty());
    QCOMPARE(sent.header("x-api-key"), xApiKey);
    QCOMPARE(sent.hasHeader("anthropic-version"), !anthropicVersion.isEmpty());
    QCOMPARE(sent.header("anthropic-version"), anthropicVersion);
}

// Supplies main() with an application object, whose event loop the signal waits rely on. The class
// is defined in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(tst_ProviderRequests)

#include "tst_providerrequests.moc"
