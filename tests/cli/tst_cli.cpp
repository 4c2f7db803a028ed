// tesselo-cli as users run it: the built program in a process of its own, on a settings folder
// of each test's, against the test model server of this process.

#include "settings/credentialstore.h"
#include "support/keyring.h"
#include "support/testmodelserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using namespace TestSupport;
using Tesselo::Settings::CredentialStore;

// The _data functions keep replies in QTest table cells, which hold values by their meta type, so
// ScriptedReply needs this declaration for addColumn and QFETCH. The macro specialises a Qt
// template and has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(TestSupport::ScriptedReply)

namespace {

// The file the completions are asked in; line 3, column 12 is before "0;".
const char fixtureText[] = "int main()\n{\n    return 0;\n}\n";
// textBefore and textAfter are fixtureText cut at the place asked for: four blanks, "return" and
// one blank make 11 characters, so column 12 is the "0". A change to one of the three texts, or to
// the place, needs the matching change in the others.
const char textBefore[] = "int main()\n{\n    return ";
const char textAfter[] = "0;\n}\n";
const char place[] = "%1:3:12";

// The newline makes each object a line of its own, which is how Ollama separates the pieces of a
// stream. In the Claude reply further down it ends the "data:" line instead.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Ollama's streamed generate reply: one line a piece, the last one ending it.
ScriptedReply ollamaStream(const QStringList &pieces)
{
    QList<QByteArray> lines;
    // Just the last piece carries "done": true, so a list of one piece is complete in one line. An
    // empty list would give a stream without an end mark.
    for (int i = 0; i < pieces.size(); ++i)
        lines << compact({{"response", pieces.at(i)}, {"done", i == pieces.size() - 1}});
    return ScriptedReply::stream(lines);
}

// The chat form of the reply above: the text sits in message.content instead of response. Tests
// that want to release the pieces one by one call step() on the result.
ScriptedReply ollamaChatStream(const QStringList &pieces)
{
    QList<QByteArray> lines;
    for (int i = 0; i < pieces.size(); ++i) {
        const QJsonObject message{{"role", "assistant"}, {"content", pieces.at(i)}};
        lines << compact({{"message", message}, {"done", i == pieces.size() - 1}});
    }
    return ScriptedReply::stream(lines);
}

// A URL where nothing listens: the port of a server that has just closed.
QString refusingUrl()
{
    // listen() without a port lets the system choose a free one. The number has to be read before
    // close(), because serverPort() is 0 once the server no longer listens.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// The tool's own messages on standard error ("tesselo-cli: ..."), without whatever Qt says.
QStringList toolLines(const QByteArray &err)
{
    // Lines without the prefix are dropped, also the empty string that split() leaves after the
    // last newline. Tests can therefore compare the size of the list with the number of messages.
    QStringList lines;
    for (const QString &line : QString::fromUtf8(err).split('\n')) {
        if (line.startsWith("tesselo-cli: "))
            lines << line;
    }
    return lines;
}

// One run of the tool. The test's event loop keeps running while it waits, so the test model
// server in this process answers.
class Cli
{
public:
    // Starts the tool at once and returns without waiting. The spy on finished() is set up before
    // start(), so even a run that ends immediately is recorded.
    explicit Cli(const QStringList &arguments,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
        : m_finished(&m_process, &QProcess::finished)
    {
        // QProcess hands the environment over when it starts, so this has to come before start().
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(TESSELO_CLI_PATH), arguments);
    }

    // A failed QVERIFY or QCOMPARE returns from the test in the middle, perhaps with the tool
    // still running. Killing it here keeps it from reaching into the next row, whose server is the
    // same one.
    ~Cli()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_finished.wait(5000);
        }
    }

    // Waits through a signal spy, which runs the event loop; QProcess's own blocking wait would
    // stop the test server in this thread from answering. On a timeout it returns false, and out
    // and err may lack the latest output.
    bool waitForFinished(int timeoutMs = 30000)
    {
        // The signal may already have come while the test waited for something else, and wait()
        // looks for a new emission only. Without the isEmpty() check such a run would wait the
        // whole timeout and then fail.
        if (m_finished.isEmpty() && !m_finished.wait(timeoutMs))
            return false;
        // The process has ended, so this takes the rest of its output. Tests compare the complete
        // out and err only after this call.
        read();
        return true;
    }

    // Until standard output holds `text`, reading what arrives as it arrives.
    bool waitForOutput(const QByteArray &text, int timeoutMs = 10000)
    {
        // The search covers everything printed since the start, not just what is new, so text that
        // has already arrived succeeds without waiting.
        QElapsedTimer elapsed;
        elapsed.start();
        while (!read().contains(text)) {
            // One more read before giving up: the tool may have printed the text and ended between
            // the read in the loop's condition and this look at its state.
            if (elapsed.hasExpired(timeoutMs) || m_process.state() == QProcess::NotRunning)
                return read().contains(text);
            // The short wait is no failure when it runs out. It brings the loop back to the
            // deadline and the process state, so a tool that ends without printing is noticed
            // within about 100 ms.
            QSignalSpy ready(&m_process, &QProcess::readyReadStandardOutput);
            ready.wait(100);
        }
        return true;
    }

    // QProcess gives 0 here when the process is not running, so take it while the run is known to
    // be alive.
    qint64 processId() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    // Tells a tool that ended by itself from one that a signal ended. Like the exit code, it has a
    // meaning only after waitForFinished() has returned true.
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // Everything read from standard output so far; it grows with each read() and is not cleared
    // between waits.
    QByteArray out;
    QByteArray err;

private:
    // Reading empties QProcess's buffers, so the new bytes are appended to what earlier calls
    // took. Both channels are drained together, though the result is standard output alone.
    const QByteArray &read()
    {
        out += m_process.readAllStandardOutput();
        err += m_process.readAllStandardError();
        return out;
    }

    // Has to stay above m_finished: members are built in the order of their declaration, and the
    // spy connects to this process in its constructor.
    QProcess m_process;
    QSignalSpy m_finished;
};

} // namespace

// Runs the tool against a scripted server and compares exit code, both output channels and the
// requests the server recorded. Qt Test calls init() before each row, which gives that row a new
// folder, fixture and settings, while the one server is reset and reused. A function ending in
// _data fills the table for the test of the same name. The expected exit codes are 0 for success,
// 1 for a request or place that failed, 2 for a command line that cannot be used, and 130 after
// Ctrl+C.
class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When a check in initTestCase() fails, Qt Test does not run the other tests, so a missing
        // tool or server shows up as one failure here.
        QVERIFY(m_server.isListening());
        QVERIFY(QFileInfo(TESSELO_CLI_PATH).isExecutable());
    }

    void init()
    {
        // Replacing the pointer deletes the previous row's folder with its settings, so nothing a
        // row wrote is there for the next one.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_fixture = m_home->filePath("main.cpp");
        QFile file(m_fixture);
        // Opened without the Text flag, so the line ends stay "\n" on each platform and the prompt
        // can be compared byte for byte with textBefore.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixtureText);
        // Closing flushes the text to disk; the tool reads the file from another process.
        file.close();

        // Later checks expect requestCount() to be exactly 0 or 1, so the shared server has to
        // start each row without the requests and connections of the one before.
        m_server.reset();
        m_server.closeAllConnections();
        // Both sides point at the same server but name different models, so the model in a
        // recorded request tells whether the tool used the "cc" or the "ca" settings.
        writeSettings({
            {"Tesselo.ccProvider", "Ollama"},
            {"Tesselo.ccTemplate", "Ollama Auto FIM"},
            {"Tesselo.ccUrl", m_server.baseUrl()},
            {"Tesselo.ccModel", "test-model"},
            {"Tesselo.caProvider", "Ollama"},
            {"Tesselo.caTemplate", "Ollama Auto Chat"},
            {"Tesselo.caUrl", m_server.baseUrl()},
            {"Tesselo.caModel", "test-chat-model"},
        });
    }

    void completePrintsTheSuggestionAtThePlace_data()
    {
        // The value picks a branch in the test below; "after" matches none of them and runs with
        // the default arguments.
        QTest::addColumn<QString>("how");
        QTest::newRow("options after the command") << "after";
        QTest::newRow("options before the command") << "before";
        QTest::newRow("the settings folder from the environment") << "environment";
        QTest::newRow("one-run overrides of a settings file that would fail") << "overrides";
    }

    void completePrintsTheSuggestionAtThePlace()
    {
        QFETCH(QString, how);
        // The pieces join to "Value = 42;  " with two blanks at the end, which the plain output
        // has to lose. The empty last piece carries nothing but the end mark.
        m_server.setRoute("/api/generate", ollamaStream({"Value =", " 42;  ", ""}));
        const QString at = QString(place).arg(m_fixture);
        QStringList arguments{"complete", at, "--settings-path", m_home->path()};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Kept in a constant because each call of refusingUrl() may give another port, and the
        // stored value is compared with it at the end.
        const QString wrongUrl = refusingUrl();
        if (how == "before") {
            arguments = QStringList{"--settings-path", m_home->path(), "complete", at};
        } else if (how == "environment") {
            // No --settings-path here, so the variable alone leads the tool to the test's folder.
            arguments = QStringList{"complete", at};
            environment.insert("TESSELO_HOST_SETTINGS_PATH", m_home->path());
        } else if (how == "overrides") {
            // Replaces just these two values. If an option did not win over the file, the run
            // would end in a refused connection or the model check below would see "other-model".
            writeSettings({{"Tesselo.ccUrl", wrongUrl}, {"Tesselo.ccModel", "other-model"}});
            arguments << "--url" << m_server.baseUrl() << "--model"
                      << "test-model";
        }

        Cli cli(arguments, environment);
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), 0);
        // As the editor inserts it: the blanks at its end go.
        QCOMPARE(cli.out, QByteArray("Value = 42;\n"));
        QVERIFY2(toolLines(cli.err).isEmpty(), cli.err.constData());
        QCOMPARE(m_server.requestCount(), 1);
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.pathOnly(), QByteArray("/api/generate"));
        // Prompt and suffix together show where the tool cut the text: a column off by one would
        // move the blank before "0" or the "0" itself to the other side.
        QCOMPARE(request.json().value("prompt").toString(), QString(textBefore));
        QCOMPARE(request.json().value("suffix").toString(), QString(textAfter));
        QCOMPARE(request.json().value("model").toString(), QString("test-model"));
        if (how == "overrides") {
            // Never written back.
            QSettings stored(settingsFile(), QSettings::IniFormat);
            QCOMPARE(stored.value("Tesselo.ccUrl").toString(), wrongUrl);
            QCOMPARE(stored.value("Tesselo.ccModel").toString(), QString("other-model"));
        }
    }

    void completeJsonPrintsTheProtocolReply()
    {
        m_server.setRoute("/api/generate", ollamaStream({"Value =", " 42;  ", ""}));
        // Here --json stands before the command and --settings-path after it, so one run covers
        // both positions.
        Cli cli({"--json",
                 "complete",
                 QString(place).arg(m_fixture),
                 "--settings-path",
                 m_home->path()});
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), 0);
        QJsonParseError error;
        // Output that is not JSON gives a null document, so isObject() is false and the parser's
        // reason appears in the failure message together with the output.
        const QJsonDocument document = QJsonDocument::fromJson(cli.out, &error);
        QVERIFY2(document.isObject(), qPrintable(error.errorString() + ": " + cli.out));
        const QJsonObject reply = document.object();
        QCOMPARE(reply.value("jsonrpc").toString(), QString("2.0"));
        // toString() gives an empty string for a missing value or a number, so this asks for an id
        // that is a string and has text.
        QVERIFY(!reply.value("id").toString().isEmpty());
        const QJsonArray completions
            = reply.value("result").toObject().value("completions").toArray();
        QCOMPARE(completions.size(), 1);
        const QJsonObject completion = completions.first().toObject();
        // The two blanks at the end stay: the protocol reply carries the suggestion untrimmed,
        // unlike the plain output in the test above.
        QCOMPARE(completion.value("text").toString(), QString("Value = 42;  "));
        // 3:12 counted from zero. Start and end of the range are equal, so the suggestion is
        // inserted and replaces nothing.
        const QJsonObject position{{"line", 2}, {"character", 11}};
        QCOMPARE(completion.value("position").toObject(), position);
        QCOMPARE(completion.value("range").toObject(),
                 QJsonObject({{"start", position}, {"end", position}}));
    }

    void showRequestPrintsTheRequestAsSentWithTheKeyMasked_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("promptTemplate");
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("maskedLine");

        // Chat templates serve an instruct model, whose prose would become comments: the
        // replies hold the code in a block, as such models write it.
        const QString code = QStringLiteral("```cpp\nValue = 42;\n```");
        // A complete reply in one object, since the test turns streaming off. The code block's
        // fence must not appear in the output, which is expected to be just "Value = 42;".
        const QByteArray openAiReply
            = compact({{"choices",
                        QJsonArray{QJsonObject{
                            {"message", QJsonObject{{"role", "assistant"}, {"content", code}}},
                            {"finish_reason", "stop"}}}}});
        const QJsonObject delta{{"type", "text_delta"}, {"text", code}};
        // Server-sent events end with an empty line. compact() already ends the "data:" line, so
        // the one "\n" added after it makes that empty line.
        const ScriptedReply claudeReply = ScriptedReply::stream(
            {"event: content_block_delta\ndata: "
                 + compact({{"type", "content_block_delta"}, {"index", 0}, {"delta", delta}})
                 + "\n",
             "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"},
            ScriptedReply::Framing::Chunked,
            "text/event-stream");
        // With no key to mask, the row looks for an ordinary header instead, which shows that
        // headers are printed as they are.
        QTest::newRow("no key: Ollama")
            << "Ollama"
            << "Ollama Auto FIM" << QString() << QByteArray("/api/generate")
            << ScriptedReply::json(200, compact({{"response", "Value = 42;"}, {"done", true}}))
            << QString("Content-Type: application/json");
        QTest::newRow("a bearer token: OpenAI Compatible")
            << "OpenAI Compatible"
            << "ChatML"
            << "Tesselo.openAiCompatApiKey" << QByteArray("/v1/chat/completions")
            << ScriptedReply::json(200, openAiReply) << QString("Authorization: Bearer ****");
        QTest::newRow("an API key header: Claude")
            << "Claude"
            << "Claude Code Completion"
            << "Tesselo.claudeApiKey" << QByteArray("/v1/messages") << claudeReply
            << QString("x-api-key: ****");
    }

    void showRequestPrintsTheRequestAsSentWithTheKeyMasked()
    {
        QFETCH(QString, provider);
        QFETCH(QString, promptTemplate);
        QFETCH(QString, keyName);
        QFETCH(QByteArray, path);
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, maskedLine);

        const QString key = QStringLiteral("sk-test-4711-secret");
        // An empty key name marks a provider without a key; storing, removing and the check for
        // the secret are all left out for it.
        if (!keyName.isEmpty()) {
            // Asked before anything is stored, so a run without the test keyring is skipped and
            // leaves the credential store alone.
            if (!keyringAvailable())
                QSKIP("needs the test keyring (run through scripts/test)");
            // The tool looks the key up from its own process, so the write has to be finished
            // before the tool starts.
            QVERIFY(CredentialStore::instance().setValueAndWait(keyName, key));
        }
        // The guard runs on each way out of the test, also when a failed check returns early. The
        // store lies outside the temporary folder, so init() would not clear the key for later
        // rows.
        const auto removeKey = qScopeGuard([&keyName] {
            if (!keyName.isEmpty())
                CredentialStore::instance().setValueAndWait(keyName, QString());
        });
        // The first two rows answer with one JSON object instead of a stream, so streaming is
        // switched off for the request.
        writeSettings({{"Tesselo.ccStream", false}});
        m_server.setRoute(path, reply);

        Cli cli({"complete",
                 QString(place).arg(m_fixture),
                 "--show-request",
                 "--provider",
                 provider,
                 "--template",
                 promptTemplate,
                 "--settings-path",
                 m_home->path()});
        QVERIFY(cli.waitForFinished());

        QVERIFY2(cli.exitCode() == 0, cli.err.constData());
        QCOMPARE(m_server.requestCount(), 1);
        const RecordedRequest received = m_server.lastRequest();
        const QString out = QString::fromUtf8(cli.out);
        const QStringList lines = out.split('\n');
        // value(0) gives an empty string when nothing was printed, so the comparison fails with a
        // message instead of reading past the list.
        QCOMPARE(lines.value(0), QString("POST " + m_server.baseUrl() + path));
        QVERIFY2(lines.contains(maskedLine), qPrintable(out));
        // The body exactly as the server got it, then an empty line and the suggestion.
        const QByteArray bodyThenSuggestion = "\n\n" + received.body
                                              + (received.body.endsWith('\n') ? "" : "\n")
                                              + "\nValue = 42;\n";
        QVERIFY2(cli.out.contains(bodyThenSuggestion), qPrintable(out));
        if (!keyName.isEmpty()) {
            // The two checks belong together: the key is missing from the output, yet the server
            // received it in full, so the mask touches what is printed and not what is sent.
            QVERIFY2(!out.contains(key), qPrintable(out));
            QVERIFY(received.header("Authorization").contains(key.toUtf8())
                    || received.header("x-api-key") == key.toUtf8());
        }
    }

    void badPlacesAreRefused_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // The fixture has five lines (the last one empty); its third has 13 characters.
        QTest::newRow("a line past the end") << "%1:6:1" << 1 << "has 5 lines: there is no line 6";
        QTest::newRow("line 0") << "%1:0:1" << 1 << "there is no line 0";
        // Column 14 lies just behind the last of the 13 characters and is still a place to insert
        // at, so 15 is the first column refused.
        QTest::newRow("a column past the line's end")
            << "%1:3:15" << 1 << "line 3 of %1 has 13 characters: there is no column 15 (1 to 14)";
        QTest::newRow("column 0") << "%1:3:0" << 1 << "there is no column 0";
        QTest::newRow("a file that does not exist")
            << "%2/missing.cpp:1:1" << 1 << "%2/missing.cpp: no such file";
        QTest::newRow("a folder") << "%2:1:1" << 1 << "%2: not a file";
        // Text that does not have the form of a place counts as a wrong command line and ends with
        // 2; the rows above have the form but name a place the files do not have, and end with 1.
        QTest::newRow("no line and column") << "%1" << 2 << "is not FILE:LINE:COLUMN";
        QTest::newRow("a word for the line") << "%1:three:1" << 2 << "is not FILE:LINE:COLUMN";
    }

    void badPlacesAreRefused()
    {
        QFETCH(QString, at);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        // %1 is the fixture, %2 the test's folder.
        const auto expanded = [this](QString text) {
            // replace() instead of arg(), because arg() fills the lowest marker it finds: in
            // "%2:1:1" it would put the fixture's path where the folder belongs. The text is taken
            // by value since replace() changes it in place.
            return text.replace("%1", m_fixture).replace("%2", m_home->path());
        };
        Cli cli({"complete", expanded(at), "--settings-path", m_home->path()});
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), exitCode);
        const QStringList said = toolLines(cli.err);
        // A mismatch returns from the test here, so first() below is not called on an empty list.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(expanded(message)), qPrintable(said.first()));
        QCOMPARE(cli.out, QByteArray());
        // A bad place is refused before any request, so no model is asked for nothing.
        QCOMPARE(m_server.requestCount(), 0);
    }

    void failedCompletionsSayWhy_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // For rows that should get no answer: the tool goes to another address, gives up first, or
        // stops before it sends.
        const ScriptedReply none = ScriptedReply::never();
        QTest::newRow("a server that refuses")
            << none << QStringList{"--url", refusingUrl()} << 1 << "Connection refused";
        QTest::newRow("HTTP 404 with a JSON error")
            << ScriptedReply::json(404, R"({"error":"model 'test-model' not found"})")
            << QStringList() << 1 << "model 'test-model' not found";
        QTest::newRow("HTTP 500 with a text body")
            << ScriptedReply::text(500, "the runner fell over") << QStringList() << 1
            << "Internal Server Error";
        // The pieces hold blanks and a line break and nothing else. That counts as a failure with
        // a message, not as a success that prints an empty line.
        QTest::newRow("a suggestion of blanks only")
            << ollamaStream({" \n ", ""}) << QStringList() << 1 << "suggestion from";
        // The tool's own bound of 1 s has to end this run; the test would wait up to 30 s.
        QTest::newRow("a server that never answers, past --timeout")
            << none << QStringList{"--timeout", "1"} << 1 << "no complete reply within 1 s";
        // The longest bound still fails at once on a refused connection: it is a bound, not a
        // wait.
        QTest::newRow("the longest --timeout")
            << none << QStringList{"--timeout", "86400", "--url", refusingUrl()} << 1
            << "Connection refused";
        QTest::newRow("a template that does not exist")
            << none << QStringList{"--template", "Nope FIM"} << 2
            << "no code completion template \"Nope FIM\"";
        QTest::newRow("a provider that does not exist")
            << none << QStringList{"--provider", "Nope"} << 2 << "no provider \"Nope\"";
        // Refused before it goes out: the server's own reason, not a line of its log.
        QTest::newRow("a body the provider refuses")
            << none << QStringList{"--provider", "Claude", "--template", "CodeLlama FIM"} << 1
            << "the completion request was not sent: The request does not suit the provider: "
               "unknown field 'prompt'";
    }

    void failedCompletionsSayWhy()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        m_server.setRoute("/api/generate", reply);
        // The row's options come last, after the command and its place, and win over the settings
        // written by init().
        Cli cli(QStringList{
                    "complete", QString(place).arg(m_fixture), "--settings-path", m_home->path()}
                + options);
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), exitCode);
        const QStringList said = toolLines(cli.err);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(message), qPrintable(said.first()));
        // The reason goes to standard error alone, so a script that reads standard output gets
        // nothing it could take for a suggestion.
        QCOMPARE(cli.out, QByteArray());
    }

    void chatStreamsTheReplyAsItArrives()
    {
        // With step() the server holds each piece until sendPieces() releases it, so the test can
        // see one piece printed before the next exists. A tool that collected the whole reply
        // first would fail at the first waitForOutput().
        m_server.setRoute("/api/chat", ollamaChatStream({"Hello", ", world", "!"}).step());
        Cli cli({"chat", "Say", "hello", "--settings-path", m_home->path()});

        // The pieces belong to a running request, so the test waits for that request before it
        // releases the first one.
        QVERIFY(m_server.waitForRequests(1));
        QVERIFY(m_server.sendPieces(1));
        QVERIFY(cli.waitForOutput("Hello"));
        // waitForOutput() asks only that the text is contained; this comparison adds that nothing
        // else was printed, not even a line end while the reply is running.
        QCOMPARE(cli.out, QByteArray("Hello"));
        QVERIFY(m_server.sendPieces(1));
        QVERIFY(cli.waitForOutput("Hello, world"));
        QCOMPARE(cli.out, QByteArray("Hello, world"));
        QVERIFY(m_server.sendPieces(1));
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), 0);
        // The line end comes once, after the last piece.
        QCOMPARE(cli.out, QByteArray("Hello, world!\n"));
        const QJsonArray messages = m_server.lastRequest().json().value("messages").toArray();
        // The words given as separate arguments are joined with a blank into one message, and the
        // user's message is the last in the list.
        QCOMPARE(messages.last().toObject().value("content").toString(), QString("Say hello"));
        QCOMPARE(m_server.lastRequest().json().value("model").toString(),
                 QString("test-chat-model"));
    }

    void chatSharesTheFileGivenAsTheCurrentFile()
    {
        m_server.setRoute("/api/chat", ollamaChatStream({"It returns 0.", ""}));
        // The settings folder stands before the command here, and the message is a single argument
        // with blanks in it.
        Cli cli({"--settings-path",
                 m_home->path(),
                 "chat",
                 "--file",
                 m_fixture,
                 "What does it return?"});
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.out, QByteArray("It returns 0.\n"));
        const QJsonArray messages = m_server.lastRequest().json().value("messages").toArray();
        // The shared file travels in the first message, with its path as well as its whole text.
        const QString system = messages.first().toObject().value("content").toString();
        QVERIFY2(system.contains(fixtureText) && system.contains(m_fixture), qPrintable(system));
    }

    void failedChatsSayWhy_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");

        QTest::newRow("a server that refuses")
            << ScriptedReply::never() << QStringList{"--url", refusingUrl()}
            << "Connection refused";
        QTest::newRow("HTTP 401 with a JSON error")
            << ScriptedReply::json(401, R"({"error":"invalid api key"})") << QStringList()
            << "invalid api key";
        // Both pieces are empty, so the stream ends properly without any text; the tool has to
        // report that as a failure.
        QTest::newRow("an empty reply")
            << ollamaChatStream({"", ""}) << QStringList() << "reply from";
    }

    void failedChatsSayWhy()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QStringList, options);
        QFETCH(QString, message);

        m_server.setRoute("/api/chat", reply);
        Cli cli(QStringList{"chat", "Hello?", "--settings-path", m_home->path()} + options);
        QVERIFY(cli.waitForFinished());

        // Each row here fails after the command line was accepted, so one exit code serves them
        // all and the table has no column for it.
        QCOMPARE(cli.exitCode(), 1);
        const QStringList said = toolLines(cli.err);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(message), qPrintable(said.first()));
    }

    void ctrlCCancelsTheRunningRequest_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("complete, before any answer") << "complete";
        QTest::newRow("chat, in the middle of the reply") << "chat";
        QTest::newRow("doctor, while the server is silent") << "doctor";
    }

    void ctrlCCancelsTheRunningRequest()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, command);
        // The routes cover the three commands: two stay silent, and the chat can be stopped
        // between its first and second piece.
        m_server.setRoute("/api/generate", ScriptedReply::never());
        m_server.setRoute("/api/chat", ollamaChatStream({"Hello", " again"}).step());
        m_server.setRoute("/api/tags", ScriptedReply::never());
        // Created before the tool starts, so a connection that closes early is recorded too.
        QSignalSpy closed(&m_server, &TestModelServer::connectionClosed);
        // No row names the settings folder, because it comes through the environment. The doctor
        // is limited to one side, in keeping with the single connection and request expected
        // below.
        const QMap<QString, QStringList> arguments{
            {"complete",
             { "complete",
               QString(place).arg(m_fixture) }},
            {"chat",
             { "chat",
               "Hello?" }},
            {"doctor",
             { "doctor",
               "--completion" }},
        };
        Cli cli(arguments.value(command), environmentWithSettings());

        // The signal may go out only when the request has arrived; sent earlier, it could meet a
        // tool that has nothing to cancel yet.
        QVERIFY(m_server.waitForRequests(1));
        if (command == "chat") {
            QVERIFY(m_server.sendPieces(1));
            // Waiting for the printed text puts the interrupt in the middle of the reply, with "
            // again" still held back by the server.
            QVERIFY(cli.waitForOutput("Hello"));
        }
        QCOMPARE(m_server.openConnectionCount(), 1);
        // kill() returns 0 when the signal was delivered. A failure here means the tool had
        // already ended, and the checks below would say nothing about cancelling.
        QCOMPARE(::kill(pid_t(cli.processId()), SIGINT), 0);
        QVERIFY(cli.waitForFinished());

        // A process that SIGINT ends by default is reported as CrashExit, so NormalExit shows that
        // the tool handled the signal and left by itself.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        // The shell's convention for an interrupted command: 128 plus the signal's number, and
        // SIGINT is 2.
        QCOMPARE(cli.exitCode(), 130);
        // The server learns of the closed connection through this process's event loop, perhaps
        // after the tool has ended, so the count is polled and not read once.
        QTRY_COMPARE(m_server.openConnectionCount(), 0);
        QVERIFY(!closed.isEmpty());
        // Still one request: the tool neither repeated the cancelled one nor went on to another.
        QCOMPARE(m_server.requestCount(), 1);
        // What arrived stays printed, its line ended.
        if (command == "chat")
            QCOMPARE(cli.out, QByteArray("Hello\n"));
        else if (command == "complete")
            QCOMPARE(cli.out, QByteArray());
#else
        QSKIP("sends SIGINT");
#endif
    }

    void modelsListsWhatTheServerHas_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("json");
        QTest::newRow("code completion's server") << QStringList() << false;
        QTest::newRow("as JSON") << QStringList{"--json"} << true;
        QTest::newRow("the chat's server") << QStringList{"--chat"} << false;
    }

    void modelsListsWhatTheServerHas()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, json);
        // One name has a tag after a colon and one has none; both should be printed as the server
        // gives them.
        m_server.setRoute(
            "/api/tags",
            ScriptedReply::json(200, R"({"models":[{"name":"alpha:7b"},{"name":"beta"}]})"));
        // The other side's server refuses: only the one asked for is used.
        if (options.contains("--chat"))
            writeSettings({{"Tesselo.ccUrl", refusingUrl()}});
        else
            writeSettings({{"Tesselo.caUrl", refusingUrl()}});

        // The row's options stand before the command here; failedListingsSayWhy() puts them after
        // it.
        Cli cli(options + QStringList{"models", "--settings-path", m_home->path()});
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(m_server.lastRequest().pathOnly(), QByteArray("/api/tags"));
        // Plain output is one name a line in the server's order, with nothing around it that a
        // script would have to strip.
        if (!json) {
            QCOMPARE(cli.out, QByteArray("alpha:7b\nbeta\n"));
            return;
        }
        const QJsonObject document = QJsonDocument::fromJson(cli.out).object();
        QCOMPARE(document.value("models").toArray(), QJsonArray({"alpha:7b", "beta"}));
    }

    void failedListingsSayWhy_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        // Lower case, unlike the message of complete and chat for the same failure; contains() is
        // case-sensitive, so the two spellings cannot be swapped.
        QTest::newRow("a server that refuses")
            << ScriptedReply::never() << QStringList{"--url", refusingUrl()}
            << "connection refused";
        QTest::newRow("HTTP 401 with a JSON error")
            << ScriptedReply::json(401, R"({"error":"invalid api key"})") << QStringList()
            << "HTTP 401";
        QTest::newRow("a server that never answers, past --timeout")
            << ScriptedReply::never() << QStringList{"--timeout", "1"} << "no complete reply";
        QTest::newRow("an empty list")
            << ScriptedReply::json(200, R"({"models":[]})") << QStringList() << "lists no models";
        // This fails because of the provider chosen, so the message has to speak of the provider
        // and not of a server that did not answer.
        QTest::newRow("a provider that lists none")
            << ScriptedReply::never() << QStringList{"--provider", "OpenAI Compatible"}
            << "does not list its models";
    }

    void failedListingsSayWhy()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        m_server.setRoute("/api/tags", reply);

        Cli cli(QStringList{"models", "--settings-path", m_home->path()} + options);
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), 1);
        const QStringList said = toolLines(cli.err);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(message), qPrintable(said.first()));
        QCOMPARE(cli.out, QByteArray());
    }

    void doctorSaysWhatIsWrong_data()
    {
        QTest::addColumn<bool>("refusing");
        QTest::addColumn<QStringList>("options");
        // Names of the checks expected to fail, in the order the JSON output lists them. The plain
        // output prints titles instead, so there only their number is compared.
        QTest::addColumn<QStringList>("failing");

        QTest::newRow("a running server, lines for people")
            << false << QStringList() << QStringList();
        QTest::newRow("a running server, JSON") << false << QStringList{"--json"} << QStringList();
        QTest::newRow("a running server, code completion only, JSON")
            << false << QStringList{"--json", "--completion"} << QStringList();
        QTest::newRow("a refusing server, lines for people")
            << true << QStringList() << QStringList{"completion.server", "chat.server"};
        QTest::newRow("a refusing server, JSON")
            << true << QStringList{"--json"} << QStringList{"completion.server", "chat.server"};
    }

    void doctorSaysWhatIsWrong()
    {
        QFETCH(bool, refusing);
        QFETCH(QStringList, options);
        QFETCH(QStringList, failing);

        // The list holds both models that init() writes into the settings, so on a running server
        // the doctor finds what either side asks for.
        m_server.setRoute(
            "/api/tags",
            ScriptedReply::json(
                200, R"({"models":[{"name":"test-model"},{"name":"test-chat-model"}]})"));
        m_server.setRoute("/api/generate", ollamaStream({"a + b"}));
        m_server.setRoute("/api/chat", ollamaChatStream({"Hello there."}));
        if (refusing) {
            // One address for both sides, so completion and chat fail in the same way.
            const QString url = refusingUrl();
            writeSettings({{"Tesselo.ccUrl", url}, {"Tesselo.caUrl", url}});
        }

        Cli cli(QStringList{"doctor", "--settings-path", m_home->path()} + options);
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), failing.isEmpty() ? 0 : 1);
        if (!options.contains("--json")) {
            // One line a check, a verdict first; then an empty line and the sum.
            const QStringList lines = QString::fromUtf8(cli.out).split('\n');
            // split() also leaves an empty string after the last newline, so an output without the
            // separating line would find that one; the check of the last line then reads an empty
            // string.
            const qsizetype blank = lines.indexOf(QString());
            // At least three checks have to come before the empty line; -1, for no empty line at
            // all, fails here as well.
            QVERIFY2(blank > 2, cli.out.constData());
            for (const QString &line : lines.mid(0, blank)) {
                // Each verdict is four letters and two blanks, so the titles behind it start in
                // the same column.
                QVERIFY2(line.startsWith("PASS  ") || line.startsWith("FAIL  ")
                             || line.startsWith("SKIP  "),
                         qPrintable(line));
            }
            const QStringList failed = lines.mid(0, blank).filter(QRegularExpression("^FAIL  "));
            QCOMPARE(failed.size(), failing.size());
            for (const QString &line : failed)
                QVERIFY2(line.contains("server answering") && line.contains("connection refused"),
                         qPrintable(line));
            // Compares two truth values, so a wrong "All checks passed" after a failure is caught
            // as well as a missing one.
            QCOMPARE(lines.value(blank + 1).startsWith("All checks passed"), failing.isEmpty());
            return;
        }

        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(cli.out, &error);
        QVERIFY2(document.isObject(), qPrintable(error.errorString()));
        // Compared as a JSON value, so a missing "ok" or a string does not pass for false.
        QCOMPARE(document.object().value("ok"), QJsonValue(failing.isEmpty()));
        const QJsonArray checks = document.object().value("checks").toArray();
        QVERIFY(checks.size() > 2);
        QStringList names;
        QStringList failed;
        for (const QJsonValue &value : checks) {
            const QJsonObject check = value.toObject();
            const QString status = check.value("status").toString();
            QVERIFY2(QStringList({"pass", "fail", "skip"}).contains(status), qPrintable(status));
            // Asked of each check, also the ones that passed or were skipped.
            QVERIFY(check.value("detail").isString() && check.value("title").isString());
            names << check.value("name").toString();
            if (status == "fail")
                failed << names.last();
        }
        // Compares order as well as names. With a refusing server just the two server checks may
        // fail, so the probe that follows has to be reported with another status.
        QCOMPARE(failed, failing);
        QVERIFY(names.contains("settings-file") && names.contains("completion.probe"));
        // --completion has to leave the chat's probe out altogether, not list it as skipped.
        QCOMPARE(names.contains("chat.probe"), !options.contains("--completion"));
    }

    // Without a credential store, only a provider in use that needs a key makes that worth a
    // word on standard error; a local server needs none.
    void theCredentialStoreIsMentionedOnlyWhenAKeyIsNeeded_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("mentioned");
        QTest::newRow("Ollama for both") << QStringList{"models"} << false;
        QTest::newRow("chat with Ollama") << QStringList{"chat", "hello"} << false;
        // The refusing address keeps the run on this machine and lets it end at once; the row is
        // about the message, not about the reply.
        QTest::newRow("chat with Claude")
            << QStringList{"chat", "hello", "--provider", "Claude", "--url", refusingUrl()} << true;
        QTest::newRow("doctor with OpenRouter for chat")
            << QStringList{"doctor", "--chat", "--provider", "OpenRouter", "--url", refusingUrl()}
            << true;
    }

    void theCredentialStoreIsMentionedOnlyWhenAKeyIsNeeded()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, mentioned);
        // Routes for the Ollama rows, so these get proper answers and no failure of the server
        // adds to their standard error.
        m_server.setRoute("/api/tags", ScriptedReply::json(200, R"({"models":[{"name":"a"}]})"));
        m_server.setRoute("/api/chat", ollamaChatStream({"Hi."}));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A session bus that is not there: the store cannot be reached.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        Cli cli(arguments + QStringList{"--settings-path", m_home->path()}, environment);
        QVERIFY(cli.waitForFinished());
        // Counted in the whole of standard error, not just in lines with the tool's prefix.
        // Comparing with 1 also catches a message given twice.
        QCOMPARE(cli.err.count("Credential store"), mentioned ? 1 : 0);
    }

    void theCommandLineIsChecked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // The start of standard output for rows that end with 0, and the start of the tool's one
        // message for the others.
        QTest::addColumn<QString>("said");

        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << "Usage: tesselo-cli [options] COMMAND";
        QTest::newRow("help COMMAND") << QStringList{"help", "complete"} << 0
                                      << "Usage: tesselo-cli complete FILE:LINE:COLUMN";
        QTest::newRow("COMMAND --help")
            << QStringList{"chat", "--help"} << 0 << "Usage: tesselo-cli chat MESSAGE";
        QTest::newRow("no command") << QStringList() << 2 << "tesselo-cli: no command given";
        QTest::newRow("a command that does not exist")
            << QStringList{"frobnicate"} << 2 << "tesselo-cli: unknown command \"frobnicate\"";
        QTest::newRow("an option that does not exist")
            << QStringList{"models", "--frobnicate"} << 2 << "tesselo-cli: Unknown option";
        // The option exists, since complete accepts it, so the message names the command it does
        // not belong to instead of calling it unknown.
        QTest::newRow("an option of another command")
            << QStringList{"models", "--show-request"} << 2
            << "tesselo-cli: --show-request is not an option of models";
        QTest::newRow("an option without its value")
            << QStringList{"models", "--url"} << 2 << "tesselo-cli: Missing value after";
        QTest::newRow("a timeout that is no number")
            << QStringList{"models", "--timeout", "soon"} << 2
            << "tesselo-cli: --timeout needs a whole number";
        // In milliseconds these would wrap around an int: a bound of 0.7 s, or a negative one
        // that never fires.
        for (const char *seconds : {"0", "-1", "86401", "2147484", "4294968", "99999999999"}) {
            // 4294968 s is 4,294,968,000 ms, which in 32 bits leaves 704 ms; 2147484 s is just
            // over the largest int and turns negative. 86401 is one past the limit, and the last
            // value does not fit an int even as seconds.
            QTest::newRow(qPrintable(QString("a timeout of %1 s").arg(seconds)))
                << QStringList{"chat", "hello", "--timeout", seconds} << 2
                << "tesselo-cli: --timeout needs a whole number of seconds from 1 to 86400 (24 h)";
        }
        QTest::newRow("chat without a message")
            << QStringList{"chat"} << 2 << "tesselo-cli: chat needs a MESSAGE";
    }

    void theCommandLineIsChecked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);

        // The folder comes first, so the row without a command still has an option on its command
        // line and tests exactly the missing command.
        Cli cli(QStringList{"--settings-path", m_home->path()} + arguments);
        QVERIFY(cli.waitForFinished());

        QCOMPARE(cli.exitCode(), exitCode);
        // Help that was asked for goes to standard output; a mistake gives one line on standard
        // error and leaves standard output empty.
        if (exitCode == 0) {
            QVERIFY2(cli.out.startsWith(said.toUtf8()), cli.out.constData());
        } else {
            QCOMPARE(toolLines(cli.err).size(), 1);
            QVERIFY2(toolLines(cli.err).first().startsWith(said), cli.err.constData());
            QCOMPARE(cli.out, QByteArray());
        }
        // Holds for the chat rows too: a bad --timeout stops the tool before its message goes out.
        QCOMPARE(m_server.requestCount(), 0);
    }

private:
    // The tool is given the folder, through the option or the variable, and this is the file in it
    // that holds the values.
    QString settingsFile() const
    {
        return m_home->filePath("tesselo-host.ini");
    }

    // Adds to the file or replaces single values; keys not named stay as init() wrote them, so a
    // test passes just what differs.
    void writeSettings(const QVariantMap &values)
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        // Writes the file before the function returns, so a tool started next reads the new
        // values.
        settings.sync();
    }

    // For runs that name no folder on the command line: the system's environment with the test's
    // folder added.
    QProcessEnvironment environmentWithSettings() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TESSELO_HOST_SETTINGS_PATH", m_home->path());
        return environment;
    }

    // One server for the whole run, so its address stays the same and init() has to reset what it
    // recorded.
    TestModelServer m_server;
    // Replaced by init() for each row; the last folder is deleted together with this object.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_fixture;
};

// Creates a QCoreApplication, whose event loop the spies and the server need, without asking for a
// display.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
