#include "ChatView/chatmodel.h"
#include "ChatView/clientinterface.h"
#include "completion/getcompletionrequest.h"
#include "completion/llmclientinterface.h"
#include "diagnostics/setupcheck.h"

#include "llmcore/providersmanager.h"
#include "llmcore/validationutils.h"
#include "providers/modellistrequest.h"
#include "providers/openaistyle.h"
#include "providers/providers.h"
#include "providers/settingsreader.h"
#include "settings/chatassistantsettings.h"
#include "settings/codecompletionsettings.h"
#include "settings/credentialstore.h"
#include "settings/generalsettings.h"
#include "settings/providersettings.h"
#include "support/keyring.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>
#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/resource.h>

using namespace Tesselo;
using Diagnostics::CheckResult;
using Diagnostics::SetupCheck;
using Status = CheckResult::Status;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

const QStringList checkOrder{"settings-file",
                             "credential-store",
                             "completion.enabled",
                             "completion.provider",
                             "completion.url",
                             "completion.server",
                             "completion.model",
                             "completion.template",
                             "completion.key",
                             "completion.probe",
                             "chat.provider",
                             "chat.url",
                             "chat.server",
                             "chat.model",
                             "chat.template",
                             "chat.key",
                             "chat.probe"};

const QByteArray ollamaModels
    = R"({"models":[{"name":"qwen2.5-coder:7b"},{"name":"qwen2.5-coder:1.5b-base"},)"
      R"({"name":"llama3:8b"}]})";

QList<QByteArray> ollamaStream(const QList<QByteArray> &texts)
{
    QList<QByteArray> lines;
    for (const QByteArray &text : texts)
        lines << R"({"model":"m","response":")" + text + R"(","done":false})" + "\n";
    lines << R"({"model":"m","done":true})"
             "\n";
    return lines;
}

QList<QByteArray> openAiStream(const QList<QByteArray> &texts)
{
    QList<QByteArray> lines;
    for (const QByteArray &text : texts)
        lines << R"(data: {"choices":[{"delta":{"content":")" + text + "\"}}]}\n\n";
    lines << "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
          << "data: [DONE]\n\n";
    return lines;
}

QList<QByteArray> claudeStream(const QList<QByteArray> &texts)
{
    QList<QByteArray> lines;
    for (const QByteArray &text : texts) {
        lines << "event: content_block_delta\ndata: "
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")"
                     + text + "\"}}\n\n";
    }
    lines << "event: message_delta\ndata: "
             R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})"
             "\n\n";
    return lines;
}

// The server answering as the provider's API does, with `model` installed where it can list.
void serveAs(TestModelServer &server, const QString &provider, const QString &model)
{
    const QByteArray id = model.toUtf8();
    if (provider == "Ollama") {
        server.setRoute("/api/tags", ScriptedReply::json(200, ollamaModels));
        server.setRoute("/api/generate", ScriptedReply::stream(ollamaStream({"a", " + b"})));
        // A chat chunk carries its text inside "message".
        server.setRoute(
            "/api/chat",
            ScriptedReply::stream(
                {R"({"message":{"role":"assistant","content":"Hello there"},"done":false})"
                 "\n",
                 R"({"message":{"role":"assistant","content":"!"},"done":true})"
                 "\n"}));
    } else if (provider == "LM Studio" || provider == "OpenAI Compatible") {
        server.setRoute("/v1/models",
                        ScriptedReply::json(200, R"({"data":[{"id":")" + id + "\"}]}"));
        server.setRoute("/v1/chat/completions",
                        ScriptedReply::stream(openAiStream({"Hello", " there"}),
                                              ScriptedReply::Framing::Chunked,
                                              "text/event-stream"));
    } else if (provider == "Claude") {
        server.setRoute("/v1/models",
                        ScriptedReply::json(200, R"({"data":[{"id":")" + id + "\"}]}"));
        server.setRoute("/v1/messages",
                        ScriptedReply::stream(claudeStream({"Hello", " there"}),
                                              ScriptedReply::Framing::Chunked,
                                              "text/event-stream"));
    }
}

void configure(const QString &provider,
               const QString &url,
               const QString &model,
               const QString &completionTemplate,
               const QString &chatTemplate)
{
    auto &general = Settings::generalSettings();
    general.ccProvider.setValue(provider);
    general.ccUrl.setValue(url);
    general.ccModel.setValue(model);
    general.ccTemplate.setValue(completionTemplate);
    general.caProvider.setValue(provider);
    general.caUrl.setValue(url);
    general.caModel.setValue(model);
    general.caTemplate.setValue(chatTemplate);
}

void setKey(Utils::StringAspect &aspect, const QString &key)
{
    aspect.setValue(key);
    Settings::CredentialStore::instance().waitForPendingWrites();
}

bool runToTheEnd(SetupCheck &check)
{
    QSignalSpy finished(&check, &SetupCheck::finished);
    check.start();
    return finished.wait(30000) && finished.count() == 1;
}

std::optional<CheckResult> resultNamed(const SetupCheck &check, const QString &name)
{
    for (const CheckResult &result : check.results()) {
        if (result.name == name)
            return result;
    }
    return std::nullopt;
}

QString describe(const SetupCheck &check)
{
    QStringList lines;
    for (const CheckResult &result : check.results())
        lines << QString("%1 %2: %3")
                     .arg(Diagnostics::statusName(result.status), result.name, result.detail);
    return lines.join('\n');
}

QStringList namesOf(const QList<CheckResult> &results)
{
    QStringList names;
    for (const CheckResult &result : results)
        names << result.name;
    return names;
}

// A provider as a contributor adds one: its own class, one registration line and the key
// setting its description names. Nothing else in the code knows it.
class TestCloudProvider : public LLMCore::Provider
{
public:
    static inline const QString keySetting = QStringLiteral("Tesselo.testCloudApiKey");

    const LLMCore::ProviderDescription &description() const override
    {
        static const LLMCore::ProviderDescription theDescription = [] {
            LLMCore::ProviderDescription description = Providers::OpenAIStyle::description();
            description.name = QStringLiteral("Test Cloud");
            description.defaultUrl = QStringLiteral("https://cloud.test");
            description.listsModels = true;
            description.key = {keySetting, QStringLiteral("Test Cloud API Key"), true};
            description.startServerHint = QStringLiteral("Wake the test cloud");
            return description;
        }();
        return theDescription;
    }
    void prepareRequest(QJsonObject &request, LLMCore::RequestType type) override
    {
        Providers::OpenAIStyle::prepareRequest(request, type);
    }
    bool handleResponse(QNetworkReply *reply, QString &text) override
    {
        return Providers::OpenAIStyle::handleResponse(reply, text, {"Error in Test Cloud: "});
    }
    QStringList validateRequest(const QJsonObject &request, LLMCore::TemplateType) override
    {
        return LLMCore::ValidationUtils::validateRequestFields(
            request, Providers::OpenAIStyle::validationTable());
    }
    QString apiKey() const override { return Providers::SettingsReader::apiKey(description()); }
    void prepareNetworkRequest(QNetworkRequest &request) const override
    {
        Providers::OpenAIStyle::prepareNetworkRequest(request, apiKey());
    }
    QNetworkRequest modelListRequest(const QString &baseUrl) const override
    {
        QNetworkRequest request(QUrl(baseUrl + "/v1/models"));
        prepareNetworkRequest(request);
        return request;
    }
    QStringList modelsFromList(const QJsonObject &reply) const override
    {
        QStringList models;
        for (const QJsonValue &entry : reply.value("data").toArray())
            models << entry.toObject().value("id").toString();
        return models;
    }
    void listModels(const QString &baseUrl,
                    QObject *context,
                    const std::function<void(const Models &)> &done) override
    {
        Providers::ModelListRequest::list(
            *this, baseUrl, "Error fetching Test Cloud models: %1", context, done);
    }
};

} // namespace

Q_DECLARE_METATYPE(TestSupport::ScriptedReply)

#define COMPARE_CHECK(check, name, expectedStatus)                                                 \
    do {                                                                                           \
        const auto found = resultNamed(check, name);                                               \
        QVERIFY2(found, qPrintable(QString("no result %1").arg(name)));                            \
        QVERIFY2(                                                                                  \
            found->status == (expectedStatus),                                                     \
            qPrintable(QString("%1 is %2:\n%3")                                                    \
                           .arg(name, Diagnostics::statusName(found->status), describe(check))));  \
    } while (false)

#define VERIFY_DETAIL_CONTAINS(check, name, text)                                                  \
    do {                                                                                           \
        const auto found = resultNamed(check, name);                                               \
        QVERIFY2(found, qPrintable(QString("no result %1").arg(name)));                            \
        QVERIFY2(                                                                                  \
            found->detail.contains(text),                                                          \
            qPrintable(                                                                            \
                QString("%1 says \"%2\", not \"%3\"").arg(name, found->detail, QString(text))));   \
    } while (false)

class tst_SetupCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyCheckPassesAgainstAWorkingServer_data();
    void everyCheckPassesAgainstAWorkingServer();
    void theProbeSendsWhatTheProductSends_data();
    void theProbeSendsWhatTheProductSends();
    void aServerThatDoesNotServeFailsAndSkipsWhatNeedsIt_data();
    void aServerThatDoesNotServeFailsAndSkipsWhatNeedsIt();
    void aModelThatIsNotInstalledOffersNearMatches_data();
    void aModelThatIsNotInstalledOffersNearMatches();
    void templatesMustSuitTheEndpointAndModel_data();
    void templatesMustSuitTheEndpointAndModel();
    void aProviderThatNeedsAKeyMustHaveOne_data();
    void aProviderThatNeedsAKeyMustHaveOne();
    void urlsMustBeUsable_data();
    void urlsMustBeUsable();
    void aFailingProbeSaysWhy_data();
    void aFailingProbeSaysWhy();
    void aFailingProbesHintReadsTheServerNotTheUrl_data();
    void aFailingProbesHintReadsTheServerNotTheUrl();
    void anUnknownProviderSkipsItsChecks();
    void completionSwitchedOffIsSaid_data();
    void completionSwitchedOffIsSaid();
    void theSettingsFileIsFoundAndRead_data();
    void theSettingsFileIsFoundAndRead();
    void settingsThatCannotBeWrittenFailTheCheck_data();
    void settingsThatCannotBeWrittenFailTheCheck();
    void jsonHoldsEveryCheckWithItsVerdict();
    void resultsComeInOrderAndTheRunFinishesOnce();
    void cancelStopsTheRunAndItsConnection();
    void cancelFromAReceiverStopsAtOnce();
    void startingAgainBeginsAfresh();
    void aProviderKnownOnlyByItsDescriptionIsListedKeyedAndChecked();

private:
    std::unique_ptr<TestModelServer> m_server;
    QString m_settingsPath;
    QTemporaryDir m_files;
};

void tst_SetupCheck::initTestCase()
{
    Providers::registerProviders();
    LLMCore::ProvidersManager::instance()->registerProvider<TestCloudProvider>();
    Templates::registerTemplates();
    // The keys are read once, before any check runs, as the host and the command line do.
    Settings::providerSettings();
    m_settingsPath = Core::Host::settingsPath().toString();
}

void tst_SetupCheck::init()
{
    m_server = std::make_unique<TestModelServer>();
    serveAs(*m_server, "Ollama", {});
    configure(
        "Ollama", m_server->baseUrl(), "qwen2.5-coder:7b", "Ollama Auto FIM", "Ollama Auto Chat");
}

void tst_SetupCheck::cleanup()
{
    m_server.reset();
    if (TestSupport::keyringAvailable()) {
        setKey(Settings::providerSettings().claudeApiKey, {});
        setKey(Settings::providerSettings().openRouterApiKey, {});
    }
    Core::Host::setSettingsPath(m_settingsPath);
}

void tst_SetupCheck::everyCheckPassesAgainstAWorkingServer_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("completionTemplate");
    QTest::addColumn<QString>("chatTemplate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("completionPath");
    QTest::addColumn<QByteArray>("chatPath");

    QTest::newRow("Ollama") << "Ollama"
                            << "qwen2.5-coder:7b"
                            << "Ollama Auto FIM"
                            << "Ollama Auto Chat" << QString() << QByteArray("/api/generate")
                            << QByteArray("/api/chat");
    QTest::newRow("LM Studio") << "LM Studio"
                               << "qwen2.5-coder-7b-instruct"
                               << "Basic Chat"
                               << "ChatML" << QString() << QByteArray("/v1/chat/completions")
                               << QByteArray("/v1/chat/completions");
    QTest::newRow("OpenAI Compatible, which cannot list")
        << "OpenAI Compatible"
        << "any-model"
        << "Basic Chat"
        << "Basic Chat" << QString() << QByteArray("/v1/chat/completions")
        << QByteArray("/v1/chat/completions");
    QTest::newRow("Claude, with its key")
        << "Claude"
        << "claude-3-5-haiku"
        << "Claude Code Completion"
        << "Claude Chat"
        << "sk-ant-setup-check-secret" << QByteArray("/v1/messages") << QByteArray("/v1/messages");
}

void tst_SetupCheck::everyCheckPassesAgainstAWorkingServer()
{
    QFETCH(QString, provider);
    QFETCH(QString, model);
    QFETCH(QString, completionTemplate);
    QFETCH(QString, chatTemplate);
    QFETCH(QString, key);
    QFETCH(QByteArray, completionPath);
    QFETCH(QByteArray, chatPath);

    if (!key.isEmpty()) {
        if (!TestSupport::keyringAvailable())
            QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
        setKey(Settings::providerSettings().claudeApiKey, key);
    }
    m_server->reset();
    serveAs(*m_server, provider, model);
    configure(provider, m_server->baseUrl(), model, completionTemplate, chatTemplate);

    SetupCheck check;
    QVERIFY(runToTheEnd(check));

    QCOMPARE(namesOf(check.results()), checkOrder);
    const bool lists = provider != "OpenAI Compatible";
    for (const QString &name : checkOrder) {
        if (name == "credential-store") {
            COMPARE_CHECK(
                check, name, TestSupport::keyringAvailable() ? Status::Pass : Status::Skip);
        } else if (name.endsWith(".model") && !lists) {
            COMPARE_CHECK(check, name, Status::Skip);
            VERIFY_DETAIL_CONTAINS(check, name, "cannot list its models");
        } else {
            COMPARE_CHECK(check, name, Status::Pass);
        }
    }
    QVERIFY(check.allPassed());

    // Completion and chat share the server: its list was asked for once; then one small probe
    // request each, through the provider's own endpoints.
    QStringList paths;
    for (const auto &request : m_server->requests())
        paths << QString::fromUtf8(request.method + ' ' + request.pathOnly());
    const QString listing = provider == "Ollama" ? "GET /api/tags"
                            : lists              ? "GET /v1/models"
                                                 : "GET /";
    QCOMPARE(paths,
             QStringList({listing,
                          "POST " + QString::fromUtf8(completionPath),
                          "POST " + QString::fromUtf8(chatPath)}));
    // Each probe asks for what the product would: its limit is the one set.
    const QList<qint64> limits{Settings::codeCompletionSettings().sampling.maxTokens(),
                               Settings::chatAssistantSettings().sampling.maxTokens()};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject body = m_server->requests().at(i + 1).json();
        QCOMPARE(body.value("model").toString(), model);
        const int limit = body.contains("options")
                              ? body.value("options").toObject().value("num_predict").toInt()
                              : body.value("max_tokens").toInt();
        QCOMPARE(limit, limits.at(i));
    }

    for (const QString &name : {QString("completion.probe"), QString("chat.probe")}) {
        const QJsonObject figures = resultNamed(check, name)->figures;
        QVERIFY(figures.value("firstByteMs").toInteger(-2) >= 0);
        QVERIFY(figures.value("totalMs").toInteger() >= figures.value("firstByteMs").toInteger());
        QVERIFY(figures.value("tokensPerSecond").isDouble());
    }
    VERIFY_DETAIL_CONTAINS(check, "chat.probe", "Hello there");

    // The key is never shown.
    if (!key.isEmpty()) {
        const QByteArray json = QJsonDocument(check.toJson()).toJson();
        QVERIFY(!json.contains(key.toUtf8()));
        QCOMPARE(m_server->requests().at(1).header("x-api-key"), key.toUtf8());
    }
}

void tst_SetupCheck::theProbeSendsWhatTheProductSends_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("completionTemplate");
    QTest::addColumn<QString>("chatTemplate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("systemPrompts");
    QTest::addColumn<int>("maxTokens");

    // One row per request shape: Ollama's own (fill-in-the-middle and chat), OpenAI's (a chat
    // template serving completion), and Claude's, converted from OpenAI's.
    QTest::newRow("Ollama") << "Ollama"
                            << "qwen2.5-coder:7b"
                            << "Ollama Auto FIM"
                            << "Ollama Auto Chat" << QString() << true << 64;
    QTest::newRow("Ollama, no system prompts, no token limit")
        << "Ollama"
        << "qwen2.5-coder:7b"
        << "Ollama Auto FIM"
        << "Ollama Auto Chat" << QString() << false << -1;
    QTest::newRow("LM Studio") << "LM Studio"
                               << "qwen2.5-coder-7b-instruct"
                               << "Basic Chat"
                               << "ChatML" << QString() << true << 64;
    QTest::newRow("OpenAI Compatible, no system prompts, no token limit")
        << "OpenAI Compatible"
        << "any-model"
        << "Basic Chat"
        << "Basic Chat" << QString() << false << -1;
    QTest::newRow("Claude, with its key") << "Claude"
                                          << "claude-3-5-haiku"
                                          << "Claude Code Completion"
                                          << "Claude Chat"
                                          << "sk-ant-setup-check-secret" << true << 64;
    QTest::newRow("Claude, no token limit") << "Claude"
                                            << "claude-3-5-haiku"
                                            << "Claude Code Completion"
                                            << "Claude Chat"
                                            << "sk-ant-setup-check-secret" << false << -1;
}

// The probe's bodies are those the completion server and the chat client send for the probe's
// input with the same settings, byte for byte; and no body carries a negative token limit.
void tst_SetupCheck::theProbeSendsWhatTheProductSends()
{
    QFETCH(QString, provider);
    QFETCH(QString, model);
    QFETCH(QString, completionTemplate);
    QFETCH(QString, chatTemplate);
    QFETCH(QString, key);
    QFETCH(bool, systemPrompts);
    QFETCH(int, maxTokens);

    if (!key.isEmpty()) {
        if (!TestSupport::keyringAvailable())
            QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
        setKey(Settings::providerSettings().claudeApiKey, key);
    }
    auto &completion = Settings::codeCompletionSettings();
    auto &chat = Settings::chatAssistantSettings();
    const auto restore = qScopeGuard([&completion, &chat] {
        for (Utils::BaseAspect *aspect :
             std::initializer_list<Utils::BaseAspect *>{&completion.ccUseSystemPrompt,
                                                        &completion.sampling.maxTokens,
                                                        &chat.useChatSystemPrompt,
                                                        &chat.sampling.maxTokens}) {
            aspect->setVariantValue(aspect->defaultVariantValue());
        }
    });
    completion.ccUseSystemPrompt.setValue(systemPrompts);
    completion.sampling.maxTokens.setValue(maxTokens);
    completion.ccUseFilePathInContext.setValue(false);
    completion.ccUseProjectChangesCache.setValue(false);
    completion.ccReadFullFile.setValue(false);
    chat.useChatSystemPrompt.setValue(systemPrompts);
    chat.sampling.maxTokens.setValue(maxTokens);
    m_server->reset();
    serveAs(*m_server, provider, model);
    configure(provider, m_server->baseUrl(), model, completionTemplate, chatTemplate);

    SetupCheck check;
    QVERIFY(runToTheEnd(check));
    QVERIFY2(check.allPassed(), qPrintable(describe(check)));
    QList<QJsonObject> probes;
    for (const auto &request : m_server->requests()) {
        if (request.method == "POST")
            probes << request.json();
    }
    QCOMPARE(probes.size(), 2);

    // The product, asked the same: code completion in a document holding the probe's code with
    // the cursor between its two parts, and a new chat given the probe's message.
    const LLMCore::ContextData input = SetupCheck::probeCompletionContext();
    const QString path = m_files.filePath("probe.cpp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((input.prefix + input.suffix).toUtf8());
    file.close();
    QVERIFY(Core::EditorManager::openEditor(Utils::FilePath::fromString(path)));
    const auto closeEditor = qScopeGuard([] { Core::EditorManager::closeAllDocuments(false); });
    GetCompletionParams params;
    params.setUri(QUrl::fromLocalFile(path).toString());
    params.setVersion(0);
    params.setPosition(LanguageServerProtocol::Position(
        int(input.prefix.count('\n')),
        int(input.prefix.size() - input.prefix.lastIndexOf('\n') - 1)));
    CompletionServer completionServer;
    LLMClientInterface completionInterface(&completionServer);
    const int before = m_server->requestCount();
    completionInterface.sendMessage(GetCompletionRequest(params));
    QVERIFY(m_server->waitForRequests(before + 1));
    Chat::ChatModel chatModel;
    Chat::ClientInterface chatClient(&chatModel);
    chatClient.sendMessage(SetupCheck::probeChatMessage());
    QVERIFY(m_server->waitForRequests(before + 2));

    const QList<TestSupport::RecordedRequest> sent = m_server->requests().mid(before);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject product = sent.at(i).json();
        QCOMPARE(QJsonDocument(probes.at(i)).toJson(QJsonDocument::Compact),
                 QJsonDocument(product).toJson(QJsonDocument::Compact));
        const QJsonValue limit = product.contains("options")
                                     ? product.value("options").toObject().value("num_predict")
                                     : product.value("max_tokens");
        QVERIFY2(limit.isUndefined() || limit.toInteger() >= 0,
                 qPrintable(QString::number(limit.toInteger())));
        if (maxTokens < 0)
            QCOMPARE(limit.isUndefined(), provider != "Claude");
    }
}

void tst_SetupCheck::aServerThatDoesNotServeFailsAndSkipsWhatNeedsIt_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<ScriptedReply>("listReply");
    QTest::addColumn<QString>("serverVerdict");
    QTest::addColumn<QString>("skipReason");

    const QString notAnswering = "Skipped: the server does not answer.";
    QTest::newRow("refusing") << "Ollama" << true << ScriptedReply() << "(connection refused)"
                              << notAnswering;
    QTest::newRow("never answering") << "Ollama" << false << ScriptedReply::never()
                                     << "No complete answer from http://127.0.0.1:" << notAnswering;
    // A byte every 100 ms: never silent for long, but the whole list would take seconds.
    QTest::newRow("trickling") << "Ollama" << false
                               << ScriptedReply::stream(
                                      TestModelServer::splitEvery(ollamaModels, 1),
                                      ScriptedReply::Framing::Chunked,
                                      "application/json")
                                      .withDelay(100)
                               << "No complete answer from http://127.0.0.1:" << notAnswering;
    QTest::newRow("a list past its bound")
        << "Ollama" << false
        << ScriptedReply::json(
               200, R"({"models":[{"name":")" + QByteArray(9 * 1024 * 1024, 'x') + "\"}]}")
        << "sent more than 8388608 bytes for its model list"
        << "Skipped: the server's model list cannot be read.";
    QTest::newRow("answering 401")
        << "Ollama" << false << ScriptedReply::json(401, R"({"error":"unauthorized"})")
        << "answered HTTP 401 Unauthorized: unauthorized. The server wants an authorisation"
        << "Skipped: the server answered its model list with an error.";
    QTest::newRow("answering 401 to a key")
        << "Claude" << false
        << ScriptedReply::json(401,
                               R"({"type":"error","error":{"type":"authentication_error",)"
                               R"("message":"invalid x-api-key"}})")
        << "answered HTTP 401 Unauthorized: invalid x-api-key. Check \"Claude API Key\""
        << "Skipped: the server answered its model list with an error.";
    QTest::newRow("answering 500 with text")
        << "Ollama" << false << ScriptedReply::text(500, "upstream\ncrashed")
        << "HTTP 500 Internal Server Error: upstream."
        << "Skipped: the server answered its model list with an error.";
    QTest::newRow("answering something else")
        << "Ollama" << false << ScriptedReply::text(200, "<html>router login</html>", "text/html")
        << "answered, but not with a JSON model list. Check that it is the Ollama server"
        << "Skipped: the server's model list cannot be read.";
}

void tst_SetupCheck::aServerThatDoesNotServeFailsAndSkipsWhatNeedsIt()
{
    QFETCH(QString, provider);
    QFETCH(bool, refused);
    QFETCH(ScriptedReply, listReply);
    QFETCH(QString, serverVerdict);
    QFETCH(QString, skipReason);

    m_server->reset();
    const QByteArray listPath = provider == "Ollama" ? "/api/tags" : "/v1/models";
    m_server->setRoute(listPath, listReply);
    const QString url = refused ? QString("http://127.0.0.1:%1").arg(TestModelServer::closedPort())
                                : m_server->baseUrl();
    configure(provider,
              url,
              "qwen2.5-coder:7b",
              provider == "Ollama" ? "Ollama Auto FIM" : "Claude Code Completion",
              provider == "Ollama" ? "Ollama Auto Chat" : "Claude Chat");

    SetupCheck check;
    check.setTimeoutMs(300);
    QSignalSpy finished(&check, &SetupCheck::finished);
    QVERIFY(runToTheEnd(check));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!check.allPassed());

    for (const QString &target : {QString("completion"), QString("chat")}) {
        COMPARE_CHECK(check, target + ".server", Status::Fail);
        VERIFY_DETAIL_CONTAINS(check, target + ".server", serverVerdict);
        COMPARE_CHECK(check, target + ".model", Status::Skip);
        VERIFY_DETAIL_CONTAINS(check, target + ".model", skipReason);
        COMPARE_CHECK(check, target + ".probe", Status::Skip);
        // What does not need the server is still checked.
        COMPARE_CHECK(check, target + ".template", Status::Pass);
    }
    if (refused) {
        VERIFY_DETAIL_CONTAINS(check, "completion.server", "ollama serve");
    }
    // Nothing but the one listing (shared by both) went to the server.
    QCOMPARE(m_server->requestCount(), refused ? 0 : 1);
}

void tst_SetupCheck::aModelThatIsNotInstalledOffersNearMatches_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("installed") << ollamaModels << "qwen2.5-coder:7b" << true
                               << R"("qwen2.5-coder:7b" is installed.)";
    QTest::newRow("a name without a tag is its latest")
        << QByteArray(R"({"models":[{"name":"llama3:latest"}]})") << "llama3" << true
        << R"("llama3" is installed.)";
    QTest::newRow("another case") << ollamaModels << "Qwen2.5-Coder:7B" << false
                                  << R"(Did you mean "qwen2.5-coder:7b" or)";
    QTest::newRow("another tag, the closer one first")
        << ollamaModels << "qwen2.5-coder:3b" << false
        << R"(Did you mean "qwen2.5-coder:7b" or "qwen2.5-coder:1.5b-base"?)";
    QTest::newRow("a typing mistake")
        << ollamaModels << "qwen2.5-codr:7b" << false << R"(Did you mean "qwen2.5-coder:7b"?)";
    QTest::newRow("nothing near")
        << ollamaModels << "mistral:7b" << false
        << R"("mistral:7b" is not among the 3 models the server lists. Install it (ollama pull mistral:7b))";
    QTest::newRow("no model at all") << QByteArray(R"({"models":[]})") << "mistral:7b" << false
                                     << "the server lists no models at all";
    QTest::newRow("no model set") << ollamaModels << "" << false << "No model is set";
}

void tst_SetupCheck::aModelThatIsNotInstalledOffersNearMatches()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, model);
    QFETCH(bool, installed);
    QFETCH(QString, verdict);

    m_server->setRoute("/api/tags", ScriptedReply::json(200, list));
    Settings::generalSettings().ccModel.setValue(model);

    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "completion.model", installed ? Status::Pass : Status::Fail);
    VERIFY_DETAIL_CONTAINS(check, "completion.model", verdict);
    if (!installed) {
        QVERIFY(!resultNamed(check, "completion.model")->detail.contains("Did you mean")
                || verdict.contains("Did you mean"));
        COMPARE_CHECK(check, "completion.probe", Status::Skip);
        VERIFY_DETAIL_CONTAINS(check, "completion.probe", "the model is not installed");
    }
}

void tst_SetupCheck::templatesMustSuitTheEndpointAndModel_data()
{
    QTest::addColumn<bool>("chat");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("suits");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("FIM template on Claude")
        << false << "Claude"
        << "claude-3-5-haiku"
        << "Qwen FIM" << false << "Claude has no endpoint for such prompts";
    QTest::newRow("FIM template on LM Studio")
        << false << "LM Studio"
        << "qwen2.5-coder-7b"
        << "CodeLlama FIM" << false << "LM Studio has no endpoint for such prompts";
    QTest::newRow("FIM tokens with an instruct model")
        << false << "Ollama"
        << "qwen2.5-coder:7b-instruct"
        << "Qwen FIM" << false << "looks like an instruct (chat) model";
    QTest::newRow("FIM tokens of another family")
        << false << "Ollama"
        << "codellama:7b-code"
        << "Qwen FIM" << false
        << "writes the tokens of qwen models, but \"codellama:7b-code\" is a codellama model";
    QTest::newRow("chat template on a base model")
        << false << "Ollama"
        << "qwen2.5-coder:1.5b-base"
        << "ChatML" << false << "looks like a base model";
    QTest::newRow("chat template on a base model, for chat")
        << true << "Ollama"
        << "llama3:8b-text"
        << "Basic Chat" << false << "looks like a base model";
    QTest::newRow("FIM template for chat")
        << true << "Ollama"
        << "qwen2.5-coder:7b"
        << "Ollama Auto FIM" << false
        << "is a fill-in-the-middle template; chat needs a chat template";
    QTest::newRow("unknown template") << false << "Ollama"
                                      << "qwen2.5-coder:7b"
                                      << "Nope" << false << "No template named";

    QTest::newRow("the server's FIM format, instruct model")
        << false << "Ollama"
        << "qwen2.5-coder:7b-instruct"
        << "Ollama Auto FIM" << true << "(fill-in-the-middle) suits Ollama at /api/generate";
    QTest::newRow("FIM tokens with their base model")
        << false << "Ollama"
        << "qwen2.5-coder:1.5b-base"
        << "Qwen FIM" << true << "suits Ollama at /api/generate";
    QTest::newRow("chat template with an instruct model, for completion")
        << false << "Ollama"
        << "qwen2.5-coder:7b-instruct"
        << "ChatML" << true << "(chat) suits Ollama at /api/chat";
    QTest::newRow("Claude's completion template on Claude")
        << false << "Claude"
        << "claude-3-5-haiku"
        << "Claude Code Completion" << true << "suits Claude at /v1/messages";
}

void tst_SetupCheck::templatesMustSuitTheEndpointAndModel()
{
    QFETCH(bool, chat);
    QFETCH(QString, provider);
    QFETCH(QString, model);
    QFETCH(QString, templateName);
    QFETCH(bool, suits);
    QFETCH(QString, verdict);

    m_server->setRoute(
        "/api/tags",
        ScriptedReply::json(200, R"({"models":[{"name":")" + model.toUtf8() + "\"}]}"));
    configure(provider,
              m_server->baseUrl(),
              model,
              chat ? "Ollama Auto FIM" : templateName,
              chat ? templateName : "Ollama Auto Chat");

    SetupCheck check;
    check.setTargets(chat ? SetupCheck::Targets::ChatOnly : SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    const QString name = chat ? "chat.template" : "completion.template";
    COMPARE_CHECK(check, name, suits ? Status::Pass : Status::Fail);
    VERIFY_DETAIL_CONTAINS(check, name, verdict);
    const QString probe = chat ? "chat.probe" : "completion.probe";
    if (!suits) {
        COMPARE_CHECK(check, probe, Status::Skip);
        if (provider == "Ollama")
            VERIFY_DETAIL_CONTAINS(check, probe, "the template does not suit the endpoint");
    } else if (provider == "Ollama") {
        COMPARE_CHECK(check, probe, Status::Pass);
    }
}

void tst_SetupCheck::aProviderThatNeedsAKeyMustHaveOne_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("verdict");

    QTest::newRow("Claude without a key")
        << "Claude" << QString() << false
        << QStringList{"Claude needs an API key, and none is set.",
                       "\"Claude API Key\" in Tesselo > Provider Settings",
                       "\"Tesselo.claudeApiKey\""};
    QTest::newRow("OpenRouter without a key")
        << "OpenRouter" << QString() << false
        << QStringList{"\"OpenRouter API Key\"", "\"Tesselo.openRouterApiKey\""};
    QTest::newRow("OpenAI Compatible without a key")
        << "OpenAI Compatible" << QString() << true
        << QStringList{"No key is set: requests go without one"};
    QTest::newRow("Ollama") << "Ollama" << QString() << true
                            << QStringList{"Ollama needs no API key."};
    QTest::newRow("Claude with a key")
        << "Claude"
        << "sk-ant-never-shown" << true << QStringList{"\"Claude API Key\" is set."};
}

void tst_SetupCheck::aProviderThatNeedsAKeyMustHaveOne()
{
    QFETCH(QString, provider);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QStringList, verdict);

    if (TestSupport::keyringAvailable())
        setKey(Settings::providerSettings().claudeApiKey, key);
    else if (!key.isEmpty())
        QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
    serveAs(*m_server, provider, "the-model");
    configure(provider,
              m_server->baseUrl(),
              "the-model",
              provider == "Claude" ? "Claude Code Completion" : "Basic Chat",
              "Basic Chat");

    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "completion.key", present ? Status::Pass : Status::Fail);
    for (const QString &text : verdict)
        VERIFY_DETAIL_CONTAINS(check, "completion.key", text);
    if (!present) {
        COMPARE_CHECK(check, "completion.probe", Status::Skip);
        VERIFY_DETAIL_CONTAINS(check, "completion.probe", "the API key is missing");
    }
    if (!key.isEmpty())
        QVERIFY(!QJsonDocument(check.toJson()).toJson().contains(key.toUtf8()));
}

void tst_SetupCheck::urlsMustBeUsable_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("url"); // "%1" stands for the test server
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("empty") << "Ollama"
                           << "" << false << "No URL is set.";
    QTest::newRow("no scheme") << "Ollama"
                               << "localhost:11434" << false
                               << "is not an http:// or https:// address with a host name";
    QTest::newRow("another scheme")
        << "Ollama"
        << "ftp://127.0.0.1" << false << "is not an http:// or https:// address";
    QTest::newRow("no host") << "Ollama"
                             << "http://" << false << "is not an http:// or https:// address";
    QTest::newRow("trailing slash")
        << "Ollama"
        << "%1/" << false << "/\", so requests would go to http://127.0.0.1:";
    QTest::newRow("the endpoint's start, Ollama")
        << "Ollama"
        << "%1/api" << false << "ends in \"/api\", and Ollama adds /api/generate";
    QTest::newRow("the endpoint's start, LM Studio")
        << "LM Studio"
        << "%1/v1" << false << "ends in \"/v1\", and LM Studio adds /v1/chat/completions itself";
    QTest::newRow("usable") << "Ollama"
                            << "%1" << true << "http://127.0.0.1:";
    QTest::newRow("usable with a path of its own") << "Ollama"
                                                   << "%1/proxy" << true << "/proxy";
}

void tst_SetupCheck::urlsMustBeUsable()
{
    QFETCH(QString, provider);
    QFETCH(QString, url);
    QFETCH(bool, usable);
    QFETCH(QString, verdict);

    configure(provider,
              url.contains("%1") ? url.arg(m_server->baseUrl()) : url,
              "qwen2.5-coder:7b",
              provider == "Ollama" ? "Ollama Auto FIM" : "Basic Chat",
              "Basic Chat");
    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "completion.url", usable ? Status::Pass : Status::Fail);
    VERIFY_DETAIL_CONTAINS(check, "completion.url", verdict);
    if (!usable) {
        for (const QString &name :
             QStringList{"completion.server", "completion.model", "completion.probe"}) {
            COMPARE_CHECK(check, name, Status::Skip);
            VERIFY_DETAIL_CONTAINS(check, name, "the URL is not usable");
        }
        QCOMPARE(m_server->requestCount(), 0);
    }
}

void tst_SetupCheck::aFailingProbeSaysWhy_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("the server's error")
        << ScriptedReply::json(404,
                               R"({"error":"model \"qwen2.5-coder:7b\" not found, try )"
                               R"(pulling it first"})")
        << "not found, try pulling it first";
    QTest::newRow("never answering") << ScriptedReply::never() << "1200 ms";
    QTest::newRow("a stream cut short") << ScriptedReply::stream({R"({"response":"a","done":false})"
                                                                  "\n"})
                                        << "reply ended before the model finished";
}

void tst_SetupCheck::aFailingProbeSaysWhy()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, verdict);

    m_server->setRoute("/api/generate", reply);
    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    // The probe's bound is six of the steps'.
    check.setTimeoutMs(200);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "completion.server", Status::Pass);
    COMPARE_CHECK(check, "completion.probe", Status::Fail);
    VERIFY_DETAIL_CONTAINS(check, "completion.probe", verdict);
}

void tst_SetupCheck::aFailingProbesHintReadsTheServerNotTheUrl_data()
{
    QTest::addColumn<QString>("portDigits"); // what the server's port number holds; "" any
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("hint");

    const ScriptedReply serverError = ScriptedReply::json(500, R"({"error":"out of memory"})");
    const QString logging = "With \"Enable Logging\" on";
    QTest::newRow("a server error on a port reading 401")
        << "401" << serverError << "out of memory" << logging;
    QTest::newRow("a server error on a port reading 403")
        << "403" << serverError << "out of memory" << logging;
    QTest::newRow("the server refusing the request")
        << "" << ScriptedReply::json(401, R"({"error":"Unauthorized"})") << "Unauthorized"
        << "The server wants an authorisation that Ollama does not send";
}

// The network's text names the URL tried: its port's digits must not pass for the server's
// status, and what the server said still decides.
void tst_SetupCheck::aFailingProbesHintReadsTheServerNotTheUrl()
{
    QFETCH(QString, portDigits);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, said);
    QFETCH(QString, hint);

    if (!portDigits.isEmpty()) {
        bool listening = false;
        for (int port = portDigits.toInt() * 100;
             port < portDigits.toInt() * 100 + 100 && !listening;
             ++port) {
            listening = m_server->listenOn(quint16(port));
        }
        if (!listening)
            QSKIP("no free port of 127.0.0.1 holds those digits");
        serveAs(*m_server, "Ollama", {});
    }
    configure(
        "Ollama", m_server->baseUrl(), "qwen2.5-coder:7b", "Ollama Auto FIM", "Ollama Auto Chat");
    m_server->setRoute("/api/generate", reply);
    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "completion.probe", Status::Fail);
    VERIFY_DETAIL_CONTAINS(check, "completion.probe", said);
    VERIFY_DETAIL_CONTAINS(check, "completion.probe", hint);
}

void tst_SetupCheck::anUnknownProviderSkipsItsChecks()
{
    Settings::generalSettings().ccProvider.setValue("ollama");
    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "completion.provider", Status::Fail);
    VERIFY_DETAIL_CONTAINS(check,
                           "completion.provider",
                           "No provider named \"ollama\" is registered. Choose one of Claude, LM "
                           "Studio, Ollama, OpenAI Compatible, OpenRouter");
    for (const QString &name : QStringList{
             "completion.server", "completion.model", "completion.key", "completion.probe"}) {
        COMPARE_CHECK(check, name, Status::Skip);
        VERIFY_DETAIL_CONTAINS(check, name, "no provider is registered under the name set");
    }
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_SetupCheck::completionSwitchedOffIsSaid_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("detail");

    QTest::newRow("on, while typing") << true << true << int(Status::Pass) << "while you type";
    QTest::newRow("automatic completion off: only on request")
        << true << false << int(Status::Pass) << "suggestions come only with Ctrl+Alt+Q";
    QTest::newRow("Tesselo off") << false << true << int(Status::Fail)
                                 << "Tick \"Enable Tesselo\" in Tesselo > General.";
}

// Switched off, nothing is asked for whatever the server does: the check says so first, and the
// server's checks still run (they tell what switching on would give).
void tst_SetupCheck::completionSwitchedOffIsSaid()
{
    QFETCH(bool, enabled);
    QFETCH(bool, automatic);
    QFETCH(int, expected);
    QFETCH(QString, detail);
    auto &general = Settings::generalSettings();
    auto &completion = Settings::codeCompletionSettings();
    const bool wasEnabled = general.enableTesselo();
    const bool wasAutomatic = completion.ccAutoCompletion();
    general.enableTesselo.setValue(enabled);
    completion.ccAutoCompletion.setValue(automatic);
    const auto restore = qScopeGuard([&] {
        general.enableTesselo.setValue(wasEnabled);
        completion.ccAutoCompletion.setValue(wasAutomatic);
    });

    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "completion.enabled", Status(expected));
    VERIFY_DETAIL_CONTAINS(check, "completion.enabled", detail);
    COMPARE_CHECK(check, "completion.probe", Status::Pass);
    QCOMPARE(check.allPassed(), enabled);
}

void tst_SetupCheck::theSettingsFileIsFoundAndRead_data()
{
    QTest::addColumn<QString>("file"); // "-" makes a folder in the file's place
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("not written yet") << QString() << true << "yet: Tesselo uses its defaults.";
    QTest::newRow("written") << "[General]\nTesselo.ccModel=qwen2.5-coder:7b\n" << true << "Read ";
    QTest::newRow("a folder in its place") << "-" << false << "cannot be read (not a file)";
}

void tst_SetupCheck::theSettingsFileIsFoundAndRead()
{
    QFETCH(QString, file);
    QFETCH(bool, readable);
    QFETCH(QString, verdict);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("tesselo-host.ini");
    if (file == "-") {
        QVERIFY(QDir(folder.path()).mkdir("tesselo-host.ini"));
    } else if (!file.isEmpty()) {
        QFile ini(path);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(file.toUtf8());
    }
    Core::Host::setSettingsPath(folder.path());

    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "settings-file", readable ? Status::Pass : Status::Fail);
    VERIFY_DETAIL_CONTAINS(check, "settings-file", verdict);
    VERIFY_DETAIL_CONTAINS(check, "settings-file", QDir::toNativeSeparators(path));
}

// As root a read-only folder takes writes all the same: the folder is made impossible (a file
// stands in its path), or every write fails past a file size limit of 0 bytes.
void tst_SetupCheck::settingsThatCannotBeWrittenFailTheCheck_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file where the folder should be") << "under a file"
                                                       << "cannot be made";
    QTest::newRow("no byte can be written") << "size limit"
                                            << "";
}

void tst_SetupCheck::settingsThatCannotBeWrittenFailTheCheck()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString folder = root.path();
    if (how == "under a file") {
        QFile blocker(root.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        folder = root.filePath("blocker/settings");
    } else {
        QFile ini(root.filePath("tesselo-host.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nTesselo.ccModel=qwen2.5-coder:7b\n");
    }
    Core::Host::setSettingsPath(folder);
    Core::ICore::settings();

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto restore = qScopeGuard([saved] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    if (how == "size limit") {
        // A write past the limit then fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, saved.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
    }

    SetupCheck check;
    check.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(check));

    COMPARE_CHECK(check, "settings-file", Status::Fail);
    VERIFY_DETAIL_CONTAINS(
        check, "settings-file", "cannot be written: changes will be lost at exit");
    VERIFY_DETAIL_CONTAINS(check, "settings-file", reason);
    VERIFY_DETAIL_CONTAINS(check, "settings-file", QDir::toNativeSeparators(folder));
    QVERIFY(!check.allPassed());
}

void tst_SetupCheck::jsonHoldsEveryCheckWithItsVerdict()
{
    Settings::generalSettings().caModel.setValue("missing:1b");
    SetupCheck check;
    QVERIFY(runToTheEnd(check));

    const QJsonObject json = check.toJson();
    QCOMPARE(json.value("ok"), QJsonValue(false));
    const QJsonArray checks = json.value("checks").toArray();
    QCOMPARE(checks.size(), check.results().size());
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const QJsonObject entry = checks.at(i).toObject();
        const CheckResult &result = check.results().at(i);
        QCOMPARE(entry.value("name").toString(), result.name);
        QCOMPARE(entry.value("title").toString(), result.title);
        QCOMPARE(entry.value("detail").toString(), result.detail);
        QCOMPARE(entry.value("status").toString(), Diagnostics::statusName(result.status));
        QVERIFY(!result.title.isEmpty() && !result.detail.isEmpty());
        for (auto it = result.figures.begin(); it != result.figures.end(); ++it)
            QCOMPARE(entry.value(it.key()), it.value());
    }
    QCOMPARE(checks.at(9).toObject().value("name").toString(), QString("completion.probe"));
    QVERIFY(checks.at(9).toObject().value("tokensPerSecond").isDouble());
    QCOMPARE(checks.at(13).toObject().value("status").toString(), QString("fail"));
    QCOMPARE(checks.at(16).toObject().value("status").toString(), QString("skip"));
    QCOMPARE(Diagnostics::statusName(Status::Pass), QString("pass"));
}

void tst_SetupCheck::resultsComeInOrderAndTheRunFinishesOnce()
{
    SetupCheck check;
    QSignalSpy emitted(&check, &SetupCheck::checkFinished);
    QSignalSpy finished(&check, &SetupCheck::finished);
    check.start();
    // Nothing is reported from inside start().
    QCOMPARE(emitted.count(), 0);
    QVERIFY(check.isRunning());

    QVERIFY(finished.wait(30000));
    QVERIFY(!check.isRunning());
    QStringList names;
    for (const QList<QVariant> &call : std::as_const(emitted))
        names << call.at(0).value<CheckResult>().name;
    QCOMPARE(names, checkOrder);
    QCOMPARE(namesOf(check.results()), checkOrder);
    QCOMPARE(finished.at(0).at(0).toBool(), check.allPassed());
    QVERIFY(!finished.wait(200));
    QCOMPARE(finished.count(), 1);
}

void tst_SetupCheck::cancelStopsTheRunAndItsConnection()
{
    m_server->setRoute("/api/tags", ScriptedReply::never());
    SetupCheck check;
    QSignalSpy emitted(&check, &SetupCheck::checkFinished);
    QSignalSpy finished(&check, &SetupCheck::finished);
    check.start();
    QVERIFY(m_server->waitForRequests(1));
    QTRY_COMPARE(emitted.count(), 5); // up to the URL; the server step waits

    check.cancel();
    QVERIFY(!check.isRunning());
    // The server sees the connection closed.
    QTRY_COMPARE(m_server->openConnectionCount(), 0);
    QVERIFY(!finished.wait(300));
    QCOMPARE(emitted.count(), 5);
    QCOMPARE(check.results().size(), 5);
}

void tst_SetupCheck::cancelFromAReceiverStopsAtOnce()
{
    SetupCheck check;
    QSignalSpy finished(&check, &SetupCheck::finished);
    QStringList heard;
    connect(&check, &SetupCheck::checkFinished, this, [&](const CheckResult &result) {
        heard << result.name;
        if (result.name == "completion.probe")
            check.cancel();
    });
    check.start();
    QVERIFY(!finished.wait(500));
    QCOMPARE(heard, checkOrder.mid(0, checkOrder.indexOf("completion.probe") + 1));
    // The chat probe was never sent.
    QVERIFY(m_server->waitForRequests(2));
    for (const auto &request : m_server->requests())
        QVERIFY(request.pathOnly() != "/api/chat");
}

void tst_SetupCheck::startingAgainBeginsAfresh()
{
    SetupCheck check;
    QSignalSpy finished(&check, &SetupCheck::finished);
    int restarts = 0;
    connect(&check, &SetupCheck::checkFinished, this, [&](const CheckResult &result) {
        // Restarted from a receiver, once, in the middle of the first run.
        if (result.name == "completion.model" && restarts++ == 0)
            check.start();
    });
    check.start();
    QVERIFY(finished.wait(30000));
    QVERIFY(!finished.wait(300));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(namesOf(check.results()), checkOrder);
}

void tst_SetupCheck::aProviderKnownOnlyByItsDescriptionIsListedKeyedAndChecked()
{
    QVERIFY(LLMCore::ProvidersManager::instance()->providersNames().contains("Test Cloud"));
    QVERIFY(Settings::CredentialStore::secretKeys().contains(TestCloudProvider::keySetting));

    m_server->reset();
    serveAs(*m_server, "OpenAI Compatible", "cloud-model");
    configure("Test Cloud", m_server->baseUrl(), "cloud-model", "Basic Chat", "Basic Chat");

    // Without its key: the check names the key its description gives, and goes no further.
    {
        SetupCheck check;
        QVERIFY(runToTheEnd(check));
        COMPARE_CHECK(check, "completion.provider", Status::Pass);
        COMPARE_CHECK(check, "completion.server", Status::Pass);
        VERIFY_DETAIL_CONTAINS(check, "completion.server", "1 model listed");
        COMPARE_CHECK(check, "completion.model", Status::Pass);
        COMPARE_CHECK(check, "completion.key", Status::Fail);
        VERIFY_DETAIL_CONTAINS(check, "completion.key", "Test Cloud needs an API key");
        VERIFY_DETAIL_CONTAINS(check, "completion.key", "\"Test Cloud API Key\"");
        VERIFY_DETAIL_CONTAINS(check, "completion.key", "\"Tesselo.testCloudApiKey\"");
        COMPARE_CHECK(check, "chat.probe", Status::Skip);
    }

    if (!TestSupport::keyringAvailable())
        QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
    auto &store = Settings::CredentialStore::instance();
    QVERIFY(store.setValueAndWait(TestCloudProvider::keySetting, "tc-never-shown"));
    const auto forgetKey
        = qScopeGuard([&store] { store.setValueAndWait(TestCloudProvider::keySetting, {}); });
    m_server->reset();
    serveAs(*m_server, "OpenAI Compatible", "cloud-model");

    SetupCheck check;
    QVERIFY(runToTheEnd(check));
    QVERIFY2(check.allPassed(), qPrintable(describe(check)));
    VERIFY_DETAIL_CONTAINS(check, "completion.key", "\"Test Cloud API Key\" is set.");
    QVERIFY(!QJsonDocument(check.toJson()).toJson().contains("tc-never-shown"));
    // Its listing and its probes went out with its key, to its endpoints.
    QStringList paths;
    for (const auto &request : m_server->requests()) {
        paths << QString::fromUtf8(request.method + ' ' + request.pathOnly());
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tc-never-shown"));
    }
    QCOMPARE(
        paths,
        QStringList({"GET /v1/models", "POST /v1/chat/completions", "POST /v1/chat/completions"}));

    // A fill-in-the-middle template does not suit it: its description says so.
    configure("Test Cloud", m_server->baseUrl(), "cloud-model", "CodeLlama FIM", "Basic Chat");
    SetupCheck fim;
    fim.setTargets(SetupCheck::Targets::CompletionOnly);
    QVERIFY(runToTheEnd(fim));
    COMPARE_CHECK(fim, "completion.template", Status::Fail);
    VERIFY_DETAIL_CONTAINS(fim, "completion.template", "\"Basic Chat\"");
}

QTEST_MAIN(tst_SetupCheck)

#include "tst_setupcheck.moc"
