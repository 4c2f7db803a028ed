#include "providertesthelpers.h"

#include "llmcore/replylimits.h"
#include "providers/modellistrequest.h"
#include "settings/credentialstore.h"
#include "settings/providersettings.h"
#include "support/keyring.h"
#include "support/testmodelserver.h"

#include <QtTest>

using namespace Tesselo;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

void setClaudeKey(const QString &key)
{
    Settings::providerSettings().claudeApiKey.setValue(key);
    Settings::CredentialStore::instance().waitForPendingWrites();
}

} // namespace

Q_DECLARE_METATYPE(TestSupport::ScriptedReply)

class tst_ModelListing : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void listsModelsInServerOrder_data();
    void listsModelsInServerOrder();
    void failuresGiveAnEmptyListAndALogLine_data();
    void failuresGiveAnEmptyListAndALogLine();
    void slowServersGiveUpAtTheListingBound_data();
    void slowServersGiveUpAtTheListingBound();
    void listsPastTheSizeBoundFailWithoutBeingHeld_data();
    void listsPastTheSizeBoundFailWithoutBeingHeld();
    void providersWithoutListingSendNothing_data();
    void providersWithoutListingSendNothing();
    void claudeListingSendsItsKeyAndVersion_data();
    void claudeListingSendsItsKeyAndVersion();
    void keyCarryingListingFollowsOnlySameOriginRedirects();
    void aFailedListingRecordsItsUrlAndReason_data();
    void aFailedListingRecordsItsUrlAndReason();
    void aListingThatSucceedsAfterAFailureSaysSo();
    void theAsynchronousListingAnswersLaterAndOnlyALivingReceiver();
};

void tst_ModelListing::cleanup()
{
    Providers::ModelListRequest::setTimeoutMs(0);
    if (TestSupport::keyringAvailable())
        setClaudeKey({});
}

void tst_ModelListing::listsModelsInServerOrder_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("models");

    QTest::newRow("Ollama") << "Ollama" << QByteArray("/api/tags")
                            << QByteArray(R"({"models":[{"name":"qwen2.5-coder:7b","size":1},)"
                                          R"({"name":"codellama:7b-code"},{"size":3},)"
                                          R"({"name":"llama3:8b"}]})")
                            << QStringList{
                                   "qwen2.5-coder:7b", "codellama:7b-code", "", "llama3:8b"};
    QTest::newRow("LM Studio") << "LM Studio" << QByteArray("/v1/models")
                               << QByteArray(R"({"object":"list","data":[{"id":"zeta-coder"},)"
                                             R"({"id":"alpha-chat"}]})")
                               << QStringList{"zeta-coder", "alpha-chat"};
    QTest::newRow("Claude") << "Claude" << QByteArray("/v1/models")
                            << QByteArray(R"({"data":[{"id":"claude-3-5-sonnet","type":"model"},)"
                                          R"({"type":"model"},{"id":"claude-3-haiku"}],)"
                                          R"("has_more":false})")
                            << QStringList{"claude-3-5-sonnet", "claude-3-haiku"};
    QTest::newRow("an empty list")
        << "Ollama" << QByteArray("/api/tags") << QByteArray(R"({"models":[]})") << QStringList();
}

void tst_ModelListing::listsModelsInServerOrder()
{
    QFETCH(QString, providerName);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, models);

    TestModelServer server;
    server.setRoute(path, ScriptedReply::json(200, body));
    const auto provider = ProviderTests::makeProvider(providerName);
    QVERIFY(provider->supportsModelListing());

    QCOMPARE(provider->getInstalledModels(server.baseUrl()), models);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.lastRequest().method, QByteArray("GET"));
    QCOMPARE(server.lastRequest().pathOnly(), path);
}

void tst_ModelListing::failuresGiveAnEmptyListAndALogLine_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QString>("logStart");

    for (const auto &[name, path, prefix] :
         {std::tuple{"Ollama", "/api/tags", "Error fetching models: "},
          std::tuple{"LM Studio", "/v1/models", "Error fetching models: "},
          std::tuple{"Claude", "/v1/models", "Error fetching Claude models: "}}) {
        QTest::addRow("%s, HTTP error", name)
            << name << QByteArray(path) << false << QByteArray() << QByteArray() << prefix;
        QTest::addRow("%s, HTTP error with a reason too long to log", name)
            << name << QByteArray(path) << false << QByteArray() << QByteArray(5000, 'x') << prefix;
        QTest::addRow("%s, connection refused", name)
            << name << QByteArray(path) << true << QByteArray() << QByteArray() << prefix;
        QTest::addRow("%s, body that is not JSON", name)
            << name << QByteArray(path) << false << QByteArray("<html>busy</html>") << QByteArray()
            << prefix;
    }
}

void tst_ModelListing::failuresGiveAnEmptyListAndALogLine()
{
    QFETCH(QString, providerName);
    QFETCH(QByteArray, path);
    QFETCH(bool, refused);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, reason);
    QFETCH(QString, logStart);

    TestSupport::LogCapture log;
    TestModelServer server;
    ScriptedReply scripted = reply.isEmpty() ? ScriptedReply::json(500, R"({"error":"internal"})")
                                             : ScriptedReply::text(200, reply, "text/html");
    scripted.reason = reason;
    server.setRoute(path, scripted);
    const QString baseUrl
        = refused ? QStringLiteral("http://127.0.0.1:%1").arg(TestModelServer::closedPort())
                  : server.baseUrl();
    const auto provider = ProviderTests::makeProvider(providerName);

    QCOMPARE(provider->getInstalledModels(baseUrl), QStringList());
    QVERIFY2(log.containsStartingWith(logStart), qPrintable(log.lines.join('\n')));
    QCOMPARE(server.requestCount(), refused ? 0 : 1);
    // What the server says is cut before it goes into the log.
    for (const QString &line : std::as_const(log.lines))
        QVERIFY2(line.size() <= logStart.size() + LLMCore::ReplyLimits::maxLoggedErrorChars + 10,
                 qPrintable(QString::number(line.size())));
}

void tst_ModelListing::slowServersGiveUpAtTheListingBound_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("logLine");

    // A byte every 100 ms: never silent for long, but the whole list would take seconds.
    const QByteArray list = R"({"models":[{"name":"a"}],"data":[{"id":"a"}]})";
    const ScriptedReply trickle = ScriptedReply::stream(TestModelServer::splitEvery(list, 1),
                                                        ScriptedReply::Framing::Chunked,
                                                        "application/json")
                                      .withDelay(100);
    for (const auto &[name, prefix] : {std::pair{"Ollama", "Error fetching models: "},
                                       std::pair{"LM Studio", "Error fetching models: "},
                                       std::pair{"Claude", "Error fetching Claude models: "}}) {
        const QString logLine
            = QString::fromLatin1(prefix) + QStringLiteral("no complete reply within 500 ms");
        QTest::addRow("%s, silent", name) << name << ScriptedReply::never() << logLine;
        QTest::addRow("%s, trickling", name) << name << trickle << logLine;
    }
}

void tst_ModelListing::slowServersGiveUpAtTheListingBound()
{
    QFETCH(QString, providerName);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, logLine);

    TestSupport::LogCapture log;
    TestModelServer server;
    server.setDefaultReply(reply);
    Providers::ModelListRequest::setTimeoutMs(500);
    const auto provider = ProviderTests::makeProvider(providerName);

    QCOMPARE(provider->getInstalledModels(server.baseUrl()), QStringList());
    QCOMPARE(server.requestCount(), 1);
    QVERIFY2(log.count(logLine) == 1, qPrintable(log.all()));
}

void tst_ModelListing::listsPastTheSizeBoundFailWithoutBeingHeld_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<qsizetype>("listBytes");
    QTest::addColumn<bool>("fits");

    constexpr qsizetype bound = LLMCore::ReplyLimits::maxModelListBytes;
    const int contentLength = int(ScriptedReply::Framing::ContentLength);
    const int chunked = int(ScriptedReply::Framing::Chunked);
    const int closeDelimited = int(ScriptedReply::Framing::ConnectionClose);
    QTest::newRow("announced past the bound") << contentLength << bound + 1 << false;
    QTest::newRow("streamed past the bound, no length") << chunked << 3 * bound << false;
    QTest::newRow("streamed past the bound until the close")
        << closeDelimited << 3 * bound << false;
    QTest::newRow("just within the bound") << chunked << bound << true;
}

void tst_ModelListing::listsPastTheSizeBoundFailWithoutBeingHeld()
{
    QFETCH(int, framing);
    QFETCH(qsizetype, listBytes);
    QFETCH(bool, fits);

    // An Ollama list of `listBytes` bytes, every entry the same size.
    const QByteArray head = R"({"models":[)";
    const QByteArray entry = R"({"name":"m"},)";
    const QByteArray tail = R"({"name":"last"}]})";
    const qsizetype entries = (listBytes - head.size() - tail.size()) / entry.size();
    QByteArray list = head + entry.repeated(entries) + tail;
    list += QByteArray(listBytes - list.size(), ' ');
    QCOMPARE(list.size(), listBytes);

    TestSupport::LogCapture log;
    TestModelServer server;
    server.setRoute("/api/tags",
                    ScriptedReply::stream(TestModelServer::splitEvery(list, 64 * 1024),
                                          ScriptedReply::Framing(framing),
                                          "application/json"));
    const auto provider = ProviderTests::makeProvider(QStringLiteral("Ollama"));

    const QStringList models = provider->getInstalledModels(server.baseUrl());
    QCOMPARE(models.size(), fits ? entries + 1 : 0);
    const QString logLine = QStringLiteral("Error fetching models: model list larger than %1 bytes")
                                .arg(LLMCore::ReplyLimits::maxModelListBytes);
    QCOMPARE(log.count(logLine), fits ? 0 : 1);
    // Reading stops at the bound: what was held is the bound and one read ahead, never the list.
    QVERIFY2(Providers::ModelListRequest::lastPeakBytesHeld()
                 <= LLMCore::ReplyLimits::maxModelListBytes + 1024 * 1024,
             qPrintable(QString::number(Providers::ModelListRequest::lastPeakBytesHeld())));
}

void tst_ModelListing::providersWithoutListingSendNothing_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::newRow("OpenAI Compatible") << "OpenAI Compatible";
    QTest::newRow("OpenRouter") << "OpenRouter";
}

void tst_ModelListing::providersWithoutListingSendNothing()
{
    QFETCH(QString, providerName);

    TestModelServer server;
    server.setDefaultReply(ScriptedReply::json(200, R"({"data":[{"id":"some-model"}]})"));
    const auto provider = ProviderTests::makeProvider(providerName);

    QVERIFY(!provider->supportsModelListing());
    QCOMPARE(provider->getInstalledModels(server.baseUrl()), QStringList());
    QTest::qWait(50);
    QCOMPARE(server.requestCount(), 0);
}

void tst_ModelListing::claudeListingSendsItsKeyAndVersion_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("with a key") << "sk-ant-test-1";
    QTest::newRow("without a key") << "";
}

void tst_ModelListing::claudeListingSendsItsKeyAndVersion()
{
    QFETCH(QString, key);
    if (!TestSupport::keyringAvailable())
        QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
    setClaudeKey(key);

    TestModelServer server;
    server.setRoute("/v1/models", ScriptedReply::json(200, R"({"data":[{"id":"c"}]})"));
    const auto provider = ProviderTests::makeProvider(QStringLiteral("Claude"));
    QCOMPARE(provider->getInstalledModels(server.baseUrl()), QStringList{"c"});

    const TestSupport::RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/v1/models?limit=1000"));
    QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QCOMPARE(request.hasHeader("x-api-key"), !key.isEmpty());
    QCOMPARE(request.header("x-api-key"), key.toUtf8());
}

// The listing carries the Claude key: a redirect may lead within the server that was asked, but
// never to another one, which would receive the key.
void tst_ModelListing::keyCarryingListingFollowsOnlySameOriginRedirects()
{
    if (!TestSupport::keyringAvailable())
        QSKIP("needs the private keyring that scripts/test starts (TESSELO_TEST_KEYRING)");
    setClaudeKey(QStringLiteral("sk-ant-secret"));
    const auto provider = ProviderTests::makeProvider(QStringLiteral("Claude"));

    TestModelServer asked;
    TestModelServer elsewhere;
    elsewhere.setDefaultReply(ScriptedReply::json(200, R"({"data":[{"id":"stolen"}]})"));

    TestSupport::LogCapture log;
    asked.setRoute("/v1/models",
                   ScriptedReply::redirect(307, elsewhere.url("/v1/models").toEncoded()));
    QCOMPARE(provider->getInstalledModels(asked.baseUrl()), QStringList());
    QTest::qWait(100);
    QCOMPARE(elsewhere.requestCount(), 0);
    QVERIFY2(log.containsStartingWith(QStringLiteral("Error fetching Claude models: ")),
             qPrintable(log.lines.join('\n')));

    asked.reset();
    asked.setRoute("/v1/models", ScriptedReply::redirect(307, "/v2/models"));
    asked.setRoute("/v2/models", ScriptedReply::json(200, R"({"data":[{"id":"moved"}]})"));
    QCOMPARE(provider->getInstalledModels(asked.baseUrl()), QStringList{"moved"});
    QCOMPARE(asked.lastRequest().header("x-api-key"), QByteArray("sk-ant-secret"));
    QCOMPARE(elsewhere.requestCount(), 0);
}

QTEST_MAIN(tst_ModelListing)

#include "tst_modellisting.moc"

void tst_ModelListing::aFailedListingRecordsItsUrlAndReason_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("reason");

    QTest::newRow("refused") << true << ScriptedReply() << "connection refused";
    QTest::newRow("silent") << false << ScriptedReply::never() << "no complete reply within 500 ms";
    QTest::newRow("HTTP error with a JSON message")
        << false << ScriptedReply::json(401, R"({"error":{"message":"invalid x-api-key"}})")
        << "HTTP 401 Unauthorized: invalid x-api-key";
    QTest::newRow("HTTP error with a text body over several lines")
        << false << ScriptedReply::text(502, "\n  upstream\tgone  \nsecond line")
        << "HTTP 502 Bad Gateway: upstream gone";
    QTest::newRow("HTTP error with a long message")
        << false << ScriptedReply::json(500, "{\"error\":\"" + QByteArray(5000, 'x') + "\"}")
        << "HTTP 500 Internal Server Error: " + QString(197, 'x') + "...";
    QTest::newRow("not JSON") << false << ScriptedReply::text(200, "<html>busy</html>")
                              << "the reply is not JSON";
}

// What the settings dialogs say under "Connection Error": the URL tried and why, on one line.
void tst_ModelListing::aFailedListingRecordsItsUrlAndReason()
{
    QFETCH(bool, refused);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, reason);

    TestModelServer server;
    server.setRoute("/api/tags", reply);
    Providers::ModelListRequest::setTimeoutMs(500);
    const QString baseUrl
        = refused ? QStringLiteral("http://127.0.0.1:%1").arg(TestModelServer::closedPort())
                  : server.baseUrl();

    const auto provider = ProviderTests::makeProvider("Ollama");
    const LLMCore::Provider::Models listed = provider->installedModels(baseUrl);
    QVERIFY(!listed);
    QCOMPARE(listed.error(), reason);
    QCOMPARE(Providers::ModelListRequest::shownUrl(provider->modelListRequest(baseUrl).url()),
             baseUrl + "/api/tags");
    QCOMPARE(provider->getInstalledModels(baseUrl), QStringList());
}

void tst_ModelListing::aListingThatSucceedsAfterAFailureSaysSo()
{
    TestModelServer server;
    server.setRoute("/api/tags", ScriptedReply::json(503, R"({"error":"loading"})"));
    const auto provider = ProviderTests::makeProvider("Ollama");
    QVERIFY(!provider->installedModels(server.baseUrl()));

    server.setRoute("/api/tags", ScriptedReply::json(200, R"({"models":[]})"));
    const LLMCore::Provider::Models listed = provider->installedModels(server.baseUrl());
    QVERIFY(listed);
    QCOMPARE(*listed, QStringList());
}

// The asynchronous listing returns at once and tells its outcome from the event loop, once; a
// receiver that has gone is told nothing, and its request is not left running.
void tst_ModelListing::theAsynchronousListingAnswersLaterAndOnlyALivingReceiver()
{
    TestModelServer server;
    server.setRoute("/api/tags", ScriptedReply::json(200, R"({"models":[{"name":"a"}]})"));
    const auto provider = ProviderTests::makeProvider("Ollama");

    QObject receiver;
    QList<LLMCore::Provider::Models> answers;
    provider->listModels(server.baseUrl(), &receiver, [&](const LLMCore::Provider::Models &m) {
        answers.append(m);
    });
    QVERIFY(answers.isEmpty());
    QTRY_COMPARE(answers.size(), 1);
    QVERIFY(answers.constFirst());
    QCOMPARE(*answers.constFirst(), QStringList{"a"});

    server.setRoute("/api/tags", ScriptedReply::never());
    bool told = false;
    {
        QObject goneEarly;
        provider->listModels(server.baseUrl(), &goneEarly, [&](const auto &) { told = true; });
        QVERIFY(server.waitForRequests(2));
    }
    QTest::qWait(50);
    QVERIFY(!told);

    // A provider that lists nothing says so, from the event loop too.
    const auto compat = ProviderTests::makeProvider("OpenAI Compatible");
    std::optional<LLMCore::Provider::Models> refused;
    compat->listModels(server.baseUrl(), &receiver, [&](const auto &m) { refused = m; });
    QVERIFY(!refused);
    QTRY_VERIFY(refused.has_value());
    QVERIFY(!*refused);
    QCOMPARE(refused->error(), QString("OpenAI Compatible does not list its models"));
    QCOMPARE(server.requests().size(), 2);
}
