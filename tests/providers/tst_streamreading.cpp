/*
 * Runs the providers' reply reading end to end: a local test server plays scripted HTTP replies,
 * real request handlers send the requests and read the replies, and the tests compare the reported
 * text, end, error and log lines with what the script implies. A test normally builds a provider,
 * a server and a RequestRunner, in that order, since the runner keeps plain references to the
 * other two. The runner queues a reply, sends the request and files what the handler reports under
 * the request's id; the test then waits on the event loop and checks that record. Scripts vary how
 * the bytes are cut, framed, delayed or withheld, because a reader of streams must not depend on
 * any of these. The last test leaves the handler out and calls the provider directly.
 */
#include "providertesthelpers.h"

#include "llmcore/llmconfig.h"
#include "llmcore/replylimits.h"
#include "llmcore/requesthandler.h"
#include "support/testmodelserver.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Tesselo;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// Returns the bytes exactly as stored, since the file is opened without text translation; the cut
// positions and line feeds used by the tests depend on that. A file that can't be opened aborts
// the whole run, so it can't pass for an empty reply.
QByteArray readData(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

// What the request handler reported for one request.
struct Outcome
{
    // Each report replaces this, so it holds the last text given. The tests expect the full reply
    // here, which means the handler must report the text so far and not just the newest part.
    QString text;
    bool complete = false;
    // Counts the reports that carried the end. `complete` alone would hide an end that is reported
    // twice.
    int completeCount = 0;
    bool finished = false;
    bool success = false;
    QString error;
    // One wrapper per request, so its `readSizes` belong to a single reply although many requests
    // share the provider underneath. It is owned here because the request's configuration holds
    // just a raw pointer to it.
    std::unique_ptr<ProviderTests::RecordingProvider> provider;
};

// Sends one chat request per scripted reply through real request handlers (several, so that
// many requests run at once) and collects what each reports. The handler hands every read to
// the provider and reads what remains once the reply finished, as in the plug-in.
class RequestRunner
{
public:
    RequestRunner(TestModelServer &server, LLMCore::Provider *provider)
        : m_server(server)
        , m_provider(provider)
    {
        // Both lambdas capture `this`, so a runner must stay where it was built. The handler is
        // also the context object of its connections, which therefore end with it.
        for (int i = 0; i < 8; ++i) {
            auto handler = std::make_unique<LLMCore::RequestHandler>();
            QObject::connect(handler.get(),
                             &LLMCore::RequestHandler::completionReceived,
                             handler.get(),
                             [this](const QString &text, const QJsonObject &request, bool done) {
                                 // The id comes back inside the request object that send() passed
                                 // to the handler. at() throws for an id that has no record, so
                                 // the record must exist before the request is sent.
                                 Outcome &outcome = *outcomes.at(request.value("id").toString());
                                 outcome.text = text;
                                 // Once set, the end stays set: a later report without it does not
                                 // clear the flag.
                                 outcome.complete = outcome.complete || done;
                                 outcome.completeCount += done ? 1 : 0;
                             });
            QObject::connect(handler.get(),
                             &LLMCore::RequestHandler::requestFinished,
                             handler.get(),
                             [this](const QString &id, bool success, const QString &error) {
                                 Outcome &outcome = *outcomes.at(id);
                                 outcome.finished = true;
                                 outcome.success = success;
                                 outcome.error = error;
                                 // Counted per signal and not per id, so a request that finished
                                 // twice can push this past `sentCount` and make waitForAll()
                                 // return false.
                                 ++finishedCount;
                             });
            m_handlers.push_back(std::move(handler));
        }
    }

    // The bound goes to each handler because send() chooses them in rotation; setting it on one
    // would leave the other requests with the default. Call it before send(), as runOnce() does.
    void setInactivityTimeout(int milliseconds)
    {
        for (const auto &handler : m_handlers)
            handler->setInactivityTimeout(milliseconds);
    }

    // `stream` is what the request asks for, and so how its reply is read.
    void
    send(const QString &id, const QString &path, const ScriptedReply &reply, bool stream = true)
    {
        // The query makes the path unique, so that a reply reaches its own request even when
        // hundreds run at once. Path "/api/generate" with id "17" becomes
        // "/api/generate?request=17", both in the server's queue and in the URL below.
        const QByteArray scriptedPath = (path + QStringLiteral("?request=") + id).toUtf8();
        // Queued before the request goes out, so the script is in place by the time the server
        // sees the path.
        m_server.enqueue(reply, scriptedPath);

        auto outcome = std::make_unique<Outcome>();
        outcome->provider = std::make_unique<ProviderTests::RecordingProvider>(m_provider);

        LLMCore::LLMConfig config;
        config.url = QUrl(m_server.baseUrl() + QString::fromUtf8(scriptedPath));
        config.provider = outcome->provider.get();
        config.providerRequest = QJsonObject{{"model", "m"}, {"stream", stream}};
        config.requestType = LLMCore::RequestType::Chat;
        // The record goes into the map before the request is sent, because the callbacks look it
        // up there. Moving the unique_ptr does not move the Outcome, so the provider pointer
        // already stored in `config` stays valid.
        outcomes.emplace(id, std::move(outcome));

        // Takes the handlers in turn: with eight of them, the ninth request goes to the first
        // handler again, which may still be busy with its earlier one. That is how a handler comes
        // to serve several requests at once.
        m_handlers.at(m_next++ % m_handlers.size())->sendLLMRequest(config, {{"id", id}});
        ++sentCount;
    }

    // Keeps the event loop running in short steps, which the network code needs to make progress.
    // The deadline turns a request that never finishes into a failed check instead of a test that
    // hangs.
    bool waitForAll(int timeoutMs = 120000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (finishedCount < sentCount && !deadline.hasExpired())
            QTest::qWait(5);
        // Compares for equality, so too many finish reports fail as well as too few.
        return finishedCount == sentCount;
    }

    // Declared before `m_handlers` and so destroyed after it: should a handler still report
    // something while it is being destroyed, the record it writes to exists. Keep this order.
    std::map<QString, std::unique_ptr<Outcome>> outcomes;
    int sentCount = 0;
    int finishedCount = 0;

private:
    TestModelServer &m_server;
    LLMCore::Provider *m_provider;
    std::vector<std::unique_ptr<LLMCore::RequestHandler>> m_handlers;
    size_t m_next = 0;
};

// Sends one request through a runner of its own and returns what it reported, once finished
// (or, if it never finishes, with `finished` false).
Outcome runOnce(const QString &providerName,
                const QString &path,
                const ScriptedReply &reply,
                bool stream = true,
                int inactivityTimeoutMs = LLMCore::ReplyLimits::inactivityTimeoutMs,
                TestModelServer *openServer = nullptr)
{
    // The provider and the servers are declared before the runner so that they outlive it and its
    // handlers.
    const auto provider = ProviderTests::makeProvider(providerName);
    TestModelServer ownServer;
    // A caller passes its own server when it wants to look at the connections after this function
    // has returned; `ownServer` ends with the call.
    TestModelServer &server = openServer ? *openServer : ownServer;
    RequestRunner runner(server, provider.get());
    runner.setInactivityTimeout(inactivityTimeoutMs);
    runner.send(QStringLiteral("once"), path, reply, stream);
    // The result is not needed here, as a request that ran into the deadline shows up as
    // `finished` being false.
    runner.waitForAll();
    // Moved out while the runner still exists, since the map and its records are destroyed with
    // it.
    Outcome outcome = std::move(*runner.outcomes.at(QStringLiteral("once")));
    outcome.provider.reset(); // it wraps the provider made here
    return outcome;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` first fills the table for
// the slot of the same name, which then runs once per row. The two slots without such a partner
// run once.
class tst_StreamReading : public QObject
{
    Q_OBJECT

private slots:
    void everySplitGivesTheSameTextAndEnd_data();
    void everySplitGivesTheSameTextAndEnd();
    void nonStreamedBodyIsReadAsOneDocument_data();
    void nonStreamedBodyIsReadAsOneDocument();
    void aLastLineWithoutLineFeedIsRead_data();
    void aLastLineWithoutLineFeedIsRead();
    void linesAreReadByTheRulesOfEachProvider_data();
    void linesAreReadByTheRulesOfEachProvider();
    void longLinesArriveWhole();
    void errorBodiesOfRefusedRequestsAreLogged_data();
    void errorBodiesOfRefusedRequestsAreLogged();
    void aBrokenLineHoldsBackNoLaterLine_data();
    void aBrokenLineHoldsBackNoLaterLine();
    void silentServersFailAfterTheInactivityBound_data();
    void silentServersFailAfterTheInactivityBound();
    void oversizedRepliesFailAtTheirBound_data();
    void oversizedRepliesFailAtTheirBound();
    void streamsEndingBeforeTheModelFinishedFail_data();
    void streamsEndingBeforeTheModelFinishedFail();
    void repliesSentElsewhereAreStillRead();
};

namespace {

// What a failed request must have left: its reason as the request's error and in the log.
bool failedWith(const Outcome &outcome, const TestSupport::LogCapture &log, const QString &failure)
{
    // The log must have been captured from before the request was sent. A count of exactly one
    // catches a failure that is logged twice, and the last condition catches a request that is
    // logged as both failed and successful.
    return outcome.finished && !outcome.success && !outcome.complete && outcome.error == failure
           && log.count(QStringLiteral("Error in Tesselo request: ") + failure) == 1
           && !log.contains(QStringLiteral("Request finished successfully"));
}

// Builds one line in the form of the chat endpoint, with the text under "message". The text goes
// in unescaped, so it must hold no quotes, backslashes or control characters. ollamaLine("a")
// gives {"message":{"content":"a"},"done":false} and a line feed.
QByteArray ollamaLine(const QByteArray &text, bool done = false)
{
    return "{\"message\":{\"content\":\"" + text + "\"},\"done\":" + (done ? "true" : "false")
           + "}\n";
}

} // namespace

void tst_StreamReading::everySplitGivesTheSameTextAndEnd_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QString>("text");
    // Each stream in this table carries an error and still ends normally: the test expects the
    // request to succeed and this line to be logged.
    QTest::addColumn<QString>("errorLine");

    // The expected texts hold characters of several bytes, which gives cuts inside a character: in
    // UTF-8 "é" takes two bytes and "€" three, so a "€" alone accounts for two such cuts.
    const QString code = QString::fromUtf8("for (int i = 0; i < n; ++i) {\n    sum += \"éè€\";");
    const QString chat = QString::fromUtf8("Use `QStringView` — it's cheap.\n");
    const QString hello = QString::fromUtf8("Hello, wörld!\n€");

    QTest::newRow("Ollama generate")
        << "Ollama"
        << "/api/generate"
        << "ollama_generate.ndjson" << false << code
        << "Error in Ollama response: a transient error from the runner";
    QTest::newRow("Ollama chat") << "Ollama"
                                 << "/api/chat"
                                 << "ollama_chat.ndjson" << false << chat
                                 << "Error in Ollama response: a transient error from the runner";
    QTest::newRow("LM Studio") << "LM Studio"
                               << "/v1/chat/completions"
                               << "openai.sse" << false << hello
                               << "Error in LMStudioProvider response: upstream hiccup";
    // Uses the same file as the LM Studio row, with its line feeds turned into CRLF by the test,
    // so that some cuts fall between the two bytes of a line ending.
    QTest::newRow("OpenAI Compatible, CRLF lines")
        << "OpenAI Compatible"
        << "/v1/chat/completions"
        << "openai.sse" << true << hello << "Error in OpenAI response: upstream hiccup";
    QTest::newRow("OpenRouter with processing comments")
        << "OpenRouter"
        << "/v1/chat/completions"
        << "openrouter.sse" << false << hello << "Error in OpenRouter response: upstream hiccup";
    QTest::newRow("Claude events and pings")
        << "Claude"
        << "/v1/messages"
        << "claude.sse" << false << hello << "Error in Claude response: Overloaded";
}

// Lines arrive split anywhere: within a line, within a UTF-8 sequence, between "\r" and "\n",
// several lines together. Each split is served as two reads, and every split must give the
// whole text, the end exactly once and the stream's error logged exactly once.
void tst_StreamReading::everySplitGivesTheSameTextAndEnd()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(bool, crlf);
    QFETCH(QString, text);
    QFETCH(QString, errorLine);

    QByteArray stream = readData(file);
    // Expects the file to use bare line feeds; a CRLF already in it would become "\r\r\n".
    if (crlf)
        stream.replace("\n", "\r\n");
    const auto provider = ProviderTests::makeProvider(providerName);
    QVERIFY(provider);

    // Lives through the whole test, not just one round, because the final count covers the
    // requests of all rounds together.
    TestSupport::LogCapture log;
    TestModelServer server;
    QVERIFY(server.isListening());

    // A split whose two pieces the network stack happened to merge is served again with a
    // longer pause, so that every position is really tried as two reads.
    QList<int> positions;
    // Runs from 1 to size - 1, so neither piece is empty: a stream of 5 bytes is cut at 1, 2, 3
    // and 4.
    for (int position = 1; position < stream.size(); ++position)
        positions.append(position);
    // Counts repeated requests too. Each served stream logs its error once, so a split that is
    // tried twice adds two log lines.
    int requests = 0;
    // The first round tries each position with a short pause, which keeps the usual run fast.
    // Later rounds repeat just the positions that were merged, with more time between the pieces.
    for (int delayMs : {20, 150, 600}) {
        if (positions.isEmpty())
            break;
        // A new runner for each round, because positions serve as ids: in an old runner a repeated
        // position would meet its earlier record, and emplace() does not replace an existing
        // entry.
        RequestRunner runner(server, provider.get());
        for (int position : std::as_const(positions)) {
            // The first piece, bytes 0 to position - 1, goes out at once and the rest follows
            // after the pause.
            runner.send(QString::number(position),
                        path,
                        ScriptedReply::stream(TestModelServer::splitAt(stream, {position}),
                                              ScriptedReply::Framing::Chunked,
                                              "text/event-stream")
                            .withDelays({0, delayMs}));
        }
        requests += runner.sentCount;
        QVERIFY2(runner.waitForAll(), "not every request finished");

        QList<int> merged;
        for (int position : std::as_const(positions)) {
            // Merged replies are checked as strictly as the others; being merged only means that
            // the position is tried again, not that a wrong result is excused.
            const Outcome &outcome = *runner.outcomes.at(QString::number(position));
            const QByteArray where = "split at " + QByteArray::number(position);
            QVERIFY2(outcome.success, where);
            QVERIFY2(outcome.complete, where);
            QVERIFY2(outcome.completeCount == 1, where);
            QCOMPARE(outcome.text, text);
            // For a cut at 40 in a stream of 100 bytes, a first read of 40 or less shows that the
            // pieces came apart, while a first read of 100 shows that they were merged. No read at
            // all counts as merged too.
            const QList<qint64> &reads = outcome.provider->readSizes;
            // Once the end has been read the handler reads no more, so a split after the end
            // shows only its first read; that read must not hold any byte of the second piece.
            if (reads.isEmpty() || reads.first() > position)
                merged.append(position);
        }
        // The next round gets what is left; an empty list ends the loop.
        positions = merged;
    }
    QVERIFY2(
        positions.isEmpty(),
        qPrintable(QStringLiteral("%1 splits never arrived as two reads").arg(positions.size())));
    // Equality catches both an error lost to an unlucky cut and one logged again when a line is
    // read twice.
    QCOMPARE(log.count(errorLine), requests);
}

void tst_StreamReading::nonStreamedBodyIsReadAsOneDocument_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pieces");

    // Each body is served whole and cut in two. The uncut row shows that the document itself is
    // understood, so a failure in just the cut row points to reading before the end. The suffix
    // keeps the row names distinct.
    for (int pieces : {1, 2}) {
        const QByteArray suffix = pieces == 1 ? " in one piece" : " in two pieces";
        QTest::newRow(QByteArray("Ollama generate" + suffix).constData())
            << "Ollama"
            << "/api/generate"
            << "ollama_generate.json" << pieces;
        QTest::newRow(QByteArray("Ollama chat" + suffix).constData())
            << "Ollama"
            << "/api/chat"
            << "ollama_chat.json" << pieces;
        QTest::newRow(QByteArray("LM Studio, indented" + suffix).constData())
            << "LM Studio"
            << "/v1/chat/completions"
            << "openai_message.json" << pieces;
        QTest::newRow(QByteArray("OpenAI Compatible, indented" + suffix).constData())
            << "OpenAI Compatible"
            << "/v1/chat/completions"
            << "openai_message.json" << pieces;
        QTest::newRow(QByteArray("OpenRouter, indented" + suffix).constData())
            << "OpenRouter"
            << "/v1/chat/completions"
            << "openai_message.json" << pieces;
        QTest::newRow(QByteArray("Claude, indented" + suffix).constData())
            << "Claude"
            << "/v1/messages"
            << "claude_message.json" << pieces;
    }
}

// With streaming off the server sends one JSON document; an indented one spans many lines,
// none of which is JSON on its own. It is read whole, once it is complete.
void tst_StreamReading::nonStreamedBodyIsReadAsOneDocument()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(int, pieces);

    const QByteArray body = readData(file);
    const auto provider = ProviderTests::makeProvider(providerName);
    TestModelServer server;

    QList<QByteArray> parts{body};
    // Cuts in the middle, rounding down: 301 bytes give pieces of 150 and 151. Neither half is
    // valid JSON, so a reader that parses too early finds no text.
    if (pieces == 2)
        parts = TestModelServer::splitAt(body, {int(body.size() / 2)});

    for (int delayMs : {50, 400}) {
        // Each round needs its own runner, since both use the id "doc".
        RequestRunner runner(server, provider.get());
        // The final `false` asks for a reply without streaming, which makes the handler read the
        // body as one document. The Content-Length tells it where that document ends.
        runner.send(
            QStringLiteral("doc"),
            path,
            ScriptedReply::stream(parts, ScriptedReply::Framing::ContentLength, "application/json")
                .withDelays({0, delayMs}),
            false);
        QVERIFY(runner.waitForAll());

        const Outcome &outcome = *runner.outcomes.at(QStringLiteral("doc"));
        QVERIFY(outcome.success);
        QVERIFY(outcome.complete);
        QCOMPARE(outcome.completeCount, 1);
        // The same text is expected from each file, whatever JSON shape the provider uses around
        // it.
        QCOMPARE(outcome.text, QString::fromUtf8("int main() {\n    return 0; // é\n}"));
        // A row in one piece is done after the first round. A row in two pieces needs proof of the
        // cut: for a body of 300 bytes, reads of 150 and 150 pass, while a single read of 300
        // leads to the round with the longer pause.
        const QList<qint64> &reads = outcome.provider->readSizes;
        if (pieces == 1 || (reads.size() >= 2 && reads.first() < body.size()))
            return;
    }
    // Reached just when both rounds were merged. The results were right by then, but the cut was
    // never really tried, so the row must not pass.
    QFAIL("the two pieces never arrived as two reads");
}

void tst_StreamReading::aLastLineWithoutLineFeedIsRead_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    // The body has no line feed after its second object. That object holds both the last text and
    // the end, so dropping the unfinished line would lose the "b" as well as the completion.
    QTest::newRow("Ollama")
        << "Ollama"
        << "/api/generate"
        << QByteArray("{\"response\":\"a\",\"done\":false}\n{\"response\":\"b\",\"done\":true}");
    QTest::newRow("OpenAI Compatible")
        << "OpenAI Compatible"
        << "/v1/chat/completions"
        << QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"
                      "data: {\"choices\":[{\"delta\":{\"content\":\"b\"},"
                      "\"finish_reason\":\"stop\"}]}");
    // Here the text is already complete in earlier lines and the last one brings only the stop
    // reason. Dropping it would leave "ab" intact but turn the reply into an unfinished one.
    QTest::newRow("Claude") << "Claude"
                            << "/v1/messages"
                            << QByteArray("data: {\"type\":\"content_block_delta\",\"delta\":"
                                          "{\"type\":\"text_delta\",\"text\":\"a\"}}\n"
                                          "data: {\"type\":\"content_block_delta\",\"delta\":"
                                          "{\"type\":\"text_delta\",\"text\":\"b\"}}\n"
                                          "data: {\"type\":\"message_delta\",\"delta\":"
                                          "{\"stop_reason\":\"end_turn\"}}");
}

void tst_StreamReading::aLastLineWithoutLineFeedIsRead()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    const auto provider = ProviderTests::makeProvider(providerName);
    TestModelServer server;
    RequestRunner runner(server, provider.get());
    // With this framing nothing but the closed connection marks the end of the body. The reader
    // can't know that the last line is whole until the reply has finished, so it has to read what
    // remains at that point.
    runner.send(QStringLiteral("last"),
                path,
                ScriptedReply::stream({body}, ScriptedReply::Framing::ConnectionClose));
    QVERIFY(runner.waitForAll());

    const Outcome &outcome = *runner.outcomes.at(QStringLiteral("last"));
    QVERIFY(outcome.success);
    QVERIFY(outcome.complete);
    QCOMPARE(outcome.text, QStringLiteral("ab"));
}

void tst_StreamReading::linesAreReadByTheRulesOfEachProvider_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Also the expected success of the request, since a stream without an end counts as failed.
    QTest::addColumn<bool>("complete");
    // Each line listed must be logged exactly once. An empty list means that the provider may log
    // no error at all.
    QTest::addColumn<QStringList>("logged");

    // The second line opens a string and an object and closes neither. It is given up at its line
    // feed and logged once, and the third line is read on its own: "a" + "b".
    QTest::newRow("Ollama: a broken line loses none of the lines after it")
        << "Ollama"
        << "/api/generate"
        << QByteArray("{\"response\":\"a\",\"done\":false}\n{\"response\":\"br\n"
                      "{\"response\":\"b\",\"done\":true}\n")
        << "ab" << true << QStringList{"Error in Ollama response: Invalid JSON response"};
    QTest::newRow("Ollama: a line that is not JSON")
        << "Ollama"
        << "/api/chat"
        << QByteArray("Internal Server Error\n"
                      "{\"message\":{\"content\":\"x\"},\"done\":true}\n")
        << "x" << true << QStringList{"Error in Ollama response: Invalid JSON response"};
    // The end of the path tells which field holds the text: "response" for a completion and
    // "message" for a chat. This row and the next put a prefix in front, so matching the path from
    // its start would pick the wrong field or none.
    QTest::newRow("Ollama: completion reply under a path prefix keeps its text")
        << "Ollama"
        << "/prefix/api/generate" << QByteArray("{\"response\":\"kept\",\"done\":true}\n") << "kept"
        << true << QStringList();
    QTest::newRow("Ollama: chat reply under a path prefix")
        << "Ollama"
        << "/prefix/api/chat" << QByteArray("{\"message\":{\"content\":\"chat\"},\"done\":true}\n")
        << "chat" << true << QStringList();
    // Both lines mention the marker, but just the first one begins with a colon, which makes it a
    // comment in an event stream. Searching the whole line for the words would throw away real
    // text.
    QTest::newRow("OpenRouter: a data line mentioning the marker is still text")
        << "OpenRouter"
        << "/v1/chat/completions"
        << QByteArray(": OPENROUTER PROCESSING\n\ndata: {\"choices\":[{\"delta\":{\"content\":"
                      "\"OPENROUTER PROCESSING done\"},\"finish_reason\":\"stop\"}]}\n\n")
        << "OPENROUTER PROCESSING done" << true << QStringList();
    // Comments, event names and data that is not JSON are passed over without a log line, and
    // "data:" needs no blank after it. The finish reason "length" ends the reply just as "stop"
    // does.
    QTest::newRow("LM Studio: comments, event names and data without a blank")
        << "LM Studio"
        << "/v1/chat/completions"
        << QByteArray(": keep-alive\nevent: chunk\ndata:{\"choices\":[{\"delta\":"
                      "{\"content\":\"a\"}}]}\ndata: not json\n\n"
                      "data: {\"choices\":[{\"delta\":{\"content\":\"b\"},"
                      "\"finish_reason\":\"length\"}]}\n")
        << "ab" << true << QStringList();
    // No chunk has a finish reason here, so the end can come from the [DONE] line alone.
    QTest::newRow("OpenAI Compatible: the end marker ends a reply without a finish reason")
        << "OpenAI Compatible"
        << "/v1/chat/completions"
        << QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"
                      "data: [DONE]\n\n")
        << "a" << true << QStringList();
    QTest::newRow("Claude: the message stop ends the reply")
        << "Claude"
        << "/v1/messages"
        << QByteArray("event: content_block_delta\ndata: {\"type\":\"content_block_delta\","
                      "\"delta\":{\"type\":\"text_delta\",\"text\":\"ok\"}}\n\n"
                      "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n")
        << "ok" << true << QStringList();
    // The first delta is not of the text type and adds nothing. The body has no message_stop, so
    // the message_delta must end the reply although its stop reason is null.
    QTest::newRow("Claude: null stop reason still ends, other text types are skipped")
        << "Claude"
        << "/v1/messages"
        << QByteArray("event: content_block_delta\ndata: {\"type\":\"content_block_delta\","
                      "\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{}\"}}\n\n"
                      "event: content_block_delta\ndata: {\"type\":\"content_block_delta\","
                      "\"delta\":{\"type\":\"text_delta\",\"text\":\"ok\"}}\n\n"
                      "event: message_delta\ndata: {\"type\":\"message_delta\","
                      "\"delta\":{\"stop_reason\":null}}\n\n")
        << "ok" << true << QStringList();

    // Lines in, or close to, the compact form the servers write, which is read from the text:
    // every one that is not exactly that form must read as its parsed object says.
    QTest::newRow("Claude: compact deltas with escapes, non-ASCII text and a later index")
        << "Claude"
        << "/v1/messages"
        << QByteArray(
               R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a\"q\"\n"}})"
               "\n\n"
               R"(data: {"type":"content_block_delta","index":12,"delta":{"type":"text_delta","text":"é✓"}})"
               "\n\n"
               R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"\u0041"}})"
               "\n\n")
        << QString::fromUtf8("a\"q\"\né✓A") << false << QStringList();
    // Traced by line: the repeated inner "type" ends as "other", so "x" is dropped; the later
    // outer "type" makes the second line a ping, so "y" is dropped; an index of -1 does not
    // matter, so "z" counts; the last line is plain. That gives "zok", without an end.
    QTest::newRow("Claude: look-alike lines with a later key or another shape give no text")
        << "Claude"
        << "/v1/messages"
        << QByteArray(
               R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x","type":"other"}})"
               "\n\n"
               R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"y"},"type":"ping"})"
               "\n\n"
               R"(data: {"type":"content_block_delta","index":-1,"delta":{"type":"text_delta","text":"z"}})"
               "\n\n"
               R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"ok"}})"
               "\n\n")
        << "zok" << false << QStringList();
    // Traced by line: the later "response" wins, giving "b"; the nested one is ignored, giving
    // "c"; then q"uote and "é"; the escaped key still spells "response", giving "d"; the later
    // "done" is false, so "e" does not end the reply. The last line adds no text but ends it.
    QTest::newRow("Ollama: chunks close to the plain form read as their objects say")
        << "Ollama"
        << "/api/generate"
        << QByteArray(R"({"response":"a","done":false,"response":"b","done":false})"
                      "\n"
                      R"({"response":"c","x":{"response":"nested"},"done":false})"
                      "\n"
                      R"({"response":"q\"uote","done":false})"
                      "\n"
                      R"({"response":"é","done":false})"
                      "\n"
                      R"({"r\u0065sponse":"d","done":false})"
                      "\n"
                      R"({"response":"e","done":true,"done":false})"
                      "\n"
                      R"({"response":"","done":true})"
                      "\n")
        << QString::fromUtf8("bcq\"uoteéde") << true << QStringList();
    // An object with an error gives none of its text, even when the text stands beside it in the
    // usual form. Reading goes on with the next line, but no line says done, so the request fails
    // with "kept" as its text.
    QTest::newRow("Ollama: an error beside plain text gives no text")
        << "Ollama"
        << "/api/generate"
        << QByteArray(R"({"error":"boom","response":"lost","done":false})"
                      "\n"
                      R"({"response":"kept","done":false})"
                      "\n")
        << "kept" << false << QStringList{"Error in Ollama response: boom"};
    // The counterpart of the prefix rows: on the chat path a "response" field is not text, however
    // plain the line looks.
    QTest::newRow("Ollama: a chat reply ignores a plain response field")
        << "Ollama"
        << "/api/chat"
        << QByteArray(R"({"response":"ignored","done":false})"
                      "\n"
                      R"({"message":{"content":"chat"},"done":true})"
                      "\n")
        << "chat" << true << QStringList();
    // Traced by line: "a"; "é", with an extra key; "b", as the choice with index 1 is ignored;
    // "c", as the nested choices are ignored; "d" and a line feed. In the last line the later
    // "choices" wins, so the text is "f" and the "stop" beside "e" is lost with it. The reply
    // therefore has no end.
    QTest::newRow("LM Studio: chunks close to the plain form read as their objects say")
        << "LM Studio"
        << "/v1/chat/completions"
        << QByteArray(
               R"(data: {"id":"c","choices":[{"index":0,"delta":{"content":"a"},"finish_reason":null}]})"
               "\n\n"
               R"(data: {"choices":[{"index":0,"delta":{"content":"é"},"logprobs":null,"finish_reason":null}]})"
               "\n\n"
               R"(data: {"choices":[{"index":0,"delta":{"content":"b"},"finish_reason":null},{"index":1,"delta":{"content":"second"},"finish_reason":null}]})"
               "\n\n"
               R"(data: {"choices":[{"index":0,"delta":{"content":"c"}}],"x":{"choices":[{"index":0,"delta":{"content":"nested"},"finish_reason":null}]}})"
               "\n\n"
               R"(data: {"choices":[{"index":0,"delta":{"content":"d\n"},"finish_reason":null}]})"
               "\n\n"
               R"(data: {"choices":[{"index":0,"delta":{"content":"e"},"finish_reason":"stop"}],"choices":[{"index":0,"delta":{"content":"f"},"finish_reason":null}]})"
               "\n\n")
        << QString::fromUtf8("aébcd\nf") << false << QStringList();
    // The same rule as in the Ollama row above, with the error given as an object whose "message"
    // is logged.
    QTest::newRow("OpenAI Compatible: an error beside plain text gives no text")
        << "OpenAI Compatible"
        << "/v1/chat/completions"
        << QByteArray(
               R"(data: {"error":{"message":"boom"},"choices":[{"index":0,"delta":{"content":"lost"},"finish_reason":null}]})"
               "\n\n"
               R"(data: {"choices":[{"index":0,"delta":{"content":"kept"},"finish_reason":null}]})"
               "\n\n")
        << "kept" << false << QStringList{"Error in OpenAI response: boom"};
}

void tst_StreamReading::linesAreReadByTheRulesOfEachProvider()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(bool, complete);
    QFETCH(QStringList, logged);

    TestSupport::LogCapture log;
    const auto provider = ProviderTests::makeProvider(providerName);
    TestModelServer server;
    RequestRunner runner(server, provider.get());
    // Pieces of seven bytes cut the lines without regard to their content, so the rules have to
    // hold for lines put together from many parts.
    runner.send(QStringLiteral("rules"),
                path,
                ScriptedReply::stream(TestModelServer::splitEvery(body, 7),
                                      ScriptedReply::Framing::Chunked,
                                      "text/event-stream"));
    QVERIFY(runner.waitForAll());

    const Outcome &outcome = *runner.outcomes.at(QStringLiteral("rules"));
    // A stream that ends without the model's end marker fails, its text kept.
    QCOMPARE(outcome.success, complete);
    QCOMPARE(outcome.text, text);
    QCOMPARE(outcome.complete, complete);
    for (const QString &line : std::as_const(logged))
        QCOMPARE(log.count(line), 1);
    // Looks for errors logged by a provider. The handler's own line begins with "Error in Tesselo
    // request: " and is left out, because rows without an end fail and log it as expected.
    const bool providerLoggedAnError
        = std::any_of(log.lines.begin(), log.lines.end(), [](const QString &line) {
              return line.startsWith(QStringLiteral("Error in "))
                     && !line.startsWith(QStringLiteral("Error in Tesselo request: "));
          });
    // Decides the rows whose list is empty: an error that was logged although the row expects none
    // fails here, and the captured log is shown.
    QVERIFY2(!providerLoggedAnError || !logged.isEmpty(), qPrintable(log.lines.join('\n')));
}

// Lines far longer than one read (a big code block in one token, a compact non-streamed
// reply) are read whole, however they are cut.
void tst_StreamReading::longLinesArriveWhole()
{
    // The two-byte "é" at the end of the run shows that the tail of the long text is decoded
    // properly too. At about 100 KB the line stays well under the line bound tested further down.
    const QString big = QString(100000, QLatin1Char('x')) + QString::fromUtf8("é");
    const QByteArray body = "{\"message\":{\"content\":\"" + big.toUtf8()
                            + "\"},\"done\":false}\n{\"message\":{\"content\":\"!\"},"
                              "\"done\":true}\n";

    const auto provider = ProviderTests::makeProvider(QStringLiteral("Ollama"));
    TestModelServer server;
    RequestRunner runner(server, provider.get());
    // The text starts at byte 23, after {"message":{"content":". The cut at 10 falls between the
    // first key and its colon, and those at 40000 and 100005 fall within the run of "x", so the
    // first line arrives in four parts.
    runner.send(
        QStringLiteral("long"),
        QStringLiteral("/api/chat"),
        ScriptedReply::stream(TestModelServer::splitAt(body, {10, 40000, 100005})).withDelay(20));
    QVERIFY(runner.waitForAll());

    const Outcome &outcome = *runner.outcomes.at(QStringLiteral("long"));
    QVERIFY(outcome.success);
    QVERIFY(outcome.complete);
    QCOMPARE(outcome.text, big + QLatin1Char('!'));
    // Shows that the body did not arrive in a single read, in which case the test would prove
    // nothing about joining the parts.
    QVERIFY(outcome.provider->readSizes.size() >= 2);
}

void tst_StreamReading::errorBodiesOfRefusedRequestsAreLogged_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The provider's own prefix followed by the server's message; the test takes the message back
    // out of this string.
    QTest::addColumn<QString>("logged");

    QTest::newRow("Ollama, unknown model")
        << "Ollama"
        << "/api/chat" << 404 << QByteArray(R"({"error":"model \"x\" not found"})")
        << "Error in Ollama response: model \"x\" not found";
    // An indented document, although the request asked for a stream. None of its lines is a JSON
    // object by itself, so the body of a refused request has to be read as a whole.
    QTest::newRow("OpenAI Compatible, wrong key")
        << "OpenAI Compatible"
        << "/v1/chat/completions" << 401
        << QByteArray("{\n  \"error\": {\n    \"message\": \"Incorrect API key\"\n  }\n}\n")
        << "Error in OpenAI response: Incorrect API key";
    QTest::newRow("OpenRouter, no credits")
        << "OpenRouter"
        << "/v1/chat/completions" << 402
        << QByteArray(R"({"error":{"message":"Insufficient credits","code":402}})")
        << "Error in OpenRouter response: Insufficient credits";
    QTest::newRow("Claude, wrong key")
        << "Claude"
        << "/v1/messages" << 401
        << QByteArray(R"({"type":"error","error":{"type":"authentication_error",)"
                      R"("message":"invalid x-api-key"}})")
        << "Error in Claude response: invalid x-api-key";
}

// A refused request (a wrong key, an unknown model) answers with an error document; what the
// server says is what the user needs to read in the log.
void tst_StreamReading::errorBodiesOfRefusedRequestsAreLogged()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);

    TestSupport::LogCapture log;
    const auto provider = ProviderTests::makeProvider(providerName);
    TestModelServer server;
    RequestRunner runner(server, provider.get());
    runner.send(QStringLiteral("refused"), path, ScriptedReply::json(status, body));
    QVERIFY(runner.waitForAll());

    const Outcome &outcome = *runner.outcomes.at(QStringLiteral("refused"));
    QVERIFY(!outcome.success);
    QVERIFY(!outcome.complete);
    // The body of an error must not reach the receiver as if the model had written it.
    QCOMPARE(outcome.text, QString());
    QVERIFY2(log.count(logged) == 1, qPrintable(log.lines.join('\n')));
    // The receiver, which shows the failure, gets the server's words too.
    const QString serverText = logged.mid(logged.indexOf(QLatin1String("response: ")) + 10);
    // The 10 is the length of "response: ", so "Error in OpenAI response: Incorrect API key"
    // leaves "Incorrect API key". Just the end of the error is compared, which leaves the wording
    // in front of it free.
    QVERIFY2(outcome.error.endsWith(QLatin1String(": ") + serverText), qPrintable(outcome.error));
}

void tst_StreamReading::aBrokenLineHoldsBackNoLaterLine_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    // Holds the broken line and a good one after it, both sent before the server pauses. The
    // second piece, with the end, is held back until the text of the good line has been seen.
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("last");
    // Left empty where the provider skips the broken line without a log line; the test then does
    // not look at the log.
    QTest::addColumn<QString>("logged");

    QTest::newRow("Ollama") << "Ollama"
                            << "/api/chat"
                            << QByteArray("{\"message\":{\"content\":\"br\n") + ollamaLine("a")
                            << ollamaLine("b", true)
                            << "Error in Ollama response: Invalid JSON response";
    QTest::newRow("LM Studio") << "LM Studio"
                               << "/v1/chat/completions"
                               << QByteArray("data: {\"choices\":[{\"delta\n\n"
                                             "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}"
                                             "\n\n")
                               << QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"b\"},"
                                             "\"finish_reason\":\"stop\"}]}\n\n")
                               << QString();
    QTest::newRow("Claude") << "Claude"
                            << "/v1/messages"
                            << QByteArray("data: {\"type\":\"content_block_delta\",\n\n"
                                          "data: {\"type\":\"content_block_delta\",\"delta\":"
                                          "{\"type\":\"text_delta\",\"text\":\"a\"}}\n\n")
                            << QByteArray("data: {\"type\":\"content_block_delta\",\"delta\":"
                                          "{\"type\":\"text_delta\",\"text\":\"b\"}}\n\n"
                                          "data: {\"type\":\"message_stop\"}\n\n")
                            << QString();
}

// A line that opens an object and never closes it is skipped at its line feed: the lines after
// it reach the receiver while the stream is still open.
void tst_StreamReading::aBrokenLineHoldsBackNoLaterLine()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, last);
    QFETCH(QString, logged);

    TestSupport::LogCapture log;
    const auto provider = ProviderTests::makeProvider(providerName);
    TestModelServer server;
    RequestRunner runner(server, provider.get());
    // With step() the server sends a piece only when the test asks for it, so the stream stays
    // open between the two checks without any timing.
    runner.send(QStringLiteral("live"),
                path,
                ScriptedReply::stream({first, last}, ScriptedReply::Framing::Chunked).step());
    QVERIFY(server.sendPieces(1));
    // The reference stays good for the whole test, as the map owns the record through a pointer
    // and nothing is erased from it.
    const Outcome &outcome = *runner.outcomes.at(QStringLiteral("live"));
    // Keeps the event loop running until the text appears. A reader that waited for the broken
    // object to close would still show an empty text when the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.text, QStringLiteral("a"), 10000);
    // Without this check, the "a" could have come from the read after the end of the reply, which
    // would not show that it was delivered live.
    QVERIFY(!outcome.finished);
    if (!logged.isEmpty())
        QCOMPARE(log.count(logged), 1);

    QVERIFY(server.sendPieces(1));
    QVERIFY(runner.waitForAll());
    QVERIFY(outcome.success);
    QVERIFY(outcome.complete);
    QCOMPARE(outcome.text, QStringLiteral("ab"));
}

void tst_StreamReading::silentServersFailAfterTheInactivityBound_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stream");
    // The pieces the script contains; `hangAfter` tells how many of them are sent before the
    // server falls silent.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("hangAfter"); // -1: never answers at all
    // With -1 the test announces 1000 bytes, which is more than any of the short scripts that use
    // it contain.
    QTest::addColumn<qint64>("announcedLength");
    QTest::addColumn<QString>("text");

    QTest::newRow("accepts and never answers")
        << "Ollama"
        << "/api/chat" << true << QList<QByteArray>() << -1 << qint64(-1) << QString();
    // With `hangAfter` at 0 the headers are sent but the [DONE] piece is not, so the headers alone
    // must not keep the request alive.
    QTest::newRow("headers, then silence")
        << "LM Studio"
        << "/v1/chat/completions" << true << QList<QByteArray>{"data: [DONE]\n\n"} << 0
        << qint64(-1) << QString();
    QTest::newRow("some text, then silence")
        << "Claude"
        << "/v1/messages" << true
        << QList<QByteArray>{"data: {\"type\":\"content_block_delta\",\"delta\":"
                             "{\"type\":\"text_delta\",\"text\":\"kept\"}}\n\n"}
        << 1 << qint64(-1) << "kept";
    // 100 GB is far beyond a 32-bit int, so the product starts from a qint64. The announced size
    // alone must not fail the request: the reason expected is the silence, with the text received
    // before it kept.
    QTest::newRow("a huge Content-Length, then a stall")
        << "Ollama"
        << "/api/chat" << true << QList<QByteArray>{ollamaLine("kept")} << 1
        << qint64(100) * 1000 * 1000 * 1000 << "kept";
    // Asked for without streaming, so the fragment is part of a document that never becomes whole,
    // and it must not show up as text.
    QTest::newRow("a document that stops arriving")
        << "OpenAI Compatible"
        << "/v1/chat/completions" << false << QList<QByteArray>{"{\"choices\":[{\"mess"} << 1
        << qint64(4000) << QString();
}

void tst_StreamReading::silentServersFailAfterTheInactivityBound()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(bool, stream);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, hangAfter);
    QFETCH(qint64, announcedLength);
    QFETCH(QString, text);

    ScriptedReply reply = ScriptedReply::never();
    if (hangAfter >= 0) {
        // Announcing more bytes than are sent keeps the reply open for the client. With the true
        // length the reply would simply be finished, and the bound would not be tested.
        reply = ScriptedReply::stream(pieces, ScriptedReply::Framing::ContentLength)
                    .hangAfter(hangAfter)
                    .announceLength(announcedLength >= 0 ? announcedLength : 1000);
    }
    TestSupport::LogCapture log;
    TestModelServer server;
    // The short bound of 300 ms keeps the test quick and appears in the expected message. The
    // server is passed in so that its connections can be counted after the runner is gone.
    const Outcome outcome = runOnce(providerName, path, reply, stream, 300, &server);
    QVERIFY2(failedWith(outcome, log, QStringLiteral("no data from the server for 300 ms")),
             qPrintable(outcome.error + '\n' + log.all()));
    QCOMPARE(outcome.text, text);
    // The request was given up: its connection is closed, not left to the server.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
}

void tst_StreamReading::oversizedRepliesFailAtTheirBound_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("moreText"); // characters of 'x' after `text`, at least

    using LLMCore::ReplyLimits::maxLineBytes;
    using LLMCore::ReplyLimits::maxReplyTextChars;
    const QByteArray block(64 * 1024, 'x');

    QList<QByteArray> noLineFeed{ollamaLine("a")};
    // Counts up to and including the bound, which takes the data one block past it: for 1 MiB and
    // blocks of 64 KiB that is 17 blocks, or 1114112 bytes against 1048576.
    for (qsizetype sent = 0; sent <= maxLineBytes; sent += block.size())
        noLineFeed.append(block);
    QTest::newRow("no line feed past the line bound")
        << "Ollama"
        << "/api/chat" << true << noLineFeed << "a line of the reply is longer than 1 MiB"
        << "a" << qsizetype(0);

    // Unlike the row before, this line is valid and ends properly. The bound applies all the same,
    // and none of its text may be reported, just the "a" from the line before.
    const QByteArray longLine = "data: {\"choices\":[{\"delta\":{\"content\":\""
                                + QByteArray(maxLineBytes, 'x') + "\"}}]}\n\n";
    QTest::newRow("one whole line past the line bound")
        << "OpenRouter"
        << "/v1/chat/completions" << true
        << QList<QByteArray>{"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", longLine}
        << "a line of the reply is longer than 1 MiB"
        << "a" << qsizetype(0);

    QList<QByteArray> manyLines;
    // Each line is far below the line bound, so just the sum can fail: with 64 Ki characters per
    // line and a bound of 16 Mi, 256 lines reach the bound and the 257th passes it.
    for (qsizetype text = 0; text <= maxReplyTextChars; text += block.size())
        manyLines.append(ollamaLine(block));
    QTest::newRow("valid lines past the text bound, never done")
        << "Ollama"
        << "/api/chat" << true << manyLines << "the reply's text is longer than 16 MiB" << QString()
        << maxReplyTextChars;

    // The content has exactly as many characters as the bound allows, and the JSON around it takes
    // the document past that. Being one document, it gives no text when it is refused, where the
    // stream above keeps what it had.
    const QByteArray document = "{\"choices\":[{\"message\":{\"content\":\""
                                + QByteArray(maxReplyTextChars, 'x')
                                + "\"},\"finish_reason\":\"stop\"}]}";
    QTest::newRow("a document past the text bound")
        << "LM Studio"
        << "/v1/chat/completions" << false << TestModelServer::splitEvery(document, 1024 * 1024)
        << "the reply's text is longer than 16 MiB" << QString() << qsizetype(0);
}

// The server keeps the connection open after it has sent too much: only the bound ends the
// request, and it ends it at once.
void tst_StreamReading::oversizedRepliesFailAtTheirBound()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(bool, stream);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, failure);
    QFETCH(QString, text);
    QFETCH(qsizetype, moreText);

    // The true size of the body. One byte more is announced below, so the reply never looks
    // finished to the client.
    qint64 length = 0;
    for (const QByteArray &piece : std::as_const(pieces))
        length += piece.size();
    TestSupport::LogCapture log;
    // The bound on silence still applies with its default, but it fails with a different reason,
    // so failedWith() would reject a request that ended that way.
    const Outcome outcome
        = runOnce(providerName,
                  path,
                  ScriptedReply::stream(pieces, ScriptedReply::Framing::ContentLength)
                      .hangAfter(int(pieces.size()))
                      .announceLength(length + 1),
                  stream);
    QVERIFY2(failedWith(outcome, log, failure), qPrintable(outcome.error + '\n' + log.all()));
    QVERIFY(outcome.text.startsWith(text));
    // What follows the expected start. It is checked by size and content because the exact point
    // at which the handler stops depends on how the reads fell.
    const QStringView rest = QStringView(outcome.text).sliced(text.size());
    QVERIFY(rest.size() >= moreText);
    // Allows for less than or at most one line's worth of text beyond the minimum, so a handler
    // that went on collecting long after the bound is caught.
    QVERIFY(rest.size() <= moreText + LLMCore::ReplyLimits::maxLineBytes);
    // Anything but "x" here would mean that pieces of the JSON itself had been taken for text.
    QVERIFY(std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == 'x'; }));
}

void tst_StreamReading::streamsEndingBeforeTheModelFinishedFail_data()
{
    QTest::addColumn<QString>("providerName");
    QTest::addColumn<QString>("path");
    // The framing is stored as an int and cast back to its enum when the reply is built.
    QTest::addColumn<int>("framing");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("logged");

    // Closing the connection leaves open whether the body was cut off, while a chunked body has an
    // ending of its own. Rows of both kinds show that a proper end of the HTTP body does not stand
    // in for the model's end.
    const int close = int(ScriptedReply::Framing::ConnectionClose);
    const int chunked = int(ScriptedReply::Framing::Chunked);
    const QString unfinished = QStringLiteral("reply ended before the model finished");
    const QByteArray openAIText = "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n";
    const QByteArray claudeText = "event: content_block_delta\ndata: {\"type\":\"content_block_"
                                  "delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"a\"}}\n\n";

    // The half line is still read once the connection has closed, and is logged as invalid JSON.
    // The request itself fails for the missing end and keeps the "a".
    QTest::newRow("Ollama: closed mid-line")
        << "Ollama"
        << "/api/generate" << close
        << QByteArray("{\"response\":\"a\",\"done\":false}\n{\"response\":\"b") << "a" << unfinished
        << "Error in Ollama response: Invalid JSON response";
    // The server's own words become the reason for the failure, in place of the general one about
    // an unfinished reply.
    QTest::newRow("Ollama: an error line instead of the rest")
        << "Ollama"
        << "/api/chat" << chunked << ollamaLine("a") + "{\"error\":\"model runner crashed\"}\n"
        << "a"
        << "model runner crashed"
        << "Error in Ollama response: model runner crashed";
    // The expected strings are built with the same forLog() function, so this row does not fix
    // where a long error is cut, just that the error and the log line are both cut that way.
    const QString longError(3000, QLatin1Char('e'));
    QTest::newRow("Ollama: a long error is cut for the log")
        << "Ollama"
        << "/api/chat" << close << "{\"error\":\"" + longError.toLatin1() + "\"}\n"
        << QString() << LLMCore::ReplyLimits::forLog(longError)
        << "Error in Ollama response: " + LLMCore::ReplyLimits::forLog(longError);
    QTest::newRow("LM Studio: an error chunk") << "LM Studio"
                                               << "/v1/chat/completions" << chunked
                                               << openAIText
                                                      + "data: {\"error\":{\"message\":"
                                                        "\"context overflow\"}}\n\n"
                                               << "a"
                                               << "context overflow"
                                               << "Error in LMStudioProvider response: context "
                                                  "overflow";
    // Some replies give the error as a plain string and not as an object with a "message"; both
    // forms must yield the same kind of reason.
    QTest::newRow("OpenAI Compatible: an error given as a bare string")
        << "OpenAI Compatible"
        << "/v1/chat/completions" << close << openAIText + "data: {\"error\":\"out of memory\"}\n\n"
        << "a"
        << "out of memory"
        << "Error in OpenAI response: out of memory";
    QTest::newRow("OpenAI Compatible: neither finish reason nor end marker")
        << "OpenAI Compatible"
        << "/v1/chat/completions" << close << openAIText << "a" << unfinished << QString();
    // The finish reason "error" in the same chunk must not count as the model having finished, or
    // the request would succeed with half a text.
    QTest::newRow("OpenRouter: an error chunk ending the stream")
        << "OpenRouter"
        << "/v1/chat/completions" << chunked
        << openAIText
               + "data: {\"id\":\"x\",\"error\":{\"code\":502,\"message\":\"Provider returned "
                 "error\"},\"choices\":[{\"index\":0,\"delta\":{\"content\":\"\"},"
                 "\"finish_reason\":\"error\"}]}\n\n"
        << "a"
        << "Provider returned error"
        << "Error in OpenRouter response: Provider returned error";
    // The [DONE] after the error does not make the reply complete: the request fails with the
    // error as its reason.
    QTest::newRow("OpenRouter: an error chunk, then the end marker")
        << "OpenRouter"
        << "/v1/chat/completions" << chunked
        << openAIText
               + ": OPENROUTER PROCESSING\n\ndata: {\"error\":{\"message\":\"No endpoints\"}}\n\n"
               + "data: [DONE]\n\n"
        << "a"
        << "No endpoints"
        << "Error in OpenRouter response: No endpoints";
    QTest::newRow("Claude: an error event")
        << "Claude"
        << "/v1/messages" << chunked
        << claudeText
               + "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":"
                 "\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n"
        << "a"
        << "Overloaded"
        << "Error in Claude response: Overloaded";
    // The end of a content block is not the end of the message, so this reply is unfinished
    // although it closes at the end of a line.
    QTest::newRow("Claude: closed before the message stop")
        << "Claude"
        << "/v1/messages" << close << claudeText + "event: content_block_stop\n"
        << "a" << unfinished << QString();
}

void tst_StreamReading::streamsEndingBeforeTheModelFinishedFail()
{
    QFETCH(QString, providerName);
    QFETCH(QString, path);
    QFETCH(int, framing);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(QString, failure);
    QFETCH(QString, logged);

    TestSupport::LogCapture log;
    // Pieces of nine bytes, so that the errors too have to be put together from several reads.
    const Outcome outcome = runOnce(providerName,
                                    path,
                                    ScriptedReply::stream(TestModelServer::splitEvery(body, 9),
                                                          ScriptedReply::Framing(framing),
                                                          "text/event-stream"));
    QVERIFY2(failedWith(outcome, log, failure), qPrintable(outcome.error + '\n' + log.all()));
    QCOMPARE(outcome.text, text);
    // An empty value skips this check; those rows expect a failure for which no particular
    // provider line is named.
    if (!logged.isEmpty())
        QVERIFY2(log.count(logged) == 1, qPrintable(log.all()));
}

// A reply the request handler did not send carries no reading state of its own: the provider
// reads one that arrived whole as one document, and one still arriving as a stream.
void tst_StreamReading::repliesSentElsewhereAreStillRead()
{
    TestModelServer server;
    // Replies are set by path here, since the requests below are plain GETs without the id that
    // the runner adds.
    server.setRoute("/v1/chat/completions",
                    ScriptedReply::json(200, readData(QStringLiteral("openai_message.json"))));
    // Small pieces with pauses between them make sure that the provider is called while the reply
    // is still arriving.
    server.setRoute(
        "/api/generate",
        ScriptedReply::stream(
            TestModelServer::splitEvery(readData(QStringLiteral("ollama_generate.ndjson")), 50))
            .withDelay(5));
    QNetworkAccessManager manager;

    const auto document = ProviderTests::makeProvider(QStringLiteral("OpenAI Compatible"));
    // Declared after the manager and so deleted before it. The manager is the reply's parent and
    // would delete it as well if it went first.
    std::unique_ptr<QNetworkReply> whole(
        manager.get(QNetworkRequest(server.url(QStringLiteral("/v1/chat/completions")))));
    QSignalSpy wholeFinished(whole.get(), &QNetworkReply::finished);
    // The provider is not called until the reply has finished, so it finds the whole body waiting
    // and can treat it as one document.
    QVERIFY(wholeFinished.wait());
    QString text;
    QVERIFY(document->handleResponse(whole.get(), text));
    QCOMPARE(text, QString::fromUtf8("int main() {\n    return 0; // é\n}"));

    const auto stream = ProviderTests::makeProvider(QStringLiteral("Ollama"));
    std::unique_ptr<QNetworkReply> streamed(
        manager.get(QNetworkRequest(server.url(QStringLiteral("/api/generate")))));
    QString streamedText;
    bool done = false;
    int reads = 0;
    // Connected before the event loop runs again, so no read is missed. The same text variable is
    // passed each time, since the provider adds to it from call to call.
    QObject::connect(streamed.get(), &QNetworkReply::readyRead, streamed.get(), [&] {
        ++reads;
        // The call stands on the left of `||` so that it is made on each read; the other way
        // round, a reply already marked as done would no longer be read.
        done = stream->handleResponse(streamed.get(), streamedText) || done;
    });
    QSignalSpy streamFinished(streamed.get(), &QNetworkReply::finished);
    QVERIFY(streamFinished.wait());
    // Data can be left over when the reply finishes without another readyRead, and the last line
    // may be part of it.
    if (streamed->bytesAvailable() > 0)
        done = stream->handleResponse(streamed.get(), streamedText) || done;
    // Shows that the provider really saw a reply in progress; with a single read it could have
    // taken the body for one document.
    QVERIFY(reads > 1);
    QVERIFY(done);
    QCOMPARE(streamedText, QString::fromUtf8("for (int i = 0; i < n; ++i) {\n    sum += \"éè€\";"));
}

// Supplies main() with an application object, whose event loop the network code and the waits
// above rely on. The moc output is included below because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(tst_StreamReading)

#include "tst_streamreading.moc"
