/*
 * Tests how a request handler turns a model's streamed reply into signals: which text it delivers
 * and when, how a request ends, and what is sent and logged. A scripted server plays the model, a
 * line-based provider turns its bytes into text, and a recorder connected to the handler's signals
 * keeps what was reported, in order. A typical test scripts a reply, sends a request with a config
 * that points to the shared provider and template, waits for the finish and compares the recorded
 * lists. The recorder must be connected before the request is sent, or signals could be missed.
 */
#include "llmcore/prompttemplate.h"
#include "llmcore/provider.h"
#include "llmcore/requesthandler.h"
#include "support/logcapture.h"
#include "support/testmodelserver.h"

#include <coreplugin/messagemanager.h>

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Tesselo::LLMCore;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// Reads one JSON object per complete line: {"text": "...", "done": true}. It leaves an
// incomplete last line in the reply and reads it once the reply reports itself finished, so the
// handler must give a finished reply one more read.
class LineProvider : public Provider
{
public:
    const ProviderDescription &description() const override
    {
        static const ProviderDescription theDescription = [] {
            ProviderDescription description;
            description.name = "Lines";
            description.completionEndpoint = "/complete";
            description.chatEndpoint = "/chat";
            return description;
        }();
        return theDescription;
    }
    void prepareRequest(QJsonObject &, RequestType) override {}
    // Appends the text of every line it can read to the caller's string and returns true if one of
    // these lines carried the done mark. A call that finds no complete line adds nothing and
    // returns false, but is counted.
    bool handleResponse(QNetworkReply *reply, QString &accumulatedResponse) override
    {
        ++calls;
        // Starts as false on each call, so the end mark is reported by the call that read it and
        // not by later ones. The handler has to remember that the reply is complete.
        bool done = false;
        const auto readLine = [&](const QByteArray &line) {
            // A blank or broken line parses to an empty object, which adds no text and leaves done
            // as it was.
            const QJsonObject object = QJsonDocument::fromJson(line.trimmed()).object();
            accumulatedResponse += object.value("text").toString();
            done = done || object.value("done").toBool();
        };
        while (reply->canReadLine())
            readLine(reply->readLine());
        // Without the isFinished check, a line that has only half arrived would be taken from the
        // reply and parsed as broken JSON, and its text would be lost.
        if (reply->isFinished() && reply->bytesAvailable() > 0)
            readLine(reply->readAll());
        return done;
    }
    QStringList validateRequest(const QJsonObject &, TemplateType) override { return {}; }
    QString apiKey() const override { return {}; }
    void prepareNetworkRequest(QNetworkRequest &request) const override
    {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // postsAndLogsTheIndentedBody looks for this value in the header the server received and
        // makes sure that the log does not contain it.
        request.setRawHeader("Authorization", "Bearer secret-key");
    }

    // Lets a test wait until a piece has been read even if it leads to no signal. The provider is
    // shared by all tests of the class, so a test that compares this number sets it to 0 first.
    int calls = 0;
};

class StopWordTemplate : public PromptTemplate
{
public:
    TemplateType type() const override { return TemplateType::Fim; }
    QString name() const override { return "Stops"; }
    QString promptTemplate() const override { return "%1<FILL>%2"; }
    QStringList stopWords() const override { return words; }
    void prepareRequest(QJsonObject &, const ContextData &) const override {}
    QString description() const override { return {}; }

    // The completion tests put these words into their pieces and expect them to be gone from the
    // delivered text.
    QStringList words{"<EOT>", "<|endoftext|>"};
};

// Builds one complete line for LineProvider: line("b", true) gives {"done":true,"text":"b"} and a
// line feed. A line feed inside the text is escaped by the JSON writer and so does not split the
// line. Tests that need an incomplete line chop off the last byte.
QByteArray line(const QString &text, bool done = false)
{
    QJsonObject object{{"text", text}};
    if (done)
        object.insert("done", true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Everything a handler reports, in the order it reported it.
struct Recorder
{
    // The handler is also the context object, so the connections end with it. The lambdas capture
    // this, so the recorder must not be copied or moved while the handler can still emit.
    explicit Recorder(RequestHandler &handler)
    {
        QObject::connect(&handler,
                         &RequestHandler::completionReceived,
                         &handler,
                         [this](const QString &completion, const QJsonObject &request, bool done) {
                             // The three lists grow together, so the same index in completions,
                             // completeFlags and requests belongs to one signal.
                             completions.append(completion);
                             completeFlags.append(done);
                             requests.append(request);
                             events.append("completion");
                         });
        QObject::connect(&handler,
                         &RequestHandler::requestFinished,
                         &handler,
                         [this](const QString &id, bool ok, const QString &error) {
                             // These three are parallel in the same way: one entry in each for
                             // every finished request.
                             finishedIds.append(id);
                             successes.append(ok);
                             errors.append(error);
                             events.append("finished");
                         });
        QObject::connect(
            &handler, &RequestHandler::requestCancelled, &handler, [this](const QString &id) {
                cancelledIds.append(id);
                events.append("cancelled");
            });
    }

    // Waits with an event loop woken by the handler's own signal.
    bool waitForFinished(RequestHandler &handler, int count = 1)
    {
        // The count includes what was recorded before this call, so an already finished request
        // returns at once, and a count of 2 waits for the second finish since the recorder was
        // made.
        QSignalSpy spy(&handler, &RequestHandler::requestFinished);
        while (finishedIds.size() < count) {
            // The 15 seconds bound a single wait, not the whole loop. A wait that runs out gives
            // false, which fails the caller's QVERIFY.
            if (!spy.wait(15000))
                return false;
        }
        return true;
    }

    // Returns once at least count completions are recorded. There may be more, since the loop only
    // asks for a minimum.
    bool waitForCompletions(RequestHandler &handler, int count)
    {
        QSignalSpy spy(&handler, &RequestHandler::completionReceived);
        while (completions.size() < count) {
            if (!spy.wait(15000))
                return false;
        }
        return true;
    }

    QStringList completions;
    QList<bool> completeFlags;
    QList<QJsonObject> requests;
    QStringList finishedIds;
    QList<bool> successes;
    QStringList errors;
    QStringList cancelledIds;
    // One list for the three kinds of signal, because the separate lists cannot show whether a
    // completion came before the finish or the cancellation.
    QStringList events;
};

} // namespace

class tst_RequestHandler : public QObject
{
    Q_OBJECT

private:
    // The config holds plain pointers to the provider and template members. These live as long as
    // the test object and thus outlive the handlers, which are local to the tests.
    LLMConfig config(const TestModelServer &server,
                     RequestType type,
                     bool multiLine = false,
                     const QString &path = "/complete")
    {
        LLMConfig config;
        config.url = server.url(path);
        config.provider = &provider;
        config.promptTemplate = &stopTemplate;
        config.providerRequest = QJsonObject{{"model", "test-model"}, {"stream", true}};
        config.requestType = type;
        config.multiLineCompletion = multiLine;
        return config;
    }

    static QJsonObject idRequest(const QString &id) { return QJsonObject{{"id", id}}; }

    LineProvider provider;
    StopWordTemplate stopTemplate;

private slots:
    void chatEmitsTheWholeTextAfterEveryChunk()
    {
        TestModelServer server;
        server.enqueue(ScriptedReply::stream({line("He"), line("llo"), line("!", true)}).step());
        RequestHandler handler;
        Recorder recorder(handler);
        const QJsonObject request{{"id", "chat-1"}, {"extra", 7}};
        handler.sendLLMRequest(config(server, RequestType::Chat), request);

        // Waiting for the signal after every piece keeps two pieces from being read together,
        // which would merge "He" and "Hello" into a single emission.
        for (int piece = 1; piece <= 3; ++piece) {
            QVERIFY(server.sendPieces(1));
            QVERIFY(recorder.waitForCompletions(handler, piece));
        }
        QVERIFY(recorder.waitForFinished(handler));

        QCOMPARE(recorder.completions, (QStringList{"He", "Hello", "Hello!"}));
        QCOMPARE(recorder.completeFlags, (QList<bool>{false, false, true}));
        // The request object comes back whole, including a key such as extra that plays no part in
        // the sending.
        QCOMPARE(recorder.requests.last(), request);
        QCOMPARE(recorder.finishedIds, QStringList{"chat-1"});
        QCOMPARE(recorder.successes, QList<bool>{true});
        QCOMPARE(recorder.errors, QStringList{QString()});
    }

    // Chunks after the final one (an end marker line, an empty event) carry no text; they
    // must not restart the accumulation and overwrite the delivered reply with nothing.
    void chunksAfterTheCompleteReplyAreNotDeliveredAgain_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("chat") << int(RequestType::Chat);
        QTest::newRow("completion") << int(RequestType::CodeCompletion);
    }

    void chunksAfterTheCompleteReplyAreNotDeliveredAgain()
    {
        QFETCH(int, type);
        TestModelServer server;
        // Two pieces follow the final one: a line with empty text, and one without a line feed
        // that the provider reads only after the reply has finished. So both the normal reading
        // and the last read at the finish are tried, and "late" must not show up in either.
        server.enqueue(
            ScriptedReply::stream({line("Hi", true), line(""), "{\"text\":\"late\"}"}).step());
        RequestHandler handler;
        Recorder recorder(handler);
        handler.sendLLMRequest(config(server, RequestType(type), true), idRequest("r"));
        QVERIFY(server.sendPieces(1));
        QVERIFY(recorder.waitForCompletions(handler, 1));
        QVERIFY(server.sendPieces(2));
        QVERIFY(recorder.waitForFinished(handler));

        QCOMPARE(recorder.completions, QStringList{"Hi"});
        QCOMPARE(recorder.completeFlags, QList<bool>{true});
        QCOMPARE(recorder.events, (QStringList{"completion", "finished"}));
    }

    void completionIsShaped_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<bool>("serverHangs"); // the model would go on: only an abort ends it
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("success");

        // The texts join to "a<EOT>\nb<|endoftext|><EOT>", and taking out the stop words leaves
        // "a\nb".
        QTest::newRow("multi-line: one emission at the end, stop words removed")
            << QList<QByteArray>{line("a<EOT>"), line("\nb<|endoftext|>"), line("<EOT>", true)}
            << true << false << "a\nb" << true;
        // The cut comes before the trimming: "  foo(bar);\n    next" becomes "  foo(bar);" and
        // then "foo(bar);". The success column is false because the handler ends the request
        // itself, with the text already delivered.
        QTest::newRow("single line: cut at the first line feed, trimmed, then aborted")
            << QList<QByteArray>{line("  foo(bar);\n    next")} << false << true << "foo(bar);"
            << false;
        // The line feed is looked for in the accumulated text: "foo" and "bar\nbaz" join to
        // "foobar\nbaz", which is cut to "foobar". Delivering the last chunk alone would give
        // "bar".
        QTest::newRow("single line: line feed in a later chunk")
            << QList<QByteArray>{line("foo"), line("bar\nbaz")} << false << true << "foobar"
            << false;
        QTest::newRow("single line: stop words removed from the line")
            << QList<QByteArray>{line("a<EOT>b\nc")} << false << true << "ab" << false;
        // The first line is empty here, and it is still delivered as a complete, empty completion
        // instead of being passed over.
        QTest::newRow("single line: leading line feed gives an empty completion")
            << QList<QByteArray>{line("\nrest")} << false << true << "" << false;
        // Without a line feed there is neither a cut nor a trim. "  x<EOT> " loses its stop word
        // and keeps the blanks on both sides.
        QTest::newRow("single line: no line feed, delivered whole at the end, untrimmed")
            << QList<QByteArray>{line("  x<EOT> "), line("", true)} << false << false << "  x "
            << true;
    }

    void completionIsShaped()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, multiLine);
        QFETCH(bool, serverHangs);
        QFETCH(QString, expected);
        QFETCH(bool, success);

        TestModelServer server;
        ScriptedReply reply = ScriptedReply::stream(pieces).step();
        // The server sends nothing after the last piece and does not end the reply, so a finish
        // can come only from the handler's own abort.
        if (serverHangs)
            reply.hangAfter(int(pieces.size()));
        server.enqueue(reply);
        RequestHandler handler;
        Recorder recorder(handler);
        const QJsonObject request{{"id", "c-1"}, {"method", "getCompletionsCycling"}};
        // The loop below compares absolute counts, so calls left over from earlier tests have to
        // be cleared.
        provider.calls = 0;
        handler.sendLLMRequest(config(server, RequestType::CodeCompletion, multiLine), request);

        // Nothing is delivered before the chunk that completes the text.
        for (int piece = 1; piece < pieces.size(); ++piece) {
            QVERIFY(server.sendPieces(1));
            // The call count proves that the piece was read. Without this wait, the empty list
            // checked next could just mean that the piece had not arrived yet. Rows with a single
            // piece skip the loop.
            QTRY_COMPARE_WITH_TIMEOUT(provider.calls, piece, 10000);
            QCOMPARE(recorder.completions.size(), 0);
        }
        QVERIFY(server.sendPieces(1));
        QVERIFY(recorder.waitForFinished(handler));

        QCOMPARE(recorder.completions, QStringList{expected});
        QCOMPARE(recorder.completeFlags, QList<bool>{true});
        QCOMPARE(recorder.requests.first(), request);
        QCOMPARE(recorder.events, (QStringList{"completion", "finished"}));
        // The completeness flag and the success value are independent. A line cut out of a running
        // stream is delivered as complete, yet its request finishes as failed because it was
        // aborted.
        QCOMPARE(recorder.successes, QList<bool>{success});
        if (serverHangs) {
            // The abort closed the model's connection instead of waiting for more output.
            QCOMPARE(recorder.errors.first(), QString("Operation canceled"));
            // The server notices the closed connection some time after the finish signal, so the
            // count is polled.
            QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
        }
    }

    // Reads that add no text (keep-alive lines, usage chunks) are not passed on.
    void chatIsToldOnlyOfNewText()
    {
        TestModelServer server;
        // The second piece carries an empty text and the third is a bare line feed. Neither may
        // lead to a signal. The last piece has no text either, but brings the done mark.
        server.enqueue(
            ScriptedReply::stream({line("a"), line(""), "\n", line("b"), line("", true)}).step());
        RequestHandler handler;
        Recorder recorder(handler);
        provider.calls = 0;
        handler.sendLLMRequest(config(server, RequestType::Chat), idRequest("quiet"));
        // Paced by provider calls and not by completions, because pieces 2 and 3 produce none to
        // wait for.
        for (int piece = 1; piece <= 4; ++piece) {
            QVERIFY(server.sendPieces(1));
            QTRY_COMPARE_WITH_TIMEOUT(provider.calls, piece, 10000);
        }
        // Released outside the loop because the finish may add one more read, so an exact call
        // count could not be relied on for this piece.
        QVERIFY(server.sendPieces(1));
        QVERIFY(recorder.waitForFinished(handler));

        // "ab" comes twice: once when "b" arrives, and again with the end mark, since the change
        // of the flag has to be reported even without new text.
        QCOMPARE(recorder.completions, (QStringList{"a", "ab", "ab"}));
        QCOMPARE(recorder.completeFlags, (QList<bool>{false, false, true}));
        QCOMPARE(recorder.successes, QList<bool>{true});
    }

    // A completion whose stream stops before the model's end marker, or whose server falls
    // silent, still hands over what arrived (stop words removed, marked unfinished) before the
    // request is reported failed.
    void unfinishedCompletionFailsWithItsText_data()
    {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<bool>("serverHangs");
        QTest::addColumn<QString>("error");

        const QString unfinished = "reply ended before the model finished";
        QTest::newRow("stream ends, multi-line") << true << false << unfinished;
        QTest::newRow("stream ends, single line") << false << false << unfinished;
        // The 200 in the message is the bound set in the test below, so the two have to change
        // together.
        QTest::newRow("server falls silent")
            << true << true << "no data from the server for 200 ms";
    }

    void unfinishedCompletionFailsWithItsText()
    {
        QFETCH(bool, multiLine);
        QFETCH(bool, serverHangs);
        QFETCH(QString, error);

        TestModelServer server;
        // One piece: the server's silence starts only once all the text is out.
        ScriptedReply reply = ScriptedReply::stream({line("part<EOT>") + line(" text")});
        if (serverHangs)
            reply.hangAfter(1);
        server.enqueue(reply);
        RequestHandler handler;
        handler.setInactivityTimeout(200);
        Recorder recorder(handler);
        TestSupport::LogCapture log;
        handler.sendLLMRequest(config(server, RequestType::CodeCompletion, multiLine),
                               idRequest("n"));
        QVERIFY(recorder.waitForFinished(handler));

        QCOMPARE(recorder.events, (QStringList{"completion", "finished"}));
        // "part<EOT>" and " text" join to "part text" once the stop word is gone. No done mark
        // arrived, so the flag stays false, and without a line feed the single-line row is not
        // cut.
        QCOMPARE(recorder.completions, QStringList{"part text"});
        QCOMPARE(recorder.completeFlags, QList<bool>{false});
        QCOMPARE(recorder.successes, QList<bool>{false});
        QCOMPARE(recorder.errors, QStringList{error});
        QVERIFY(log.contains("Error in Tesselo request: " + error));
        QVERIFY(!log.contains("Request finished successfully"));
    }

    // The bound applies to requests sent after it is set, whatever the provider.
    void silentServerEndsTheRequestAtTheInactivityBound()
    {
        TestModelServer server;
        server.enqueue(ScriptedReply::never());
        RequestHandler handler;
        // Reads the default before it is replaced: 60 * 1000 milliseconds, one minute.
        QCOMPARE(handler.inactivityTimeout(), 60 * 1000);
        // Well below the 15 seconds that waitForFinished allows, so it is this bound that ends the
        // wait.
        handler.setInactivityTimeout(1500);
        Recorder recorder(handler);
        TestSupport::LogCapture log;
        handler.sendLLMRequest(config(server, RequestType::Chat), idRequest("s"));
        QVERIFY(recorder.waitForFinished(handler));

        QCOMPARE(recorder.errors, QStringList{"no data from the server for 1500 ms"});
        // No text had arrived, so the failure is reported without an empty completion ahead of it.
        QVERIFY(recorder.completions.isEmpty());
        QVERIFY(log.contains("Error in Tesselo request: no data from the server for 1500 ms"));
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
    }

    // Text in bytes the provider could not read before the reply ended (a last line without a
    // line feed, or a body that was not streamed) is read by the finish handling, delivered
    // once, and before the request is reported finished.
    void textLeftInTheFinishedReplyIsDelivered_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("framing");
        QTest::addColumn<QStringList>("expected");

        // Without its line feed the line never makes canReadLine true, so the provider takes it
        // only when the reply has finished.
        const QByteArray lastLine = line("ab", true).chopped(1);
        // The first line can be read as it arrives, while the second has to wait for the end of
        // the reply.
        const QByteArray twoLines = line("a") + line("b", true).chopped(1);
        const int chunked = int(ScriptedReply::Framing::Chunked);
        const int length = int(ScriptedReply::Framing::ContentLength);
        const int close = int(ScriptedReply::Framing::ConnectionClose);

        QTest::newRow("completion, last line without line feed, streamed")
            << int(RequestType::CodeCompletion) << true
            << QList<QByteArray>{line("a"), line("b", true).chopped(1)} << chunked
            << QStringList{"ab"};
        QTest::newRow("completion, whole body in one piece")
            << int(RequestType::CodeCompletion) << true << QList<QByteArray>{lastLine} << length
            << QStringList{"ab"};
        // The JSON starts with {"done", so a cut after five bytes falls inside the first key, and
        // neither piece can be parsed by itself.
        QTest::newRow("completion, body split in two")
            << int(RequestType::CodeCompletion) << true << TestModelServer::splitAt(lastLine, {5})
            << length << QStringList{"ab"};
        // The body comes without a length, so its end is known only when the server closes the
        // connection. This must count as a normal end and not as a failure.
        QTest::newRow("completion, connection-close body")
            << int(RequestType::CodeCompletion) << true << QList<QByteArray>{twoLines} << close
            << QStringList{"ab"};
        // The line feed turns up in the last read: "x" and "y\nz" join to "xy\nz", cut to "xy".
        // Here the reply has already ended, so there is nothing to abort and the request succeeds.
        QTest::newRow("single-line completion, line feed in the last line")
            << int(RequestType::CodeCompletion) << false
            << QList<QByteArray>{line("x"), line("y\nz", true).chopped(1)} << chunked
            << QStringList{"xy"};
        QTest::newRow("chat, last line without line feed")
            << int(RequestType::Chat) << false
            << QList<QByteArray>{line("a"), line("b", true).chopped(1)} << chunked
            << QStringList{"a", "ab"};
        QTest::newRow("chat, whole body split in two")
            << int(RequestType::Chat) << false << TestModelServer::splitAt(lastLine, {5}) << length
            << QStringList{"ab"};
    }

    void textLeftInTheFinishedReplyIsDelivered()
    {
        QFETCH(int, type);
        QFETCH(bool, multiLine);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, framing);
        QFETCH(QStringList, expected);

        TestModelServer server;
        // The pieces follow each other after a delay without being released by the test, which
        // then needs to wait for nothing but the finish.
        server.enqueue(
            ScriptedReply::stream(pieces, ScriptedReply::Framing(framing)).withDelay(20));
        RequestHandler handler;
        Recorder recorder(handler);
        handler.sendLLMRequest(config(server, RequestType(type), multiLine), idRequest("f"));
        QVERIFY(recorder.waitForFinished(handler));

        QCOMPARE(recorder.successes, QList<bool>{true});
        QVERIFY2(!recorder.completions.isEmpty(), "the text left in the reply was lost");
        QCOMPARE(recorder.completions.last(), expected.last());
        QCOMPARE(recorder.completeFlags.last(), true);
        // Earlier chunks may arrive together; the complete text comes exactly once, last.
        QCOMPARE(recorder.completeFlags.count(true), 1);
        // The completion found by the last read has to be reported before the finish, since a
        // receiver may drop its state for the request once it has finished.
        QCOMPARE(recorder.events.last(), QString("finished"));
        QCOMPARE(recorder.events.count("finished"), 1);
    }

    void failuresEndTheRequestWithTheirError_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("http error") << "http";
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("dropped mid-stream") << "dropped";
    }

    void failuresEndTheRequestWithTheirError()
    {
        QFETCH(QString, failure);
        // Held by pointer so that the refused case can destroy the server before the request is
        // sent.
        auto server = std::make_unique<TestModelServer>();
        if (failure == "http")
            server->enqueue(ScriptedReply::json(500, R"({"error":"model exploded"})"));
        // The announced content length covers both lines but the connection drops after the first,
        // so the body is truncated and the reply ends in a network error.
        if (failure == "dropped")
            server->setRoute("/complete",
                             ScriptedReply::stream({line("a"), line("b", true)},
                                                   ScriptedReply::Framing::ContentLength)
                                 .dropAfter(1));
        // Takes the address from the server, so it must run before the refused case destroys it.
        LLMConfig requestConfig = config(*server, RequestType::CodeCompletion, true);
        if (failure == "refused")
            server.reset(); // nothing listens on that port any more

        RequestHandler handler;
        Recorder recorder(handler);
        TestSupport::LogCapture log;
        handler.sendLLMRequest(requestConfig, idRequest("e"));
        QVERIFY(recorder.waitForFinished(handler));

        QCOMPARE(recorder.finishedIds, QStringList{"e"});
        // The message tells a failed row apart by what was delivered and how often the server was
        // asked. In the refused case there is no server left to ask, hence the -1.
        QVERIFY2(recorder.successes == QList<bool>{false},
                 qPrintable(QString("completions %1, requests %2")
                                .arg(recorder.completions.join('|'))
                                .arg(server ? server->requestCount() : -1)));
        QVERIFY(!recorder.errors.first().isEmpty());
        // In the dropped case a line with text went out before the connection broke, yet no
        // completion is expected. This differs from a stream that ends early or falls silent,
        // whose partial text is handed over.
        QVERIFY(recorder.completions.isEmpty());
        QVERIFY2(log.lines.contains("Error in Tesselo request: " + recorder.errors.first()),
                 qPrintable(log.lines.join('\n')));
        QVERIFY(!log.lines.contains("Request finished successfully"));
    }

    void cancellingEndsTheRequestOnce_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("id");
        QTest::newRow("string id") << idRequest("{1234}") << "{1234}";
        QTest::newRow("no id: runs under the empty id") << QJsonObject{{"x", 1}} << "";
        // A number is not converted: the id 5 counts as no string, so the request runs under the
        // empty id and not under "5".
        QTest::newRow("id that is not a string") << QJsonObject{{"id", 5}} << "";
    }

    void cancellingEndsTheRequestOnce()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, id);
        TestModelServer server;
        server.enqueue(ScriptedReply::stream({line("a"), line("b", true)}).step());
        RequestHandler handler;
        Recorder recorder(handler);
        handler.sendLLMRequest(config(server, RequestType::Chat), request);
        // One delivered piece makes sure that the request is running and has already produced text
        // when it is cancelled.
        QVERIFY(server.sendPieces(1));
        QVERIFY(recorder.waitForCompletions(handler, 1));

        // An unknown id gives false and leaves the running request alone. The second cancel of the
        // right id gives false too, because the first one has already ended the request.
        QVERIFY(!handler.cancelRequest(id + "other"));
        QVERIFY(handler.cancelRequest(id));
        QVERIFY(!handler.cancelRequest(id));

        // There is no wait before these checks, so both signals have to be emitted before
        // cancelRequest returns.
        QCOMPARE(recorder.cancelledIds, QStringList{id});
        QCOMPARE(recorder.finishedIds, QStringList{id});
        QCOMPARE(recorder.successes, QList<bool>{false});
        // A cancelled request is reported twice over: first as finished without success, then as
        // cancelled. A receiver that cleans up on the finish signal thus needs no second path for
        // cancelling.
        QCOMPARE(recorder.events, (QStringList{"completion", "finished", "cancelled"}));
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
        // Checked after the connection has closed, so text delivered during the shutdown would be
        // noticed.
        QCOMPARE(recorder.completions, QStringList{"a"});
    }

    void concurrentRequestsKeepTheirOwnText()
    {
        TestModelServer server;
        server.setRoute("/a", ScriptedReply::stream({line("a1"), line("a2", true)}).withDelay(15));
        server.setRoute("/b", ScriptedReply::stream({line("b1"), line("b2", true)}).withDelay(15));
        RequestHandler handler;
        Recorder recorder(handler);
        // Each request has its own path, which ties the reply texts to the ids whichever request
        // reaches the server first.
        handler.sendLLMRequest(config(server, RequestType::Chat, false, "/a"), idRequest("A"));
        handler.sendLLMRequest(config(server, RequestType::Chat, false, "/b"), idRequest("B"));
        QVERIFY(recorder.waitForFinished(handler, 2));

        QMap<QString, QString> finalText;
        for (int i = 0; i < recorder.completions.size(); ++i) {
            // The lower-case id is the prefix of its own text: each emission for A must start with
            // "a", and each for B with "b". Text added to the wrong request would break the start
            // or the final value checked below.
            const QString id = recorder.requests.at(i).value("id").toString();
            QVERIFY2(recorder.completions.at(i).startsWith(id.toLower()),
                     qPrintable(recorder.completions.at(i)));
            if (recorder.completeFlags.at(i))
                finalText.insert(id, recorder.completions.at(i));
        }
        QCOMPARE(finalText.value("A"), QString("a1a2"));
        QCOMPARE(finalText.value("B"), QString("b1b2"));
        // The order of the two finishes is open, which does no harm here because both values are
        // true.
        QCOMPARE(recorder.successes, (QList<bool>{true, true}));
    }

    void requestsWithTheSameIdDoNotDisturbEachOther()
    {
        TestModelServer server;
        server.setRoute("/fast", ScriptedReply::stream({line("done", true)}));
        server.setRoute("/slow", ScriptedReply::never());
        RequestHandler handler;
        Recorder recorder(handler);
        handler.sendLLMRequest(config(server, RequestType::Chat, false, "/fast"),
                               idRequest("same"));
        handler.sendLLMRequest(config(server, RequestType::Chat, false, "/slow"),
                               idRequest("same"));
        // This finish can only be that of the fast request, as the slow one gets no reply.
        QVERIFY(recorder.waitForFinished(handler));
        // Both requests must have reached the server, so that the cancel below hits one that is
        // really running.
        QVERIFY(server.waitForRequests(2));

        // The earlier request finishing must not take the later one's handle with it.
        QVERIFY(handler.cancelRequest("same"));
        QVERIFY(recorder.waitForFinished(handler, 2));
        // The successful finish belongs to the fast request and the failed one to the cancelled
        // slow one.
        QCOMPARE(recorder.successes, (QList<bool>{true, false}));
        QCOMPARE(recorder.cancelledIds, QStringList{"same"});
    }

    void destroyingTheHandlerEndsItsRequestsSilently()
    {
        TestModelServer server;
        server.enqueue(ScriptedReply::never());
        auto handler = std::make_unique<RequestHandler>();
        Recorder recorder(*handler);
        QSignalSpy finished(handler.get(), &RequestHandler::requestFinished);
        handler->sendLLMRequest(config(server, RequestType::Chat), idRequest("gone"));
        // The handler must not go before the request is on its way, or the closing of a live
        // connection would not be tested.
        QVERIFY(server.waitForRequests(1));
        // The recorder may outlive the handler, since it keeps no reference to it and its
        // connections disappear with it.
        handler.reset();
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
        QCOMPARE(finished.count(), 0);
        QVERIFY(recorder.events.isEmpty());
    }

    void configWithoutProviderSendsNothing()
    {
        TestModelServer server;
        RequestHandler handler;
        Recorder recorder(handler);
        TestSupport::LogCapture log;
        LLMConfig requestConfig = config(server, RequestType::Chat);
        requestConfig.provider = nullptr;
        handler.sendLLMRequest(requestConfig, idRequest("p"));
        // False shows that the request was never entered under its id.
        QVERIFY(!handler.cancelRequest("p"));
        // Here the wait is meant to run out: 300 ms pass without a request reaching the server.
        QVERIFY(!server.waitForRequests(1, 300));
        // Not even a finish is reported, so a caller cannot count on requestFinished when the
        // config has no provider. The log line is the one trace.
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(log.lines.contains("Error: No provider for request to "
                                   + server.url("/complete").toString()));
    }

    void postsAndLogsTheIndentedBody()
    {
        TestModelServer server;
        server.enqueue(ScriptedReply::stream({line("x", true)}));
        RequestHandler handler;
        Recorder recorder(handler);
        TestSupport::LogCapture log;
        LLMConfig requestConfig = config(server, RequestType::Chat);
        requestConfig.providerRequest.insert(
            "messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "hi"}}});
        handler.sendLLMRequest(requestConfig, idRequest("log"));
        QVERIFY(recorder.waitForFinished(handler));

        // Can be compared byte by byte, because a QJsonObject writes its keys in sorted order,
        // whatever the order of insertion.
        const QByteArray body
            = QJsonDocument(requestConfig.providerRequest).toJson(QJsonDocument::Indented);
        const QString sent = "Sending request to llm: \nurl: " + server.url("/complete").toString()
                             + "\nRequest body:\n" + QString::fromUtf8(body);
        // Text and line breaks must match in full, and the address and body are logged before
        // anything else.
        QCOMPARE(log.lines.first(), sent);
        QCOMPARE(log.lines.last(), QString("Request finished successfully"));
        // The key travels in the provider's header only, and is never logged.
        QVERIFY(!log.lines.join('\n').contains("secret-key"));

        const auto received = server.lastRequest();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.path, QByteArray("/complete"));
        QCOMPARE(received.body, body);
        // This header and the next are set in LineProvider::prepareNetworkRequest, so they also
        // show that the handler lets the provider prepare the request before it is posted.
        QCOMPARE(received.header("content-type"), QByteArray("application/json"));
        QCOMPARE(received.header("authorization"), QByteArray("Bearer secret-key"));
    }

    void redirectsStayWithinTheOrigin_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        // Same-origin redirects use 302: Qt 6.4 sometimes sends the original POST twice when it
        // follows a 307 or 308 on a busy machine and then fails the reply with "Unknown error".
        QTest::newRow("302 to the same server is followed") << 302 << true;
        QTest::newRow("302 to another server is refused") << 302 << false;
        // A 307 or 308 asks the client to repeat the method and the body at the new address, so
        // following one would hand over the request body in addition to the headers.
        QTest::newRow("307 to another server is refused") << 307 << false;
        QTest::newRow("308 to another server is refused") << 308 << false;
    }

    void redirectsStayWithinTheOrigin()
    {
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        TestModelServer server;
        TestModelServer elsewhere;
        // Answers any request with a complete reply, so a redirect that was followed would show
        // both as the text "stolen" and in the request count.
        elsewhere.setDefaultReply(ScriptedReply::stream({line("stolen", true)}));
        server.setRoute("/moved", ScriptedReply::stream({line("kept", true)}));
        // A path alone stays on the same server. The other target is an absolute URL to a second
        // server running at the same time, and a different port is enough for another origin.
        const QByteArray target
            = sameOrigin ? QByteArray("/moved") : elsewhere.url("/complete").toEncoded();
        server.setRoute("/complete", ScriptedReply::redirect(status, target));

        RequestHandler handler;
        Recorder recorder(handler);
        TestSupport::LogCapture log;
        handler.sendLLMRequest(config(server, RequestType::Chat), idRequest("r"));
        QVERIFY(recorder.waitForFinished(handler));

        if (sameOrigin) {
            QCOMPARE(recorder.completions, QStringList{"kept"});
            QCOMPARE(recorder.errors, QStringList{QString()});
            QCOMPARE(recorder.successes, QList<bool>{true});
            // The first request was answered with the redirect, the second fetched the new path.
            QCOMPARE(server.requestCount(), 2);
            QCOMPARE(server.requests().at(1).path, QByteArray("/moved"));
            return;
        }
        QCOMPARE(recorder.successes, QList<bool>{false});
        QVERIFY(recorder.completions.isEmpty());
        QCOMPARE(server.requestCount(), 1);
        // The API key in the headers never reaches the other server.
        QCOMPARE(elsewhere.requestCount(), 0);
        QVERIFY(log.lines.contains("Error in Tesselo request: " + recorder.errors.last()));
    }

    void removeStopWords_data()
    {
        QTest::addColumn<QString>("completion");
        QTest::addColumn<QStringList>("stopWords");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every occurrence, anywhere")
            << "a<EOT>b<EOT>" << QStringList{"<EOT>", "<|endoftext|>"} << "ab";
        QTest::newRow("case-sensitive") << "a<eot>b" << QStringList{"<EOT>"} << "a<eot>b";
        // "ab" goes first and turns "xabby" into "xby", in which "xb" now appears and goes too,
        // leaving "y". In the opposite order "xb" would find nothing and "xby" would remain.
        QTest::newRow("in list order, on the result so far")
            << "xabby" << QStringList{"ab", "xb"} << "y";
        QTest::newRow("no words") << "text" << QStringList{} << "text";
        QTest::newRow("empty word changes nothing") << "text" << QStringList{""} << "text";
    }

    void removeStopWords()
    {
        QFETCH(QString, completion);
        QFETCH(QStringList, stopWords);
        QFETCH(QString, expected);
        QCOMPARE(RequestHandler::removeStopWords(completion, stopWords), expected);
    }

    void removeCodeBlockWrappers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The fences go together with the language tag, and the content is trimmed, so the first
        // code line loses its two blanks of indentation.
        QTest::newRow("one block with a language tag") << "```cpp\n  int x = 1;\n```"
                                                       << "int x = 1;";
        // Line feeds outside the fences stay: "intro\n", "a", "\nmid\n", "b" and "\nend" make up
        // the result.
        QTest::newRow("text around two blocks") << "intro\n```\na\n```\nmid\n```py\nb\n```\nend"
                                                << "intro\na\nmid\nb\nend";
        // After a bare fence the next line is content. "hello" must not be taken for a language
        // tag and dropped.
        QTest::newRow("block of plain words keeps its words") << "```\nhello world\n```"
                                                              << "hello world";
        // The tag goes with the opening fence, and the rest is kept to its end although no closing
        // fence follows.
        QTest::newRow("opening fence never closed, content of plain words") << "```js\nfoo\nbar"
                                                                            << "foo\nbar";
        QTest::newRow("opening fence never closed") << "```js\nlet y;\nmore"
                                                    << "let y;\nmore";
        // The fence goes with the line feed after it, while the text before and after it stays.
        QTest::newRow("closing fence only") << "code here\n```\nafter"
                                            << "code here\nafter";
        QTest::newRow("no fences") << "plain\ntext"
                                   << "plain\ntext";
        // Both blocks are the same text, so removing them by value instead of by position could
        // touch the wrong one or handle one twice.
        QTest::newRow("two identical blocks are both unwrapped") << "```\nx\n```\n```\nx\n```"
                                                                 << "x\nx";
        // Only the text the first match covers changes, not every copy of it elsewhere.
        QTest::newRow("closing fence: only its own text before it goes") << "a```a```"
                                                                         << "aa```";
    }

    void removeCodeBlockWrappers()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Changes its argument in place, unlike removeStopWords, which returns the result.
        RequestHandler::removeCodeBlockWrappers(text);
        QCOMPARE(text, expected);
    }
};

// An application without a GUI is enough: the tests need its event loop for the network and the
// signal waits, but no windows.
QTEST_GUILESS_MAIN(tst_RequestHandler)
#include "tst_requesthandler.moc"
