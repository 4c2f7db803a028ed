/*
 * Tests the language client against a server that lives in the same process. Before each test a
 * fresh client is created around a fresh server object, which the client owns and runs on a thread
 * of its own. What the client sends is recorded on that thread, and answers come back as a signal,
 * so a test must wait for the server to become idle, or poll, before it reads the record. Answers
 * also need the test's event loop to run before the client handles them. The tests on framing use
 * a server without a client, which stays on the test's thread and works synchronously.
 */
#include <coreplugin/messagemanager.h>
#include <languageclient/client.h>
#include <languageclient/languageclientinterface.h>
#include <languageclient/languageclientmanager.h>
#include <projectexplorer/host/projects.h>
#include <projectexplorer/projectmanager.h>
#include <texteditor/textdocument.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <atomic>

using namespace LanguageClient;
using namespace LanguageServerProtocol;

namespace {

// A server in the test: it records every message the client sends, answers "initialize" and
// "shutdown" at once unless told not to, and lets the test answer anything else. Its client runs
// it on the client's interface thread, so what it records is read under a lock; what the test
// sets is set before the client starts, or before the message it is about is sent.
class TestServer : public BaseClientInterface
{
public:
    // No device or executable stands behind this server, so the path is empty.
    Utils::FilePath serverDeviceTemplate() const override { return {}; }

    // Called from the test's thread and, by way of sendData(), from the server's own. It touches
    // none of the recorded state, so it takes no lock.
    void reply(const QJsonObject &object) { emit messageReceived(JsonRpcMessage(object)); }
    // Copies the id exactly as received, string or number, because the client matches an answer to
    // its request by that id.
    void replyTo(const QJsonObject &request, const QJsonValue &result)
    {
        reply({{"jsonrpc", "2.0"}, {"id", request.value("id")}, {"result", result}});
    }

    // Returns a copy made under the lock, so a caller can go through it while the server's thread
    // keeps recording.
    QList<QJsonObject> received() const
    {
        QMutexLocker locker(&m_mutex);
        return m_received;
    }
    // With nothing received the index is -1, for which QList::value() returns an empty object, so
    // callers need no check of their own.
    QJsonObject lastReceived() const
    {
        QMutexLocker locker(&m_mutex);
        return m_received.value(m_received.size() - 1);
    }
    QList<QByteArray> rawData() const
    {
        QMutexLocker locker(&m_mutex);
        return m_rawData;
    }
    // Works on the copy from received() and must not hold the mutex itself, since QMutex is not
    // recursive. An answer from the client has no method and appears as an empty string.
    QStringList methods() const
    {
        QStringList result;
        for (const QJsonObject &message : received())
            result.append(message.value("method").toString());
        return result;
    }
    QList<QJsonObject> withMethod(const QString &method) const
    {
        QList<QJsonObject> result;
        for (const QJsonObject &message : received()) {
            if (message.value("method").toString() == method)
                result.append(message);
        }
        return result;
    }
    // From now on, the methods of the messages received also go to `journal`, which outlives
    // the server (its client deletes it).
    void setJournal(QStringList *journal)
    {
        // The server's thread reads the pointer in sendData(), so it is changed under the same
        // lock. Messages recorded earlier are not copied to the journal.
        QMutexLocker locker(&m_mutex);
        m_journal = journal;
    }

    // Returns once the server's thread has taken everything handed to it before.
    void waitUntilIdle()
    {
        // Queues an empty call behind the events already posted to the server's thread and blocks
        // until it has run. It must not be called on that thread itself, where it would wait for
        // itself forever. It does not run the caller's event loop, so answers may still be waiting
        // there.
        QMetaObject::invokeMethod(
            this, [] {}, Qt::BlockingQueuedConnection);
    }

    // Atomic because the test writes these flags on its thread while the server reads them on
    // another.
    std::atomic_bool answerInitialize = true;
    std::atomic_bool answerShutdown = true;
    // A non-empty object here turns the answer to "initialize" into an error. Like the
    // capabilities, it is a plain member without a lock, hence the need to set it before the
    // client starts.
    QJsonObject initializeError;
    // The value 1 is full synchronisation in the Language Server Protocol: a change carries the
    // whole text of the document.
    QJsonObject capabilities{{"textDocumentSync", 1}};

    using BaseClientInterface::parseData;

protected:
    // Runs on the server's thread and receives one JSON object without a header. It records the
    // message first and answers afterwards, so by the time an answer reaches the client the
    // request is in the record.
    void sendData(const QByteArray &data) override
    {
        const QJsonObject message = QJsonDocument::fromJson(data).object();
        const QString method = message.value("method").toString();
        {
            // The inner block releases the lock before any reply is emitted; otherwise a receiver
            // that read the record during the emission would deadlock.
            QMutexLocker locker(&m_mutex);
            m_rawData.append(data);
            m_received.append(message);
            if (m_journal)
                m_journal->append(method);
        }
        if (method == "initialize" && answerInitialize) {
            if (!initializeError.isEmpty()) {
                reply(
                    {{"jsonrpc", "2.0"}, {"id", message.value("id")}, {"error", initializeError}});
                return;
            }
            replyTo(message,
                    QJsonObject{
                        {"capabilities", capabilities},
                        {"serverInfo", QJsonObject{{"name", "Test Server"}, {"version", "1"}}}});
        } else if (method == "shutdown" && answerShutdown) {
            // The protocol's answer to "shutdown" is a null result. Other requests get no answer
            // here and are left to the test.
            replyTo(message, QJsonValue::Null);
        }
    }

private:
    // Mutable so that the const readers can lock it.
    mutable QMutex m_mutex;
    QList<QJsonObject> m_received;
    QList<QByteArray> m_rawData;
    // Not owned. The test's list must live until the server is gone or another pointer is set.
    QStringList *m_journal = nullptr;
};

// Turns down whatever project it is asked about, so that a document inside an open project can be
// compared with one that belongs to none.
class ProjectRefusingClient : public Client
{
public:
    using Client::Client;
    bool canOpenProject(ProjectExplorer::Project *) override { return false; }
};

using TestRequest = Request<QJsonObject, std::nullptr_t, QJsonObject>;

} // namespace

// init() and cleanup() run around each test and each data row, so no client, server or document
// carries over. The temporary folder is the one thing shared throughout.
class tst_Client : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QSignalSpy keeps signal arguments as QVariant values, which needs the pointer type to be
        // known to the meta-type system.
        qRegisterMetaType<TextEditor::TextDocument *>();
    }

    // The client is created but not started, so that a test can still change the server's answers
    // or the language filter first.
    void init()
    {
        m_server = new TestServer;
        m_client = new Client(m_server);
        m_client->setName("Test Client");
        m_client->setSupportedLanguage({{"*"}, {}});
    }

    // A test that gives its client away leaves a null pointer here, which delete accepts. The
    // server is deleted along with its client, never here. The client goes before the documents,
    // as it may still have some of them open.
    void cleanup()
    {
        delete m_client;
        qDeleteAll(m_documents);
        m_documents.clear();
        ProjectExplorer::Host::closeAllProjects();
    }

    void startSendsInitializeThenInitializedAndTheClientBecomesReachable()
    {
        QSignalSpy initialized(m_client, &Client::initialized);
        QVERIFY(!m_client->reachable());
        m_client->start();

        // The client hands every message to its server's thread; none is taken on the spot.
        QVERIFY(m_server->received().isEmpty());
        // The answer to "initialize" has to travel back to the test's thread before "initialized"
        // can be sent, so the check polls with the event loop running.
        QTRY_COMPARE(m_server->methods(), QStringList({"initialize", "initialized"}));
        QVERIFY(m_server->thread() != QThread::currentThread());
        const QJsonObject initialize = m_server->received().first();
        // The id is a JSON string: 36 hexadecimal digits and hyphens, in braces.
        QVERIFY(QRegularExpression("^\\{[0-9a-f-]{36}\\}$")
                    .match(initialize.value("id").toString())
                    .hasMatch());
        QVERIFY(initialize.value("params").toObject().contains("capabilities"));
        QVERIFY(m_client->reachable());
        QCOMPARE(m_client->serverName(), QString("Test Server"));
        QCOMPARE(initialized.count(), 1);
        // Each message crosses as one bare JSON object.
        for (const QByteArray &data : m_server->rawData())
            QVERIFY(QJsonDocument::fromJson(data).isObject());
    }

    // Opens a document and sends a request while the answer to "initialize" is held back. Both
    // must be kept and then delivered, in the order they were issued, after "initialized".
    void messagesWaitUntilTheServerAnswersInitialize()
    {
        m_server->answerInitialize = false;
        m_client->start();
        TextEditor::TextDocument *document = makeDocument("waiting.cpp", "int x;\n");
        m_client->openDocument(document);
        TestRequest request("custom/method", QJsonObject());
        m_client->sendMessage(request);

        QTRY_COMPARE(m_server->methods(), QStringList({"initialize"}));
        // Gives a message sent too early the time to arrive. Without these two steps the
        // comparison that follows could pass merely because it ran too soon.
        m_server->waitUntilIdle();
        QCoreApplication::processEvents();
        QCOMPARE(m_server->methods(), QStringList({"initialize"}));
        QVERIFY(!m_client->reachable());

        // The test answers in the server's place, with empty capabilities, and that alone releases
        // what was waiting.
        m_server->replyTo(m_server->received().first(),
                          QJsonObject{{"capabilities", QJsonObject()}});
        QTRY_VERIFY(m_client->reachable());
        QTRY_COMPARE(
            m_server->methods(),
            QStringList({"initialize", "initialized", "textDocument/didOpen", "custom/method"}));
    }

    void anInitializeErrorLeavesTheClientUnreachableAndIsLoggedWithItsName()
    {
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);
        // The protocol calls code -32603 an internal error; the logged line is expected to show
        // that as a name, after the client's name and before the message.
        m_server->initializeError = {{"code", -32603}, {"message", "boom"}};
        m_client->start();

        QTRY_COMPARE(m_client->state(), Client::FailedToInitialize);
        QVERIFY(!m_client->reachable());
        // Makes sure that anything sent has been recorded, since the next check is about a message
        // that must be absent.
        m_server->waitUntilIdle();
        QVERIFY(!m_server->methods().contains("initialized"));
        QVERIFY(loggedLines(written).contains(
            "Test Client: Initialization failed: InternalError: boom"));
    }

    void whatTheServerLogsIsWrittenWithTheClientsNameAndCutWhenLong()
    {
        m_client->start();
        QSignalSpy written(Core::MessageManager::instance(),
                           &Core::MessageManager::messagesWritten);
        // Builds a notification, which has no id and expects no answer. The start above is not
        // waited for, so these may reach the client before it is initialized and must be logged
        // all the same.
        auto logMessage = [this](const QString &text) {
            m_server->reply({{"jsonrpc", "2.0"},
                             {"method", "window/logMessage"},
                             {"params", QJsonObject{{"type", 3}, {"message", text}}}});
        };
        logMessage("hello");
        logMessage(QString(5000, 'x'));
        QTRY_COMPARE(loggedLines(written).size(), 2);
        const QStringList lines = loggedLines(written);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QString("Test Client: hello"));
        // Of the 5000 characters 1000 are kept. With the 13 characters of the name prefix and the
        // 6 of the " [...]" mark, the line is 1019 characters long.
        QCOMPARE(lines.at(1), "Test Client: " + QString(1000, 'x') + " [...]");
    }

    // Follows two documents through opening, editing and closing. Versions are kept per document,
    // start at 0 and rise by one per edit, whether or not the server has been told yet.
    void openDocumentsAreAnnouncedChangedWithTheirVersionAndClosed()
    {
        QVERIFY(startAndWait());
        TextEditor::TextDocument *first = makeDocument("first.cpp", "int a;\n");
        TextEditor::TextDocument *second = makeDocument("second.py", "b = 1\n");
        m_client->openDocument(first);
        m_client->openDocument(second);
        m_client->openDocument(first); // a second open sends nothing

        m_server->waitUntilIdle();
        const QList<QJsonObject> opened = m_server->withMethod("textDocument/didOpen");
        QCOMPARE(opened.size(), 2);
        const QJsonObject item
            = opened.first().value("params").toObject().value("textDocument").toObject();
        QCOMPARE(item.value("uri").toString(),
                 m_client->hostPathToServerUri(first->filePath()).toString());
        QCOMPARE(item.value("languageId").toString(), QString("cpp"));
        QCOMPARE(item.value("version").toInt(), 0);
        QCOMPARE(item.value("text").toString(), QString("int a;\n"));

        QTextCursor cursor(first->document());
        // A new cursor stands at the start of the document, so the two insertions turn "int a;"
        // into "xyint a;" and take the version from 0 to 2.
        cursor.insertText("x");
        cursor.insertText("y");
        QCOMPARE(m_client->documentVersion(first->filePath()), 2);
        QCOMPARE(m_client->documentVersion(second->filePath()), 0);
        QVERIFY(m_server->withMethod("textDocument/didChange").isEmpty());

        // A message sent with the document updates carries the changes before it.
        m_client->sendMessage(TestRequest("custom/method", QJsonObject()),
                              Client::SendDocUpdates::Send);
        m_server->waitUntilIdle();
        // The pending change must leave before the request, so that the server answers for the
        // text the user sees.
        QCOMPARE(m_server->methods().mid(m_server->methods().size() - 2),
                 QStringList({"textDocument/didChange", "custom/method"}));
        const QJsonObject change
            = m_server->withMethod("textDocument/didChange").first().value("params").toObject();
        // Both edits travel in one change that carries the latest version, 2, and not the one in
        // between.
        QCOMPARE(change.value("textDocument").toObject().value("version").toInt(), 2);
        QCOMPARE(
            change.value("contentChanges").toArray().first().toObject().value("text").toString(),
            QString("xyint a;\n"));

        m_client->closeDocument(first);
        m_server->waitUntilIdle();
        const QList<QJsonObject> closed = m_server->withMethod("textDocument/didClose");
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first()
                     .value("params")
                     .toObject()
                     .value("textDocument")
                     .toObject()
                     .value("uri")
                     .toString(),
                 item.value("uri").toString());
        QVERIFY(!m_client->documentOpen(first));
        // A closed document reports version 0 again, the same as one just opened, so the version
        // alone does not tell whether a document is open.
        QCOMPARE(m_client->documentVersion(first->filePath()), 0);
    }

    // Three edits are made without returning to the event loop, so no timer can fire between them.
    // The result is one change with version 3, sent without any other message to trigger it.
    void editsAreGatheredIntoOneChangeWhenNoMessageSendsThem()
    {
        QVERIFY(startAndWait());
        m_client->setDocumentChangeUpdateThreshold(1);
        TextEditor::TextDocument *document = makeDocument("gathered.cpp", "");
        m_client->openDocument(document);
        QSignalSpy updated(m_client, &Client::documentUpdated);
        QTextCursor cursor(document->document());
        cursor.insertText("a");
        cursor.insertText("b");
        cursor.insertText("c");
        // Runs the event loop until the client reports the update; the server's thread may still
        // have to take the message, hence the wait after it.
        QVERIFY(updated.wait());
        m_server->waitUntilIdle();
        const QList<QJsonObject> changes = m_server->withMethod("textDocument/didChange");
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first()
                     .value("params")
                     .toObject()
                     .value("textDocument")
                     .toObject()
                     .value("version")
                     .toInt(),
                 3);
    }

    // The protocol lets a server state its synchronisation either as a bare number or as an object
    // with a "change" entry. Both forms are tried with 0, no changes, and 1, full text.
    void aServerThatSyncsNoChangesGetsNone_data()
    {
        QTest::addColumn<QJsonValue>("sync");
        QTest::addColumn<int>("changes");
        QTest::newRow("full") << QJsonValue(1) << 1;
        QTest::newRow("none") << QJsonValue(0) << 0;
        QTest::newRow("options with none") << QJsonValue(QJsonObject{{"change", 0}}) << 0;
        QTest::newRow("options with full") << QJsonValue(QJsonObject{{"change", 1}}) << 1;
    }

    void aServerThatSyncsNoChangesGetsNone()
    {
        QFETCH(QJsonValue, sync);
        QFETCH(int, changes);
        m_server->capabilities = QJsonObject{{"textDocumentSync", sync}};
        QVERIFY(startAndWait());
        TextEditor::TextDocument *document = makeDocument("sync.cpp", "");
        m_client->openDocument(document);
        QTextCursor(document->document()).insertText("a");
        // Sending with the default arguments flushes the pending edit, so no timer is involved:
        // with full synchronisation the change is already recorded once the server is idle.
        m_client->sendMessage(TestRequest("custom/method", QJsonObject()));
        m_server->waitUntilIdle();
        QCOMPARE(m_server->withMethod("textDocument/didChange").size(), changes);
        // The version counts the edit even when the server is not told about it.
        QCOMPARE(m_client->documentVersion(document->filePath()), 1);
    }

    // A document is accepted when either a MIME type or a file name pattern matches; the rows
    // leave one of the two lists empty to check them separately.
    void documentsTheFilterOrTheProjectRefusesAreNotOpened_data()
    {
        QTest::addColumn<QStringList>("mimeTypes");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<bool>("opened");

        QTest::newRow("every type") << QStringList{"*"} << QStringList{} << true;
        QTest::newRow("its own type") << QStringList{"text/x-c++src"} << QStringList{} << true;
        // The C++ source type inherits from text/plain in the MIME database, so naming the
        // ancestor is enough to accept the file.
        QTest::newRow("an ancestor type") << QStringList{"text/plain"} << QStringList{} << true;
        QTest::newRow("another type") << QStringList{"text/x-python"} << QStringList{} << false;
        QTest::newRow("a matching pattern") << QStringList{} << QStringList{"*.cpp"} << true;
        QTest::newRow("another pattern") << QStringList{} << QStringList{"*.h"} << false;
    }

    void documentsTheFilterOrTheProjectRefusesAreNotOpened()
    {
        QFETCH(QStringList, mimeTypes);
        QFETCH(QStringList, patterns);
        QFETCH(bool, opened);
        m_client->setSupportedLanguage({mimeTypes, patterns});
        QVERIFY(startAndWait());
        TextEditor::TextDocument *document = makeDocument("filtered.cpp", "int x;\n");
        m_client->openDocument(document);
        // No waiting is needed here: the client notes an open document during the call, before the
        // server's thread has taken the message.
        QCOMPARE(m_client->documentOpen(document), opened);
        m_server->waitUntilIdle();
        QCOMPARE(m_server->withMethod("textDocument/didOpen").size(), opened ? 1 : 0);
    }

    // Uses a client of its own in place of the one from init(). It is a local, so it and its
    // server are gone before cleanup() deletes the documents.
    void aClientThatRefusesTheProjectDoesNotOpenItsDocuments()
    {
        auto server = new TestServer;
        ProjectRefusingClient client(server);
        client.setSupportedLanguage({{"*"}, {}});
        client.start();
        // The folder must exist before the project can be opened and before makeDocument() can
        // write a file into it.
        QVERIFY(QDir(m_dir.path()).mkpath("project"));
        QVERIFY(ProjectExplorer::Host::openProject(
            Utils::FilePath::fromString(m_dir.filePath("project"))));
        TextEditor::TextDocument *inside = makeDocument("project/inside.cpp", "");
        TextEditor::TextDocument *outside = makeDocument("outside.cpp", "");
        client.openDocument(inside);
        client.openDocument(outside);
        QVERIFY(!client.documentOpen(inside));
        QVERIFY(client.documentOpen(outside));
    }

    void aResponseCallbackRunsExactlyOnce()
    {
        QVERIFY(startAndWait());
        int calls = 0;
        QJsonObject result;
        TestRequest request("custom/method", QJsonObject());
        // The callback captures locals by reference, so the test must not return while an answer
        // could still call it.
        request.setResponseCallback([&](const TestRequest::Response &response) {
            ++calls;
            result = response.result().value_or(QJsonObject());
        });
        m_client->sendMessage(request);
        m_server->waitUntilIdle();
        const QJsonObject sent = m_server->lastReceived();
        m_server->replyTo(sent, QJsonObject{{"answer", 42}});
        // The same id is answered a second time. The first answer used up the callback, so this
        // one must be dropped and the result stays 42, not 43.
        m_server->replyTo(sent, QJsonObject{{"answer", 43}});
        QTRY_COMPARE(calls, 1);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(result.value("answer").toInt(), 42);
    }

    // The generated ids are strings, but a request may carry a number, so cancelling is checked
    // with both kinds.
    void aCancelledRequestSendsCancelAndItsCallbackNeverRuns_data()
    {
        QTest::addColumn<bool>("numberId");
        QTest::newRow("braced UUID id") << false;
        QTest::newRow("number id") << true;
    }

    void aCancelledRequestSendsCancelAndItsCallbackNeverRuns()
    {
        QFETCH(bool, numberId);
        QVERIFY(startAndWait());
        int calls = 0;
        TestRequest request("custom/method", QJsonObject());
        if (numberId)
            request.setId(MessageId(7));
        request.setResponseCallback([&](const TestRequest::Response &) { ++calls; });
        m_client->sendMessage(request);
        m_server->waitUntilIdle();
        const QJsonObject sent = m_server->lastReceived();

        m_client->cancelRequest(request.id());
        m_server->waitUntilIdle();
        const QJsonObject cancel = m_server->lastReceived();
        QCOMPARE(cancel.value("method").toString(), QString("$/cancelRequest"));
        // Compares JSON values, so the type counts as well: for the number id the cancellation
        // must hold 7, not the string "7".
        QCOMPARE(cancel.value("params").toObject().value("id"), sent.value("id"));

        // Answers arrive in the order sent: once the later one is handled, so was the first.
        bool laterAnswered = false;
        TestRequest later("custom/method", QJsonObject());
        later.setResponseCallback([&](const TestRequest::Response &) { laterAnswered = true; });
        m_client->sendMessage(later);
        m_server->waitUntilIdle();
        m_server->replyTo(sent, QJsonObject());
        // The server is idle after the second request, so the last message received is that
        // request and its answer follows the one to the cancelled request.
        m_server->replyTo(m_server->lastReceived(), QJsonObject());
        QTRY_VERIFY(laterAnswered);
        QCOMPARE(calls, 0);
    }

    void aRequestOfTheServerTheClientDoesNotServeGetsMethodNotFound()
    {
        QVERIFY(startAndWait());
        m_server->reply({{"jsonrpc", "2.0"}, {"id", 5}, {"method", "workspace/unknown"}});
        // Messages before the answer have either a string id or none, both of which read as 0, so
        // waiting for 5 cannot stop at the wrong message.
        QTRY_COMPARE(m_server->lastReceived().value("id").toInt(), 5);
        const QJsonObject answer = m_server->lastReceived();
        QCOMPARE(answer.value("id").toInt(), 5);
        // The protocol's code for a method that is not found.
        QCOMPARE(answer.value("error").toObject().value("code").toInt(), -32601);
    }

    // The last column lists what the server receives once the journal is set, so the messages of
    // the start are not in it. A server that does not answer must still get "exit", after the
    // timeout; one that was never started gets nothing.
    void shutdownSendsShutdownThenExitAndDeletesTheClientLater_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<QStringList>("sentAfterStart");

        QTest::newRow("server answers") << true << true << QStringList{"shutdown", "exit"};
        QTest::newRow("server never answers") << true << false << QStringList{"shutdown", "exit"};
        QTest::newRow("never started") << false << true << QStringList{};
    }

    void shutdownSendsShutdownThenExitAndDeletesTheClientLater()
    {
        QFETCH(bool, started);
        QFETCH(bool, serverAnswers);
        QFETCH(QStringList, sentAfterStart);
        const int timeout = LanguageClientManager::shutdownTimeout();
        // The timeout is shared by the whole manager, so the previous value is kept and put back.
        // A short one keeps the row with the silent server quick.
        LanguageClientManager::setShutdownTimeout(50);
        m_server->answerShutdown = serverAnswers;
        if (started)
            QVERIFY(startAndWait());
        // Lets "initialized" arrive before the journal is set; otherwise it could end up in the
        // journal and break the comparison.
        m_server->waitUntilIdle();
        QStringList journal;
        m_server->setJournal(&journal);
        // Clears the member, because the manager now deletes the client and cleanup() must not do
        // it a second time. The QPointer turns null when that happens.
        QPointer<Client> client = std::exchange(m_client, nullptr);
        QPointer<TestServer> server = m_server;
        QSignalSpy destroyed(client, &QObject::destroyed);

        LanguageClientManager::shutdownClient(client);
        QVERIFY(client); // deleted from the event loop, not inside the call
        QVERIFY(destroyed.wait(10000));
        LanguageClientManager::setShutdownTimeout(timeout);
        QVERIFY(!server);
        // Read without a lock, as the server that wrote to the list has been deleted by now.
        QCOMPARE(journal, sentAfterStart);
    }

    void theInterfaceRunsOnAThreadOfItsOwnAndGoesWithItsClient()
    {
        QVERIFY(startAndWait());
        const QPointer<QThread> interfaceThread = m_server->thread();
        QVERIFY(interfaceThread != QThread::currentThread());
        QVERIFY(interfaceThread->isRunning());
        QThread *deletedOn = nullptr;
        // A direct connection runs the lambda on whichever thread destroys the server, which is
        // exactly what is to be found out.
        QObject::connect(
            m_server,
            &QObject::destroyed,
            m_server,
            [&deletedOn] { deletedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        // Keeps the bare address for the comparison, since the QPointer becomes null when the
        // thread object is deleted. It is compared, never dereferenced.
        const QThread *expected = interfaceThread;

        delete std::exchange(m_client, nullptr);
        QCOMPARE(deletedOn, expected);
        // Joined and gone by the time the client is.
        QVERIFY(!interfaceThread);
    }

    // The whole stream is 128 bytes long, so 1000 delivers it at once. Pieces of seven cut across
    // both the first header's end at byte 22 and the start of the second message at byte 52.
    void framedBytesFromAStreamBecomeOneMessageEach_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("whole") << 1000;
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("pieces of seven") << 7;
    }

    void framedBytesFromAStreamBecomeOneMessageEach()
    {
        QFETCH(int, pieceSize);
        TestServer server;
        QSignalSpy received(&server, &BaseClientInterface::messageReceived);
        QSignalSpy errors(&server, &BaseClientInterface::error);
        const QByteArray first = R"({"jsonrpc":"2.0","method":"a"})";
        const QByteArray second = R"({"jsonrpc":"2.0","method":"b","params":{"t":"\u00e9"}})";
        QByteArray stream;
        // The length in the header counts bytes of the body, and the second message follows the
        // first without a separator.
        for (const QByteArray &body : {first, second})
            stream += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // The last piece may be shorter; mid() stops at the end of the array. With seven bytes at
        // a time there are 19 pieces, the last of 2 bytes.
        for (qsizetype at = 0; at < stream.size(); at += pieceSize)
            server.parseData(stream.mid(at, pieceSize));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(received.count(), 2);
        QCOMPARE(
            received.at(1).at(0).value<JsonRpcMessage>().toJsonObject().value("method").toString(),
            QString("b"));
    }

    void aStreamPastTheBoundsIsAnErrorNotABuffer_data()
    {
        QTest::addColumn<QByteArray>("data");
        // One byte over the limit and no end of header in sight, so the parser has to give up
        // instead of collecting more.
        QTest::newRow("endless header") << QByteArray(BaseClientInterface::maxHeaderSize + 1, 'x');
        // Here the header is well formed and the announced size is the problem: it must be refused
        // before any body arrives.
        QTest::newRow("huge length") << QByteArray("Content-Length: 999999999999\r\n\r\n");
        QTest::newRow("no length") << QByteArray("Content-Type: x\r\n\r\n{}");
    }

    // Each row must cause exactly one error, after which the same server has to read a valid
    // message. Parsing runs on the test's thread, so the signals have arrived when parseData()
    // returns.
    void aStreamPastTheBoundsIsAnErrorNotABuffer()
    {
        QFETCH(QByteArray, data);
        TestServer server;
        QSignalSpy received(&server, &BaseClientInterface::messageReceived);
        QSignalSpy errors(&server, &BaseClientInterface::error);
        server.parseData(data);
        QCOMPARE(errors.count(), 1);
        // The buffer was reset: a good message after it is read.
        server.parseData(R"(Content-Length: 17)"
                         "\r\n\r\n"
                         R"({"jsonrpc":"2.0"})");
        // The valid body is 17 bytes, as its header says, so the error count stays at one and a
        // single message comes through.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(received.count(), 1);
    }

private:
    // Starts the client and waits until its server answered "initialize".
    bool startAndWait()
    {
        m_client->start();
        // Runs the event loop while waiting, for at most ten seconds, and returns false if the
        // client is still not reachable. The server may not have taken "initialized" yet, so a
        // test that depends on it waits until the server is idle as well.
        return QTest::qWaitFor([this] { return m_client->reachable(); }, 10000);
    }

    // Writes the contents to a real file and opens it, so that the document has a path and a type.
    // Returns null if the file cannot be written; a failure to open is only a warning and the
    // document is still returned. Subfolders in the name must exist already.
    TextEditor::TextDocument *makeDocument(const QString &name, const QByteArray &contents)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(contents);
        file.close();
        auto document = new TextEditor::TextDocument;
        QString error;
        if (!document->open(&error, Utils::FilePath::fromString(file.fileName())))
            qWarning() << error;
        // The list owns the document until cleanup() deletes it; callers must not delete it.
        m_documents.append(document);
        return document;
    }

    // One signal may carry several lines, so the lists from all recorded emissions are joined in
    // the order they came.
    static QStringList loggedLines(const QSignalSpy &spy)
    {
        QStringList lines;
        for (const QList<QVariant> &arguments : spy)
            lines += arguments.at(0).toStringList();
        return lines;
    }

    QTemporaryDir m_dir;
    // Owned by the client, so the pointer is stale once the client is deleted and until init()
    // sets it again.
    TestServer *m_server = nullptr;
    Client *m_client = nullptr;
    QList<TextEditor::TextDocument *> m_documents;
};

// Provides main() with the application object and event loop on which queued answers and timers
// depend.
QTEST_MAIN(tst_Client)

#include "tst_client.moc"
