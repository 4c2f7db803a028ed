/*
 * Drives the chat client against a local scripted HTTP server and checks both ends of a
 * conversation: the JSON body that goes out and the messages, signals and log lines that come
 * back. A test scripts a reply, builds a ChatModel with a ClientInterface on it, sends a question
 * and compares the model's contents with what the server recorded. Provider, template and address
 * travel through the global settings, so they have to be set before the send they are meant for.
 * Stepped replies hold their pieces until the test releases them, which lets it look at the model
 * in the middle of a stream.
 */
#include "ChatView/chatmodel.h"
#include "ChatView/clientinterface.h"
#include "llmcore/prompttemplatemanager.h"
#include "llmcore/providersmanager.h"
#include "llmcore/requesthandler.h"
#include "providers/claudeprovider.h"
#include "providers/lmstudioprovider.h"
#include "providers/ollamaprovider.h"
#include "providers/openaicompatprovider.h"
#include "settings/chatassistantsettings.h"
#include "settings/generalsettings.h"
#include "support/logcapture.h"
#include "support/testmodelserver.h"
#include "templates/templates.h"

#include <coreplugin/editormanager/editormanager.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tesselo;
using Tesselo::Chat::ChatModel;
using Tesselo::Chat::ClientInterface;
using TestSupport::LogCapture;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

// Lets a scripted reply be a test data column, since addColumn and QFETCH carry their values
// through Qt's meta type system.
Q_DECLARE_METATYPE(TestSupport::ScriptedReply)

namespace {

// A chat template whose body no provider accepts.
class RefusedKeyTemplate final : public LLMCore::PromptTemplate
{
public:
    // Being a chat template, it is found by the client's lookup, so a send with it gets as far as
    // the provider's validation of the body.
    LLMCore::TemplateType type() const override { return LLMCore::TemplateType::Chat; }
    QString name() const override { return "Refused Key Chat"; }
    QString promptTemplate() const override { return {}; }
    QStringList stopWords() const override { return {}; }
    void prepareRequest(QJsonObject &request, const LLMCore::ContextData &) const override
    {
        // The context is ignored and only this key is added; the provider names it in the error
        // that aRequestThatCannotBeBuiltIsReportedAndNotSent expects.
        request.insert("unknown_key", 1);
    }
    QString description() const override { return {}; }
};

// One line of an Ollama chat stream.
QByteArray ollamaLine(const QString &text, bool done = false)
{
    const QJsonObject line{{"model", "test-model"},
                           {"message", QJsonObject{{"role", "assistant"}, {"content", text}}},
                           {"done", done}};
    // The stream holds one JSON object per line. Compact output escapes line breaks inside the
    // text, so even a reply of "\n" stays on a single line and the appended one ends the record.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Gives one piece per text plus a closing piece with empty text and done set, so two texts make
// three pieces. Tests that step through a reply must count that last one: the reply is complete
// only once it is sent.
ScriptedReply ollamaStream(const QStringList &texts)
{
    QList<QByteArray> pieces;
    for (const QString &text : texts)
        pieces.append(ollamaLine(text));
    pieces.append(ollamaLine({}, true));
    return ScriptedReply::stream(pieces);
}

// Flattens the conversation to its texts in order, user and assistant alike, so one comparison
// covers the content, number and order of the messages.
QStringList contents(const ChatModel &model)
{
    QStringList result;
    for (const ChatModel::Message &message : model.getChatHistory())
        result.append(message.content);
    return result;
}

// Yields an empty array when the body has no "messages" key, so a size check on the result fails
// cleanly in that case.
QJsonArray messagesOf(const TestSupport::RecordedRequest &request)
{
    return request.json().value("messages").toArray();
}

// Writes to the process-wide settings, which stay as they are until the next call. A client that
// already exists picks up the change at its next send, as the request test that switches providers
// halfway relies on.
void configure(const QString &provider, const QString &promptTemplate, const QString &url)
{
    auto &general = Settings::generalSettings();
    general.caProvider.setValue(provider);
    general.caTemplate.setValue(promptTemplate);
    general.caModel.setValue("test-model");
    general.caUrl.setValue(url);
}

} // namespace

// Qt Test calls the private slots in order: initTestCase once, then init and cleanup around each
// test function and each of its data rows. A slot ending in _data supplies the rows for the slot
// of the same name.
class tst_ChatClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The managers are shared by the whole process, so registering once here serves all tests.
        // The names used in the data rows can be found only after this has run.
        auto &providers = *LLMCore::ProvidersManager::instance();
        providers.registerProvider<Providers::OllamaProvider>();
        providers.registerProvider<Providers::LMStudioProvider>();
        providers.registerProvider<Providers::OpenAICompatProvider>();
        providers.registerProvider<Providers::ClaudeProvider>();
        Templates::registerTemplates();
        LLMCore::PromptTemplateManager::instance()->registerTemplate<RefusedKeyTemplate>();
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        // A new server for each row starts with no queued replies and a request count of zero,
        // which the exact counts in the tests depend on. Its address is new as well, so configure
        // has to come after it.
        m_server = std::make_unique<TestModelServer>();
        QVERIFY(m_server->isListening());
        configure("Ollama", "Ollama Auto Chat", m_server->baseUrl());

        // Resets the chat settings that end up in the request body. The expected bodies spell
        // these values out: 1500 appears as max_tokens or num_predict, "5m" as keep_alive and
        // "SYS" as the system prompt.
        auto &chat = Settings::chatAssistantSettings();
        chat.caTokensThreshold.setValue(8000);
        chat.caStream.setValue(true);
        chat.useChatSystemPrompt.setValue(true);
        chat.chatSystemPrompt.setValue("SYS");
        chat.sampling.maxTokens.setValue(1500);
        chat.sampling.temperature.setValue(0.5);
        chat.chatOllamaLivetime.setValue("5m");
        // With the optional sampling values off, their keys stay out of the body; one left on
        // would break the exact comparison of the whole JSON text.
        for (Utils::BoolAspect *aspect : {&chat.sampling.useTopP,
                                          &chat.sampling.useTopK,
                                          &chat.sampling.usePresencePenalty,
                                          &chat.sampling.useFrequencyPenalty})
            aspect->setValue(false);
    }

    // Runs after the test's own model and client have gone out of scope. Without closing the
    // documents, the row that expects no active editor would still see the file opened by the row
    // before it.
    void cleanup()
    {
        Core::EditorManager::closeAllDocuments(false);
        // Objects released with deleteLater normally wait for an event loop; this deletes them
        // now, while the server still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
    }

    // Each row sends the same conversation, Q1, A1 and Q2 under the system prompt SYS, so the rows
    // differ only in what the provider and template make of it.
    void theBodyTakesTheShapeOfEachProvider_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("promptTemplate");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("Ollama: its own chat API, the model's format")
            << "Ollama"
            << "Ollama Auto Chat" << QByteArray("/api/chat")
            << QByteArray(R"({"keep_alive":"5m","messages":[{"content":"SYS","role":"system"},)"
                          R"({"content":"Q1","role":"user"},{"content":"A1","role":"assistant"},)"
                          R"({"content":"Q2","role":"user"}],"model":"test-model",)"
                          R"("options":{"num_predict":1500,"temperature":0.5},"stream":true})");
        // The template wraps the content of every message, the system entry included, in turn
        // markers, while the roles remain in the JSON as well.
        QTest::newRow("LM Studio: OpenAI style, turn markers of ChatML")
            << "LM Studio"
            << "ChatML" << QByteArray("/v1/chat/completions")
            << QByteArray(R"({"max_tokens":1500,"messages":[)"
                          R"({"content":"<|im_start|>system\nSYS\n<|im_end|>","role":"system"},)"
                          R"({"content":"<|im_start|>user\nQ1\n<|im_end|>","role":"user"},)"
                          R"({"content":"<|im_start|>assistant\nA1\n<|im_end|>",)"
                          R"("role":"assistant"},)"
                          R"({"content":"<|im_start|>user\nQ2\n<|im_end|>","role":"user"}],)"
                          R"("model":"test-model","stream":true,"temperature":0.5})");
        QTest::newRow("OpenAI Compatible: the messages as they are")
            << "OpenAI Compatible"
            << "Basic Chat" << QByteArray("/v1/chat/completions")
            << QByteArray(R"({"max_tokens":1500,"messages":[{"content":"SYS","role":"system"},)"
                          R"({"content":"Q1","role":"user"},{"content":"A1","role":"assistant"},)"
                          R"({"content":"Q2","role":"user"}],"model":"test-model",)"
                          R"("stream":true,"temperature":0.5})");
        // Only three messages are expected here instead of four, because the system prompt moves
        // to a top-level "system" key.
        QTest::newRow("Claude: the system prompt beside the messages")
            << "Claude"
            << "Claude Chat" << QByteArray("/v1/messages")
            << QByteArray(R"({"max_tokens":1500,"messages":[{"content":"Q1","role":"user"},)"
                          R"({"content":"A1","role":"assistant"},{"content":"Q2","role":"user"}],)"
                          R"("model":"test-model","stream":true,"system":"SYS",)"
                          R"("temperature":0.5})");
    }
    void theBodyTakesTheShapeOfEachProvider()
    {
        QFETCH(QString, provider);
        QFETCH(QString, promptTemplate);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);

        configure(provider, promptTemplate, m_server->baseUrl());
        // The reply has no text to show; this test looks only at what was sent.
        m_server->setDefaultReply(ScriptedReply::json(200, "{}"));
        ChatModel model;
        // The earlier exchange is put straight into the model. sendMessage adds Q2 itself, so the
        // body must hold the history followed by the new question exactly once.
        model.addMessage("Q1", ChatModel::User, {});
        model.addMessage("A1", ChatModel::Assistant, "{earlier}");
        ClientInterface client(&model);

        client.sendMessage("Q2");
        QVERIFY(m_server->waitForRequests(1));
        const TestSupport::RecordedRequest request = m_server->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared
        // byte for byte. The expected strings must therefore list their keys in alphabetical
        // order, and any extra or missing field fails the test.
        QCOMPARE(QJsonDocument(request.json()).toJson(QJsonDocument::Compact), body);
    }

    void theSystemEntryCarriesThePromptAndTheSharedFile_data()
    {
        QTest::addColumn<bool>("useSystemPrompt");
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<bool>("withEditor");
        QTest::addColumn<QString>("expected"); // %1: the open file's path
        QTest::addColumn<QString>("logged");

        // The text after "File content:" must match what the test writes to main.cpp, including
        // the final line break. The path stays a place holder until the row runs.
        const QString fileContext = "Current file context:\nLanguage: text/x-c++src\nFile: %1\n\n"
                                    "\nFile content:\nint main() {}\n";
        QTest::newRow("not shared, an editor open") << true << false << true << "SYS"
                                                    << "";
        QTest::newRow("shared, no editor: the plain prompt") << true << true << false << "SYS"
                                                             << "No active editor found";
        // No separator is put between the two, so the entry reads "SYSCurrent file context:" at
        // the join.
        QTest::newRow("shared: the file follows the prompt directly")
            << true << true << true << "SYS" + fileContext << "Got context from file: %1";
        // The system entry is still sent, with empty content, so the number of messages is the
        // same as in the other rows.
        QTest::newRow("no system prompt, not shared: an empty entry")
            << false << false << true << ""
            << "";
        QTest::newRow("no system prompt, shared: the file alone")
            << false << true << true << fileContext << "Got context from file: %1";
    }
    void theSystemEntryCarriesThePromptAndTheSharedFile()
    {
        QFETCH(bool, useSystemPrompt);
        QFETCH(bool, sharing);
        QFETCH(bool, withEditor);
        QFETCH(QString, expected);
        QFETCH(QString, logged);

        const QString path = m_dir.filePath("main.cpp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("int main() {}\n");
        // Closing flushes the text to disk before the editor reads the file.
        file.close();
        if (withEditor)
            QVERIFY(Core::EditorManager::openEditor(Utils::FilePath::fromString(path)));
        Settings::chatAssistantSettings().useChatSystemPrompt.setValue(useSystemPrompt);
        m_server->setDefaultReply(ScriptedReply::json(200, "{}"));

        // Has to exist before the send, because the lines about the editor context are logged
        // while the request is being built.
        LogCapture log;
        ChatModel model;
        ClientInterface client(&model);
        client.sendMessage("What does it do?", sharing);
        QVERIFY(m_server->waitForRequests(1));

        // Rows without the file name leave out its place holder.
        const auto withPath = [&path](const QString &text) {
            // QString::arg warns when the text has no place marker, so it is called only where
            // there is one to fill.
            return text.contains(QLatin1String("%1")) ? text.arg(path) : text;
        };
        const QJsonArray messages = messagesOf(m_server->lastRequest());
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject(),
                 (QJsonObject{{"role", "system"}, {"content", withPath(expected)}}));
        QCOMPARE(messages.at(1).toObject(),
                 (QJsonObject{{"role", "user"}, {"content", "What does it do?"}}));
        if (!logged.isEmpty())
            QVERIFY2(log.contains(withPath(logged)), qPrintable(log.all()));
    }

    // Releases the reply one piece at a time and checks after each that the single assistant row
    // holds all the text so far, trimmed, and that completion is signalled only by the closing
    // piece.
    void aStreamedReplyGrowsOneAssistantMessageInPlace()
    {
        m_server->enqueue(ollamaStream({"  Hel", "lo, ", "world!  "}).step());
        ChatModel model;
        ClientInterface client(&model);
        QSignalSpy completed(&client, &ClientInterface::messageReceivedCompletely);
        QSignalSpy errors(&client, &ClientInterface::errorOccurred);
        QSignalSpy inserted(&model, &ChatModel::rowsInserted);

        client.sendMessage("Greet me");
        // The user's turn is in the model as soon as sendMessage returns, before anything has come
        // back.
        QCOMPARE(contents(model), QStringList{"Greet me"});
        QVERIFY(m_server->waitForRequests(1));

        // White space is trimmed from the joined text, not from each piece: "  Hel" plus "lo, "
        // shows as "Hello,", yet the space after the comma returns once "world!  " follows it.
        const QStringList grown{"Hel", "Hello,", "Hello, world!"};
        for (const QString &text : grown) {
            QVERIFY(m_server->sendPieces(1));
            QTRY_COMPARE(contents(model), (QStringList{"Greet me", text}));
            QCOMPARE(completed.count(), 0);
        }
        // The fourth piece carries no text, only the done mark.
        QVERIFY(m_server->sendPieces(1));
        QVERIFY(completed.wait());
        QCOMPARE(completed.count(), 1);
        QCOMPARE(contents(model), (QStringList{"Greet me", "Hello, world!"}));
        // One row for the question and one for the reply: the later pieces changed the existing
        // row instead of inserting new ones.
        QCOMPARE(inserted.count(), 2);

        const QList<ChatModel::Message> history = model.getChatHistory();
        QCOMPARE(history.at(0).id, QString());
        QCOMPARE(history.at(1).role, ChatModel::Assistant);
        // A UUID in text form has 36 characters, and the braces around it make 38. User messages
        // have an empty id.
        QCOMPARE(history.at(1).id.size(), 38);
        QVERIFY(history.at(1).id.startsWith('{'));

        // The next question carries the reply in its history, and its own reply a new id.
        m_server->enqueue(ollamaStream({"Bye."}));
        client.sendMessage("Thanks");
        QVERIFY(completed.wait());
        QCOMPARE(contents(model), (QStringList{"Greet me", "Hello, world!", "Thanks", "Bye."}));
        QVERIFY(model.getChatHistory().at(3).id != history.at(1).id);
        const QJsonArray messages = messagesOf(m_server->lastRequest());
        // The system entry, the first question, its reply and the new question.
        QCOMPARE(messages.size(), 4);
        QCOMPARE(messages.at(2).toObject(),
                 (QJsonObject{{"role", "assistant"}, {"content", "Hello, world!"}}));
        QCOMPARE(errors.count(), 0);
    }

    void aReplyOfWhiteSpaceOnlyAddsNoMessage()
    {
        m_server->enqueue(ollamaStream({"  ", "\n"}));
        ChatModel model;
        ClientInterface client(&model);
        QSignalSpy completed(&client, &ClientInterface::messageReceivedCompletely);
        // Completion is not signalled for such a reply, so the end of the request is observed on
        // the request handler instead; waiting for the completion signal would only time out.
        QSignalSpy finished(client.requestHandler(), &LLMCore::RequestHandler::requestFinished);

        client.sendMessage("Say nothing");
        QVERIFY(finished.wait());
        QCOMPARE(contents(model), QStringList{"Say nothing"});
        QCOMPARE(completed.count(), 0);
    }

    // The rows cross two choices: whether some text has already arrived, and whether the reply is
    // ended by Stop or by another question. Text that was already shown stays in the conversation.
    void aRunningReplyEndsAtStopAndAtTheNextMessage_data()
    {
        QTest::addColumn<int>("piecesBefore");
        QTest::addColumn<bool>("nextMessage"); // else Stop
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("Stop before the first text") << 0 << false << QStringList{"First"};
        QTest::newRow("Stop after the first text") << 1 << false << QStringList{"First", "Partial"};
        QTest::newRow("a new message before the first text")
            << 0 << true << QStringList{"First", "Second", "Second answer"};
        QTest::newRow("a new message while the reply streams")
            << 1 << true << QStringList{"First", "Partial", "Second", "Second answer"};
    }
    void aRunningReplyEndsAtStopAndAtTheNextMessage()
    {
        QFETCH(int, piecesBefore);
        QFETCH(bool, nextMessage);
        QFETCH(QStringList, expected);

        // The reply has three pieces and at most one is released, so the first request is still
        // running when it is interrupted.
        m_server->enqueue(ollamaStream({"Partial", " first answer"}).step());
        ChatModel model;
        ClientInterface client(&model);
        QSignalSpy completed(&client, &ClientInterface::messageReceivedCompletely);
        QSignalSpy errors(&client, &ClientInterface::errorOccurred);
        QSignalSpy closed(m_server.get(), &TestModelServer::connectionClosed);

        client.sendMessage("First");
        QVERIFY(m_server->waitForRequests(1));
        if (piecesBefore > 0) {
            QVERIFY(m_server->sendPieces(piecesBefore));
            // Waits until the partial text is in the model; interrupting earlier would turn this
            // into the case without any text.
            QTRY_COMPARE(model.rowCount(), 2);
        }

        if (nextMessage) {
            // This reply is not stepped, so it runs to its end without further calls from the
            // test.
            m_server->enqueue(ollamaStream({"Second", " answer"}));
            client.sendMessage("Second");
            QVERIFY(completed.wait());
            QCOMPARE(m_server->requestCount(), 2);
            const QList<ChatModel::Message> history = model.getChatHistory();
            QCOMPARE(history.constLast().role, ChatModel::Assistant);
            // Positions 1 and 3 are the two replies only if the first one left text behind;
            // otherwise the conversation has just three messages. Separate ids keep the second
            // reply from overwriting the partial one.
            if (piecesBefore > 0)
                QVERIFY(history.at(1).id != history.at(3).id);
        } else {
            client.cancelRequest();
        }
        // The first reply's connection is closed: the server stops generating.
        QTRY_VERIFY(closed.count() >= 1);
        QCOMPARE(contents(model), expected);
        // Only the second reply can complete. An interrupted one signals neither completion nor an
        // error.
        QCOMPARE(completed.count(), nextMessage ? 1 : 0);
        QCOMPARE(errors.count(), 0);

        // A Stop with nothing running changes nothing.
        client.cancelRequest();
        QCOMPARE(contents(model), expected);
    }

    void aRequestThatCannotBeBuiltIsReportedAndNotSent_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("promptTemplate");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("logged");

        // Names are matched with case: the provider is registered as "Ollama", so the lower-case
        // spelling is not found.
        QTest::newRow("unknown provider") << "ollama"
                                          << "Basic Chat"
                                          << "No provider found with name: ollama"
                                          << QStringList{"No provider found with name: ollama"};
        // The chat lookup does not offer completion templates, so this name is reported as not
        // found.
        QTest::newRow("a completion template")
            << "Ollama"
            << "CodeLlama FIM"
            << "No template found with name: CodeLlama FIM"
            << QStringList{"No template found with name: CodeLlama FIM"};
        QTest::newRow("a key the provider does not take")
            << "Ollama"
            << "Refused Key Chat"
            << "Validate errors for chat request: unknown field 'unknown_key'"
            << QStringList{"Validate errors for chat request:"};
    }
    void aRequestThatCannotBeBuiltIsReportedAndNotSent()
    {
        QFETCH(QString, provider);
        QFETCH(QString, promptTemplate);
        QFETCH(QString, error);
        QFETCH(QStringList, logged);

        configure(provider, promptTemplate, m_server->baseUrl());
        LogCapture log;
        ChatModel model;
        ClientInterface client(&model);
        QSignalSpy errors(&client, &ClientInterface::errorOccurred);

        client.sendMessage("Hello?");
        // There is no wait before this check: a request that cannot be built is reported before
        // sendMessage returns.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), error);
        for (const QString &line : logged)
            QVERIFY2(log.contains(line), qPrintable(log.all()));
        QCOMPARE(contents(model), QStringList{"Hello?"});

        // Nothing went out: the next request that can be built is the first the server sees.
        configure("Ollama", "Ollama Auto Chat", m_server->baseUrl());
        // Had the failed attempt reached the server, the count below would be 2 instead of 1.
        m_server->setDefaultReply(ollamaStream({"Hi."}));
        QSignalSpy completed(&client, &ClientInterface::messageReceivedCompletely);
        client.sendMessage("Again");
        QVERIFY(completed.wait());
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(contents(model), (QStringList{"Hello?", "Again", "Hi."}));
    }

    // A blank question is nothing to ask: no user turn, no request, and the running reply goes on.
    void aBlankQuestionSendsNothingAndLeavesTheRunningReply()
    {
        // Stepped, so the reply is still open while the blank questions are sent.
        m_server->enqueue(ollamaStream({"Still", " here"}).step());
        ChatModel model;
        ClientInterface client(&model);
        client.sendMessage("First");
        QVERIFY(m_server->waitForRequests(1));
        for (const QString &blank : {QString(), QString("   "), QString("\n\t ")})
            client.sendMessage(blank);
        QVERIFY(client.isRunning());
        // Two pieces of text and the closing one.
        QVERIFY(m_server->sendPieces(3));
        QTRY_COMPARE(contents(model), (QStringList{"First", "Still here"}));
        QCOMPARE(m_server->requestCount(), 1);
    }

    // A question over the limit alone stays in the conversation, and the reason is given; no
    // body of only a system entry (which some APIs refuse) goes out.
    void aQuestionOverTheLimitIsKeptAndNothingIsSent_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("promptTemplate");
        QTest::newRow("Ollama") << "Ollama"
                                << "Ollama Auto Chat";
        QTest::newRow("Claude") << "Claude"
                                << "Claude Chat";
    }
    void aQuestionOverTheLimitIsKeptAndNothingIsSent()
    {
        QFETCH(QString, provider);
        QFETCH(QString, promptTemplate);
        configure(provider, promptTemplate, m_server->baseUrl());
        m_server->setDefaultReply(ScriptedReply::json(200, "{}"));
        ChatModel model;
        // Set on the model itself, so the limit of this conversation is 1000 tokens whatever the
        // settings say.
        model.setTokensThreshold(1000);
        ClientInterface client(&model);
        QSignalSpy errors(&client, &ClientInterface::errorOccurred);
        // Four characters count as one token, so 4004 characters make 1001, just one over the
        // limit of 1000.
        const QString question(4004, 'q');
        client.sendMessage(question);
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().contains("1001 of 1000 tokens"),
                 qPrintable(errors.at(0).at(0).toString()));
        QCOMPARE(contents(model), QStringList{question});
        QVERIFY(!client.isRunning());
        // Gives a request sent by mistake time to arrive; checking the count at once could miss
        // it.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);

        // Older messages give way, the newest question goes whole.
        client.sendMessage(QString(3000, 'n'));
        QVERIFY(m_server->waitForRequests(1));
        QStringList users;
        for (const QJsonValue &message : messagesOf(m_server->lastRequest())) {
            // Filtering by role makes one check fit both providers, as Ollama's messages include a
            // system entry and Claude's do not.
            if (message["role"] == "user")
                users << message["content"].toString();
        }
        QCOMPARE(users, QStringList{QString(3000, 'n')});
        // Only the request was shortened; the conversation still shows both questions.
        QCOMPARE(model.rowCount(), 2);
    }

    void aFailedRequestReachesErrorOccurred_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");

        // The expected text comes from the HTTP status, not from the JSON in the body.
        QTest::newRow("server error")
            << ScriptedReply::json(500, R"({"error":"model not found"})") << QStringList{"Hi"}
            << "server replied: Internal Server Error";
        // With a content length the HTTP reply itself ends properly, so the missing done line is
        // the only sign that the text is incomplete. The part that arrived stays in the chat.
        QTest::newRow("a stream that stops short")
            << ScriptedReply::stream({ollamaLine("Half")}, ScriptedReply::Framing::ContentLength)
            << QStringList{"Hi", "Half"} << "reply ended before the model finished";
    }
    void aFailedRequestReachesErrorOccurred()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);

        m_server->setDefaultReply(reply);
        ChatModel model;
        ClientInterface client(&model);
        QSignalSpy errors(&client, &ClientInterface::errorOccurred);
        QSignalSpy completed(&client, &ClientInterface::messageReceivedCompletely);

        client.sendMessage("Hi");
        QVERIFY(errors.wait());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().contains(error),
                 qPrintable(errors.at(0).at(0).toString()));
        QCOMPARE(contents(model), expected);
        // A failed request ends with the error alone, even when part of the reply was already
        // shown.
        QCOMPARE(completed.count(), 0);
    }

    void aServerThatIsNotThereReachesErrorOccurred()
    {
        // Listening briefly makes the system pick a free port; once it is closed again, nothing
        // answers there and the connection fails.
        QTcpServer closedPort;
        QVERIFY(closedPort.listen(QHostAddress::LocalHost));
        const quint16 port = closedPort.serverPort();
        closedPort.close();
        configure("Ollama", "Ollama Auto Chat", QStringLiteral("http://127.0.0.1:%1").arg(port));

        ChatModel model;
        ClientInterface client(&model);
        QSignalSpy errors(&client, &ClientInterface::errorOccurred);
        client.sendMessage("Anyone?");
        QVERIFY(errors.wait());
        QCOMPARE(errors.count(), 1);
        // Only the presence of a reason is checked, since its wording comes from the network
        // layer.
        QVERIFY(!errors.at(0).at(0).toString().isEmpty());
        QCOMPARE(contents(model), QStringList{"Anyone?"});
    }

private:
    // Shared by all rows and removed together with the test object; main.cpp in it is written anew
    // by each row that uses it.
    QTemporaryDir m_dir;
    // Owned here and replaced for each row; it is null between cleanup and the next init.
    std::unique_ptr<TestModelServer> m_server;
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
QTEST_MAIN(tst_ChatClient)

#include "tst_chatclient.moc"
