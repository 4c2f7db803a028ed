/*
 * Drives a language-server interface with JSON-RPC messages and checks the messages it returns,
 * the HTTP requests it makes to a scripted model server, and the lines it logs. A completion
 * request enters through the harness, becomes a POST shaped by the chosen provider and template,
 * and comes back as a message once the model's reply is in, so tests that need the answer must let
 * the event loop run. Provider, template, model and address are read from process-wide settings,
 * which are set afresh before each test and data row. Requests that fail or are cancelled get no
 * answer, so those tests look at the log and at the table of start times instead.
 */
#include "completion/codehandler.h"
#include "completion/getcompletionrequest.h"
#include "completion/llmclientinterface.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"
#include "providers/providers.h"
#include "settings/codecompletionsettings.h"
#include "settings/custompromptsettings.h"
#include "settings/generalsettings.h"
#include "support/logcapture.h"
#include "support/testjson.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>
#include <languageclient/client.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tesselo;
using LanguageServerProtocol::JsonRpcMessage;
using LanguageServerProtocol::Position;
using TestSupport::json;
using TestSupport::LogCapture;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

// Lets a scripted reply travel in a QVariant, which the data table of the failing-model test needs
// for its column. The macro has to stand at global scope and ahead of the first use of the type in
// addColumn or QFETCH.
Q_DECLARE_METATYPE(TestSupport::ScriptedReply)

namespace {

// The interface with its data intake reachable, for bytes no client would send.
class Probe : public LLMClientInterface
{
public:
    using LLMClientInterface::LLMClientInterface;
    using LLMClientInterface::sendData;
};

// The server under test, its interface on this thread (so each message is handled as it is
// sent), and every message it sent back.
struct Harness
{
    // The lambda keeps a pointer to this harness, so a harness must stay where it was built. With
    // the server as the connection's context, the connection ends when the server does.
    Harness()
    {
        QObject::connect(
            &server,
            &LanguageClient::BaseClientInterface::messageReceived,
            &server,
            [this](const JsonRpcMessage &message) { replies.append(message.toJsonObject()); });
    }

    // Whatever the server answers directly is already in replies when this returns; a completion
    // answer still depends on the model server and needs waitForReplies.
    void send(const QJsonObject &message) { server.sendMessage(JsonRpcMessage(message)); }

    // The count is the total since the harness was built, not the number still to come. The 10
    // second limit applies to each wait for a further message, so waiting for two replies can take
    // up to 20 seconds before it fails.
    bool waitForReplies(int count)
    {
        // The spy only wakes the loop. Progress is read from replies, so messages that came before
        // the spy existed count too, and the function then returns without waiting.
        QSignalSpy spy(&server, &LanguageClient::BaseClientInterface::messageReceived);
        while (replies.size() < count) {
            if (!spy.wait(10000))
                return false;
        }
        return true;
    }

    // Must be declared before the server, which is given its address: members are built in this
    // order and destroyed in reverse, so the pointer stays valid for the server's whole life.
    CompletionServer completion;
    Probe server{&completion};
    QList<QJsonObject> replies;
};

// Line and character count from zero. The request brings its own id, which callers read back with
// idOf to match answers, log lines and cancellations, so a message has to be kept if it is to be
// cancelled later.
QJsonObject completionRequest(const QString &uri, int line, int character)
{
    GetCompletionParams params;
    params.setUri(uri);
    params.setVersion(1);
    params.setPosition(Position(line, character));
    return GetCompletionRequest(params).toJsonObject();
}

// A cancellation is a notification: it has no id of its own at the top level, and the id under
// params names the request to stop.
QJsonObject cancelMessage(const QString &id)
{
    return QJsonObject{
        {"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", QJsonObject{{"id", id}}}};
}

// Gives an empty string for a numeric id, so it suits the completion requests built here but not
// the initialize message with id 1.
QString idOf(const QJsonObject &message)
{
    return message.value("id").toString();
}

// Every key of `expected` is in `actual` with the same value; objects are compared the same way
// at every depth, arrays as wholes.
bool containsAllOf(const QJsonObject &actual, const QJsonObject &expected, QString *mismatch)
{
    // Walks only the expected keys, so extra keys in the actual object pass. Expecting
    // {"options":{"stop":[...]}} accepts a body whose options hold further entries; a test that
    // needs a key to be missing must check that separately.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // A missing key reads as an undefined value, which differs from every value JSON can hold,
        // so it ends up as a mismatch and not as a match with null.
        const QJsonValue value = actual.value(it.key());
        // Only a pair of objects is compared key by key. An object expected where something else
        // was sent falls to the plain comparison and fails there. The values are wrapped in an
        // array for the message because QJsonDocument takes only an array or object at its root.
        if (it->isObject() && value.isObject()) {
            if (!containsAllOf(value.toObject(), it->toObject(), mismatch))
                return false;
        } else if (value != *it) {
            *mismatch = QStringLiteral("%1: %2, expected %3")
                            .arg(it.key(),
                                 QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson()),
                                 QString::fromUtf8(QJsonDocument(QJsonArray{*it}).toJson()));
            return false;
        }
    }
    return true;
}

// A whole reply in one document, as the generate endpoint gives it without streaming; done marks
// it as finished.
QByteArray ollamaDocument(const QString &text)
{
    return QJsonDocument(QJsonObject{{"model", "test-model"}, {"response", text}, {"done", true}})
        .toJson(QJsonDocument::Compact);
}

// The chat counterpart, with the text nested under message. The reply has to fit the endpoint the
// template leads to, so a test using a chat template must script this shape if it reads the
// answer.
QByteArray ollamaChatDocument(const QString &text)
{
    return QJsonDocument(
               QJsonObject{{"model", "test-model"},
                           {"message", QJsonObject{{"role", "assistant"}, {"content", text}}},
                           {"done", true}})
        .toJson(QJsonDocument::Compact);
}

// The document the requests read: the cursor at line 2, character 11 is before "0;".
const char documentText[] = "int main()\n{\n    return 0;\n}";
constexpr int cursorLine = 2;
constexpr int cursorCharacter = 11;
// This and the text after the cursor join up to exactly the document text. A change to the
// document or the cursor has to be carried into both.
const char textBefore[] = "int main()\n{\n    return ";
const char textAfter[] = "0;\n}";
const char systemPrompt[] = "You complete code.";

} // namespace

// Qt Test runs the private slots as tests, calling a slot once for each row that its namesake
// ending in _data adds. initTestCase runs once before them all, init before every row.
class tst_LLMClientInterface : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the data functions too, so these may already look up registered templates. A
    // failed check here keeps the tests from running.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QSignalSpy stores signal arguments as QVariant, so the message type has to be registered
        // before any spy watches messageReceived.
        qRegisterMetaType<JsonRpcMessage>();
        Providers::registerProviders();
        Templates::registerTemplates();

        const QString path = m_dir.filePath("main.cpp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(documentText);
        // Closing flushes the text to disk, so the editor opened next reads the full document.
        file.close();
        // The document has to be open in the editor: for a file that is not, the server logs an
        // error and sends the model an empty context.
        QVERIFY(Core::EditorManager::openEditor(Utils::FilePath::fromString(path)));
        m_uri = QUrl::fromLocalFile(path).toString();
    }

    // The settings objects outlive each test, so whatever one row changes is put back here before
    // the next. A test that changes another setting needs to have it added to this list.
    void init()
    {
        auto &general = Settings::generalSettings();
        general.ccProvider.setValue("Ollama");
        general.ccTemplate.setValue("Ollama Auto FIM");
        general.ccModel.setValue("test-model");
        general.ccUrl.setValue(m_model.baseUrl());
        auto &completion = Settings::codeCompletionSettings();
        completion.ccStream.setValue(false);
        completion.ccMultilineCompletion.setValue(true);
        completion.ccUseSystemPrompt.setValue(true);
        completion.ccSystemPrompt.setValue(systemPrompt);
        completion.ccUseFilePathInContext.setValue(false);
        completion.ccUseProjectChangesCache.setValue(false);
        completion.ccReadFullFile.setValue(false);
        completion.ccSmartProcessInstructText.setValue(true);
        m_model.reset();
        // Connections an earlier test left open would close while this one watches.
        m_model.closeAllConnections();
        // The reply has the generate shape, which fits the FIM template chosen above. Tests that
        // care about the answer replace it before they send their request.
        m_model.setDefaultReply(ScriptedReply::json(200, ollamaDocument("x")));
    }

    void initializeIsAnsweredWithTheFixedCapabilitiesAndTheRequestsOwnId()
    {
        Harness harness;
        harness.send(json(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));

        // Answered from within the intake, before it returns.
        QCOMPARE(harness.replies.size(), 1);
        QCOMPARE(harness.replies.first(), json(R"({
            "jsonrpc": "2.0", "id": 1,
            "result": {
                "capabilities": {"textDocumentSync": 1,
                                 "completionProvider": {"resolveProvider": false},
                                 "hoverProvider": true},
                "serverInfo": {"name": "Tesselo LSP Server", "version": "0.1"}}})"));
        // The id went in as a number and must come back as one, not as the string "1". QJsonValue
        // calls every number a double.
        QVERIFY(harness.replies.first().value("id").isDouble());
    }

    // The null result must be present as a key, since an object without it would not compare
    // equal. The id here is a string, where the initialize test uses a number.
    void shutdownIsAnsweredWithANullResult()
    {
        Harness harness;
        harness.send(json(R"({"jsonrpc":"2.0","id":"abc","method":"shutdown"})"));

        QCOMPARE(harness.replies.size(), 1);
        QCOMPARE(harness.replies.first(), json(R"({"jsonrpc":"2.0","id":"abc","result":null})"));
    }

    void theServerStartsAtOnceAndNamesItsDevice()
    {
        Harness harness;
        QSignalSpy started(&harness.server, &LanguageClient::BaseClientInterface::started);
        harness.server.start();
        // No event loop has run since start(), so the signal must have been emitted from inside
        // that call.
        QCOMPARE(started.count(), 1);
        QCOMPARE(harness.server.serverDeviceTemplate().toString(), QString("Tesselo"));
    }

    // An empty logged list means the message is dropped without a word; otherwise it holds the
    // exact lines, in order.
    void messagesWithoutAnAnswerAreIgnoredOrLoggedAsUnknown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("logged");

        QTest::newRow("initialized")
            << QByteArray(R"({"jsonrpc":"2.0","method":"initialized"})") << QStringList();
        QTest::newRow("a document opened") << QByteArray(
            R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{}}})")
                                           << QStringList();
        QTest::newRow("exit") << QByteArray(R"({"jsonrpc":"2.0","method":"exit"})")
                              << QStringList();
        QTest::newRow("a document changed")
            << QByteArray(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{}})")
            << QStringList{"Unknown method: textDocument/didChange"};
        // Method names are matched by exact case, so this is not taken for an initialize request
        // and gets no answer.
        QTest::newRow("a method in another letter case")
            << QByteArray(R"({"jsonrpc":"2.0","id":"1","method":"Initialize"})")
            << QStringList{"Unknown method: Initialize"};
        // A missing method reads as an empty string, which is why the expected line ends right
        // after the colon and space.
        QTest::newRow("a response, which has no method")
            << QByteArray(R"({"jsonrpc":"2.0","id":"1","result":null})")
            << QStringList{"Unknown method: "};
        // The array holds a valid initialize request, yet only an object at the top level is acted
        // on, so neither a reply nor a log line appears.
        QTest::newRow("a JSON array")
            << QByteArray(R"([{"method":"initialize","id":1}])") << QStringList();
        // The intake expects bare JSON. Bytes that carry the header used on stdio connections do
        // not parse as a whole and are dropped.
        QTest::newRow("not JSON") << QByteArray("Content-Length: 2\r\n\r\n{}") << QStringList();
        QTest::newRow("nothing") << QByteArray() << QStringList();
    }

    void messagesWithoutAnAnswerAreIgnoredOrLoggedAsUnknown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, logged);

        Harness harness;
        LogCapture log;
        // Goes straight to the intake, since bytes that are not a JSON object could not be sent as
        // a message.
        harness.server.sendData(bytes);
        // Gives anything queued by the intake a chance to show up before the test claims that
        // nothing happened.
        QCoreApplication::processEvents();

        QCOMPARE(harness.replies.size(), 0);
        QCOMPARE(log.lines, logged);
        QCOMPARE(m_model.requestCount(), 0);
    }

    // The expected object may name just a part of the body, while the absent list names top-level
    // keys that must not appear.
    void theModelServerReceivesTheBodyOfItsProvidersShape_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("promptTemplate");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QJsonObject>("expected");
        QTest::addColumn<QStringList>("absent");

        // The system text and the code before the cursor travel as two messages. The chat rows
        // share this, and the code after the cursor has no place in it.
        const QJsonObject messages{
            {"messages",
             QJsonArray{QJsonObject{{"role", "system"}, {"content", systemPrompt}},
                        QJsonObject{{"role", "user"}, {"content", textBefore}}}}};
        QJsonObject chatBody = messages;
        chatBody.insert("model", "test-model");
        chatBody.insert("stream", false);

        QTest::newRow("Ollama, FIM template: generate with prompt, suffix and system")
            << "Ollama"
            << "Ollama Auto FIM" << QByteArray("/api/generate")
            << QJsonObject{{"model", "test-model"},
                           {"stream", false},
                           {"prompt", textBefore},
                           {"suffix", textAfter},
                           {"system", systemPrompt}}
            << QStringList{"messages", "stop"};
        // The stop words are read from the registered template itself, so the row checks that they
        // arrive under options.stop without repeating the list.
        QTest::newRow("Ollama, the template's stop words go along")
            << "Ollama"
            << "CodeLlama FIM" << QByteArray("/api/generate")
            << QJsonObject{{"options",
                            QJsonObject{{"stop",
                                         QJsonArray::fromStringList(
                                             LLMCore::PromptTemplateManager::instance()
                                                 ->getFimTemplateByName("CodeLlama FIM")
                                                 ->stopWords())}}}}
            << QStringList{"messages"};
        QTest::newRow("Ollama, chat template: chat with the system and the code before")
            << "Ollama"
            << "Ollama Auto Chat" << QByteArray("/api/chat") << chatBody
            << QStringList{"prompt", "suffix", "system"};
        QTest::newRow("OpenAI Compatible: the chat-completions shape")
            << "OpenAI Compatible"
            << "Basic Chat" << QByteArray("/v1/chat/completions") << chatBody
            << QStringList{"prompt", "system"};
        QTest::newRow("LM Studio: the chat-completions shape")
            << "LM Studio"
            << "Basic Chat" << QByteArray("/v1/chat/completions") << chatBody
            << QStringList{"prompt", "system"};
        QTest::newRow("OpenRouter: the chat-completions shape")
            << "OpenRouter"
            << "Basic Chat" << QByteArray("/v1/chat/completions") << chatBody
            << QStringList{"prompt", "system"};
        // Here the system text is a top-level key, so it is missing from the absent list, and one
        // user message carries the code on both sides of the cursor.
        QTest::newRow("Claude: the messages API, the system text apart")
            << "Claude"
            << "Claude Code Completion" << QByteArray("/v1/messages")
            << QJsonObject{{"model", "test-model"},
                           {"system", systemPrompt},
                           {"messages",
                            QJsonArray{QJsonObject{
                                {"role", "user"},
                                {"content",
                                 QString("Complete the code ONLY between these parts:\nBefore: "
                                         "%1\nAfter: %2\n")
                                     .arg(textBefore, textAfter)}}}}}
            << QStringList{"prompt", "suffix"};
    }

    void theModelServerReceivesTheBodyOfItsProvidersShape()
    {
        QFETCH(QString, provider);
        QFETCH(QString, promptTemplate);
        QFETCH(QByteArray, path);
        QFETCH(QJsonObject, expected);
        QFETCH(QStringList, absent);

        Settings::generalSettings().ccProvider.setValue(provider);
        Settings::generalSettings().ccTemplate.setValue(promptTemplate);
        Harness harness;
        harness.send(completionRequest(m_uri, cursorLine, cursorCharacter));
        // The row ends with the received body and never waits for an answer, so the default reply
        // need not fit the chat providers' format.
        QVERIFY(m_model.waitForRequests(1));

        const TestSupport::RecordedRequest received = m_model.lastRequest();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.pathOnly(), path);
        const QJsonObject body = received.json();
        QString mismatch;
        QVERIFY2(containsAllOf(body, expected, &mismatch),
                 qPrintable(mismatch + "\n" + QString::fromUtf8(received.body)));
        // The comparison above lets extra keys pass, so unwanted ones have to be looked for by
        // name.
        for (const QString &key : absent)
            QVERIFY2(!body.contains(key), qPrintable(key));
    }

    // The path lies in the test directory, but no file is ever written there or opened in the
    // editor. The error is logged while the message is being handled, before the request reaches
    // the model.
    void aRequestForAFileThatIsNotOpenStillReachesTheModelWithoutContext()
    {
        const QString path = m_dir.filePath("closed.cpp");
        Harness harness;
        LogCapture log;
        harness.send(completionRequest(QUrl::fromLocalFile(path).toString(), 0, 0));

        QVERIFY(log.contains("Error: Document is not available for" + path));
        QVERIFY(m_model.waitForRequests(1));
        const QJsonObject body = m_model.lastRequest().json();
        // Comparing with an empty string, not with an undefined value, requires both keys to be
        // present in the body even though there is no text to put in them.
        QCOMPARE(body.value("prompt"), QJsonValue(""));
        QCOMPARE(body.value("suffix"), QJsonValue(""));
        QCOMPARE(body.value("system"), QJsonValue(systemPrompt));
    }

    void theReplyIsOneProposalInsertedAtTheCursor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("character");

        QTest::newRow("one line") << "abc" << 3 << 4;
        // Taken at "if (x|) {", it must leave ") {" in place.
        QTest::newRow("inside a line") << " > 0" << 0 << 5;
        QTest::newRow("several lines") << "a\nb" << 3 << 4;
        QTest::newRow("several lines, each longer than the rest of the cursor line")
            << "first line of it\n    second line\n}" << 2 << 11;
        // The four bytes are one character that QString holds as two UTF-16 units; it has to
        // survive the trip through JSON in both directions.
        QTest::newRow("beyond the basic plane")
            << QString::fromUtf8("x = \xF0\x9F\x98\x80;") << 1 << 0;
    }

    void theReplyIsOneProposalInsertedAtTheCursor()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, character);

        m_model.setDefaultReply(ScriptedReply::json(200, ollamaDocument(text)));
        Harness harness;
        LogCapture log;
        const QJsonObject request = completionRequest(m_uri, line, character);
        harness.send(request);
        QVERIFY(harness.waitForReplies(1));

        const QJsonObject reply = harness.replies.first();
        QCOMPARE(reply.value("jsonrpc"), QJsonValue("2.0"));
        // The client pairs an answer with its request by this id alone.
        QCOMPARE(reply.value("id"), request.value("id"));
        const GetCompletionRequest::Response response(reply);
        QVERIFY(response.result());
        QCOMPARE(response.result()->isIncomplete(), false);
        const std::optional<QList<Completion>> completions = response.result()->completions();
        QVERIFY(completions);
        QCOMPARE(completions->size(), 1);

        const Completion item = completions->first();
        QVERIFY(item.isValid());
        QCOMPARE(item.text(), text);
        const Position position(line, character);
        QCOMPARE(item.position(), position);
        QCOMPARE(item.range().start(), position);
        QCOMPARE(item.range().end(), position);
        // An empty range means that accepting the proposal replaces nothing and only inserts text
        // at the cursor.
        QVERIFY(item.range().isEmpty());

        QVERIFY(log.containsStartingWith(
            QString("Performance: %1 TotalCompletionTime took ").arg(idOf(request))));
        QVERIFY(log.containsStartingWith("Completions: \n"));
        QVERIFY(log.containsStartingWith("Full response: \n"));
        // The start time is kept only while a request is running, so an answered one must leave no
        // entry behind.
        QVERIFY(harness.completion.startTimes().isEmpty());
    }

    // Text is processed only if the switch is on and the template named in the settings when the
    // reply arrives is a chat template. The last column says whether that holds.
    void theTextOfAChatTemplateIsTurnedIntoCode_data()
    {
        QTest::addColumn<QString>("promptTemplate");
        QTest::addColumn<bool>("smartProcessing");
        QTest::addColumn<QString>("templateAtReply");
        QTest::addColumn<bool>("processed");

        QTest::newRow("chat template") << "Ollama Auto Chat" << true << "Ollama Auto Chat" << true;
        QTest::newRow("chat template, processing off")
            << "Ollama Auto Chat" << false << "Ollama Auto Chat" << false;
        QTest::newRow("FIM template") << "Ollama Auto FIM" << true << "Ollama Auto FIM" << false;
        // The request goes out through a chat template, but by the time of the reply the name
        // finds nothing, so the text is delivered untouched.
        QTest::newRow("the template setting names no template when the reply comes")
            << "Ollama Auto Chat" << true << "Removed Template" << false;
    }

    void theTextOfAChatTemplateIsTurnedIntoCode()
    {
        QFETCH(QString, promptTemplate);
        QFETCH(bool, smartProcessing);
        QFETCH(QString, templateAtReply);
        QFETCH(bool, processed);

        const QString modelText = "Here:\n```cpp\nint x;\n```\nDone";
        // A chat template is answered by the chat endpoint and a FIM template by the generate
        // endpoint, so the same text is wrapped to suit.
        m_model.setDefaultReply(ScriptedReply::json(200,
                                                    promptTemplate == "Ollama Auto Chat"
                                                        ? ollamaChatDocument(modelText)
                                                        : ollamaDocument(modelText)));
        Settings::generalSettings().ccTemplate.setValue(promptTemplate);
        Settings::codeCompletionSettings().ccSmartProcessInstructText.setValue(smartProcessing);

        Harness harness;
        harness.send(completionRequest(m_uri, cursorLine, cursorCharacter));
        // The request is on its way; the setting may change before its reply arrives.
        Settings::generalSettings().ccTemplate.setValue(templateAtReply);
        QVERIFY(harness.waitForReplies(1));

        const Completion item = GetCompletionRequest::Response(harness.replies.first())
                                    .result()
                                    ->completions()
                                    ->first();
        // The expected text comes from the same handler the server uses, so this test shows
        // whether processing took place, not whether its result is right.
        const QString expected = processed ? CodeHandler::processText(modelText) : modelText;
        // Guards against an empty proof: if processing left this sample unchanged, the processed
        // rows would pass without any processing.
        QVERIFY(expected != modelText || !processed);
        QCOMPARE(item.text(), expected);
        QVERIFY(item.range().isEmpty());
    }

    void requestsRunningAtOnceAreEachAnsweredWithTheirOwnIdAndPosition()
    {
        // Both answers have the same text, so only the id and the position can tell them apart.
        m_model.setDefaultReply(ScriptedReply::json(200, ollamaDocument("same")));
        Harness harness;
        const QJsonObject first = completionRequest(m_uri, 0, 1);
        const QJsonObject second = completionRequest(m_uri, 2, 4);
        harness.send(first);
        harness.send(second);
        QVERIFY(harness.waitForReplies(2));

        // Keyed by id because the two answers may arrive in either order.
        QHash<QString, Position> positions;
        for (const QJsonObject &reply : std::as_const(harness.replies)) {
            positions.insert(
                idOf(reply),
                GetCompletionRequest::Response(reply).result()->completions()->first().position());
        }
        QCOMPARE(positions.value(idOf(first)), Position(0, 1));
        QCOMPARE(positions.value(idOf(second)), Position(2, 4));
        QVERIFY(harness.completion.startTimes().isEmpty());
    }

    // Each row stops at a different step: finding the provider, finding the template, or
    // validating the finished body.
    void aRequestThatStopsBeforeTheModelIsAskedIsForgotten_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("promptTemplate");
        QTest::addColumn<QStringList>("logged");

        QTest::newRow("no such provider")
            << "Nobody"
            << "Ollama Auto FIM" << QStringList{"No provider found with name: Nobody"};
        QTest::newRow("no such template")
            << "Ollama"
            << "Nothing" << QStringList{"No template found with name: Nothing"};
        // The custom template puts a key named bogus into the body, which validation refuses; the
        // heading and the error are logged as separate lines.
        QTest::newRow("a body the provider rejects")
            << "Ollama"
            << "Custom FIM Template"
            << QStringList{"Validate errors for fim request:", "unknown field 'bogus'"};
    }

    void aRequestThatStopsBeforeTheModelIsAskedIsForgotten()
    {
        QFETCH(QString, provider);
        QFETCH(QString, promptTemplate);
        QFETCH(QStringList, logged);

        Settings::generalSettings().ccProvider.setValue(provider);
        Settings::generalSettings().ccTemplate.setValue(promptTemplate);
        // Set for every row, but it matters only to the one that selects the custom template.
        Settings::customPromptSettings().customJsonTemplate.setValue(
            R"({"prompt": "{{TESSELO_PREFIX}}", "bogus": 1})");
        Harness harness;
        LogCapture log;
        const QJsonObject request = completionRequest(m_uri, cursorLine, cursorCharacter);
        harness.send(request);

        // Compared straight after sending, so the request must have been given up within that
        // call, with exactly these lines logged.
        QCOMPARE(log.lines, logged);
        QVERIFY(harness.completion.startTimes().isEmpty());
        QCOMPARE(harness.replies.size(), 0);

        // The client gives up on it later; the server knows nothing of it by then.
        harness.send(cancelMessage(idOf(request)));
        // Finding no request under this id shows that the earlier failure left nothing registered.
        QVERIFY(log.contains(QString("Request %1 not found").arg(idOf(request))));
        QVERIFY(harness.completion.startTimes().isEmpty());
    }

    void aCancelledRequestClosesItsConnectionAndIsNeverAnswered()
    {
        // A model that never replies keeps the request running until the cancellation ends it.
        m_model.setDefaultReply(ScriptedReply::never());
        Harness harness;
        LogCapture log;
        const QJsonObject request = completionRequest(m_uri, cursorLine, cursorCharacter);
        harness.send(request);
        // The request must have reached the model server first; otherwise there would be no open
        // connection whose closing could be observed.
        QVERIFY(m_model.waitForRequests(1));
        QCOMPARE(m_model.openConnectionCount(), 1);
        QCOMPARE(harness.completion.startTimes().keys(), QStringList{idOf(request)});

        harness.send(cancelMessage(idOf(request)));
        QVERIFY(log.contains(QString("Request %1 cancelled successfully").arg(idOf(request))));
        QVERIFY(harness.completion.startTimes().isEmpty());
        // The log and the start times change during the call, but the other end learns of the
        // closed connection only through the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(m_model.openConnectionCount(), 0, 10000);
        QCOMPARE(harness.replies.size(), 0);

        // A second cancellation finds nothing to stop and merely logs that, as when a client
        // cancels a request twice.
        harness.send(cancelMessage(idOf(request)));
        QVERIFY(log.contains(QString("Request %1 not found").arg(idOf(request))));
        QCOMPARE(m_model.requestCount(), 1);
    }

    // Puts the real language client in front of the interface, so the initialize exchange, the
    // matching of ids and the cancellation take the route they take in the editor.
    void theHostsClientGetsEachAnswerOnceAndNoneAfterItCancels()
    {
        CompletionServer completion;
        // The client takes ownership of the interface. The completion server is declared before
        // the client and so outlives both.
        LanguageClient::Client client(new LLMClientInterface(&completion));
        client.start();
        // Requests may be sent only after the initialize exchange is complete, which needs the
        // event loop.
        QTRY_VERIFY(client.reachable());

        GetCompletionParams params;
        params.setUri(m_uri);
        params.setVersion(1);
        params.setPosition(Position(cursorLine, cursorCharacter));
        m_model.setDefaultReply(ScriptedReply::json(200, ollamaDocument("answer")));
        QStringList answers;
        GetCompletionRequest request(params);
        request.setResponseCallback([&answers](const GetCompletionRequest::Response &response) {
            answers.append(response.result()->completions()->first().text());
        });
        client.sendMessage(request);
        // The whole list is compared, so a second delivery of the same answer would not match.
        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{"answer"}, 10000);

        // The next request goes over a connection of its own.
        m_model.closeAllConnections();
        m_model.setDefaultReply(ScriptedReply::never());
        LogCapture log;
        GetCompletionRequest stale(params);
        stale.setResponseCallback(
            [&answers](const GetCompletionRequest::Response &) { answers.append("stale"); });
        client.sendMessage(stale);
        // The count still includes the answered request, so the stale one is number two.
        QVERIFY(m_model.waitForRequests(2));
        QCOMPARE(m_model.openConnectionCount(), 1);
        client.cancelRequest(stale.id());

        QTRY_VERIFY(
            log.contains(QString("Request %1 cancelled successfully").arg(stale.id().toString())));
        QTRY_COMPARE_WITH_TIMEOUT(m_model.openConnectionCount(), 0, 10000);
        // The callback of the cancelled request would have added "stale", so an unchanged list
        // shows that it never ran.
        QCOMPARE(answers, QStringList{"answer"});
    }

    // The second column tells whether usable text had come in before the failure, which decides if
    // a discarded completion is logged as well.
    void aModelRequestThatFailsIsNeverAnsweredAndForgotten_data()
    {
        QTest::addColumn<ScriptedReply>("modelReply");
        QTest::addColumn<bool>("textArrived");

        // One complete line arrives with done still false and then the stream ends, so there is
        // text but no sign that the model finished.
        QTest::newRow("a stream that ends before the model finished")
            << ScriptedReply::stream({R"({"response":"int x","done":false})"
                                      "\n"})
            << true;
        QTest::newRow("a server error")
            << ScriptedReply::json(500, R"({"error":"model crashed"})") << false;
        // Half a JSON document arrives and then nothing more. No line is ever complete, so no text
        // counts as received, and only the inactivity timeout ends the wait.
        QTest::newRow("a server that goes silent")
            << ScriptedReply::stream({"{\"response\":\"in"}).hangAfter(1) << false;
    }

    void aModelRequestThatFailsIsNeverAnsweredAndForgotten()
    {
        QFETCH(ScriptedReply, modelReply);
        QFETCH(bool, textArrived);

        // Two of the rows reply with a stream, so streaming is switched on here, against the value
        // init sets.
        Settings::codeCompletionSettings().ccStream.setValue(true);
        m_model.setDefaultReply(modelReply);
        Harness harness;
        // Set before the request is sent. At 200 ms the silent server is given up on long before
        // the 10 second wait below runs out.
        harness.completion.setInactivityTimeout(200);
        LogCapture log;
        const QJsonObject request = completionRequest(m_uri, cursorLine, cursorCharacter);
        harness.send(request);

        QTRY_VERIFY_WITH_TIMEOUT(log.containsStartingWith("Error in Tesselo request: "), 10000);
        QVERIFY(harness.completion.startTimes().isEmpty());
        QCOMPARE(harness.replies.size(), 0);
        // Checks both ways: the line must appear when text had arrived and must be missing when
        // there was nothing to discard.
        QCOMPARE(
            log.contains(QString("Completion for %1 not sent: the model's reply ended unfinished")
                             .arg(idOf(request))),
            textArrived);
    }

private:
    QTemporaryDir m_dir;
    // One server serves every test, which is why init clears its state and closes leftover
    // connections.
    TestModelServer m_model;
    QString m_uri;
};

// Supplies main() with an application object for the editor and the event loop. The include after
// it brings in the moc output, which a Q_OBJECT class defined in a source file needs below its
// definition.
QTEST_MAIN(tst_LLMClientInterface)

#include "tst_llmclientinterface.moc"
