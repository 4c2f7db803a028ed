/*
 * Exercises the scripted HTTP server that other tests use in place of a real model, by talking to
 * it with an ordinary QNetworkAccessManager over the loopback address. A test first scripts
 * replies with setRoute() or enqueue(), then posts, and last compares what the client received
 * with what the server recorded. Where only the outcome matters, the blocking post() helper runs
 * the whole exchange. Tests that must act while a reply is still open hold the QNetworkReply
 * themselves and delete it at the end.
 */
#include "support/testmodelserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;
using Framing = TestSupport::ScriptedReply::Framing;

namespace {

// What the client saw of one exchange. A status of 0 means no HTTP status was received, since the
// missing attribute converts to 0.
struct Received
{
    // One entry per readyRead, so its size tells how many separate deliveries the client noticed.
    QList<QByteArray> reads;
    // Also holds the tail drained when the reply finishes, so it can be longer than the joined
    // reads.
    QByteArray all;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    bool finished = false;
};

// Posts and collects what readyRead delivers, piece by piece, until the reply finishes.
Received post(QNetworkAccessManager &manager, const QUrl &url, const QByteArray &body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("X-Probe", "yes");
    QNetworkReply *reply = manager.post(request, body);
    Received received;
    // Both lambdas write to a local variable by reference. That holds because this function does
    // not return until the reply has finished or been aborted.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray data = reply->readAll();
        received.reads.append(data);
        received.all += data;
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] {
        received.all += reply->readAll();
        received.error = reply->error();
        received.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        received.finished = true;
    });
    // Connected after the lambdas, which therefore run first: by the time wait() returns, the
    // result is already filled in.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // On a timeout, abort() emits finished before it returns, so the caller still gets a filled
    // result, with the error set to the cancelled operation.
    if (!finished.wait(15000))
        reply->abort();
    reply->deleteLater();
    return received;
}

} // namespace

// The tests that talk HTTP each build their own server and manager, so request counts start from
// zero and no script is left over from another test.
class tst_TestModelServer : public QObject
{
    Q_OBJECT

private slots:
    void recordsTheRequest()
    {
        TestModelServer server;
        QVERIFY(server.isListening());
        QCOMPARE(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        server.setRoute("/api/chat", ScriptedReply::json(200, "{}"));
        QNetworkAccessManager manager;
        const QByteArray body = R"({"model":"m","stream":true})";
        // The query is there to tell path, which keeps "?key=1", from pathOnly(), which drops it.
        const Received received = post(manager, server.url("/api/chat?key=1"), body);

        QCOMPARE(received.status, 200);
        QCOMPARE(server.requestCount(), 1);
        const auto request = server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/chat?key=1"));
        QCOMPARE(request.pathOnly(), QByteArray("/api/chat"));
        // Sent as X-Probe and looked up in lower case, then Content-Type in upper case: header
        // names must match whatever their case.
        QCOMPARE(request.header("x-probe"), QByteArray("yes"));
        QCOMPARE(request.header("CONTENT-TYPE"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(request.body, body);
        QCOMPARE(request.json().value("model").toString(), QString("m"));
    }

    void deliversPiecesWithEveryFraming_data()
    {
        // The framing travels as an int, a type QtTest columns already know, and is cast back in
        // the test.
        QTest::addColumn<int>("framing");
        QTest::newRow("content-length") << int(Framing::ContentLength);
        QTest::newRow("chunked") << int(Framing::Chunked);
        QTest::newRow("connection-close") << int(Framing::ConnectionClose);
    }

    void deliversPiecesWithEveryFraming()
    {
        QFETCH(int, framing);
        TestModelServer server;
        const QByteArray body = "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n";
        // A line split across two pieces, then two lines in one piece.
        server.enqueue(ScriptedReply::stream(TestModelServer::splitAt(body, {4}), Framing(framing))
                           .withDelay(40));
        QNetworkAccessManager manager;
        const Received received = post(manager, server.url("/s"), "{}");
        QCOMPARE(received.error, QNetworkReply::NoError);
        QCOMPARE(received.all, body);
        // Delays keep the pieces apart on the wire, so the client sees the split line.
        QVERIFY2(received.reads.size() >= 2, QByteArray::number(received.reads.size()));
        QCOMPARE(received.reads.first(), QByteArray("{\"a\""));
    }

    void scriptsAreChosenQueueFirstThenRouteThenDefault()
    {
        TestModelServer server;
        server.setRoute("/r", ScriptedReply::json(201, "route"));
        server.enqueue(ScriptedReply::json(202, "queued for /r"), "/r");
        server.enqueue(ScriptedReply::json(203, "queued for any"));
        QNetworkAccessManager manager;

        // Both queued replies fit /r. Each serves one request and is then used up, so the route
        // gets its turn only at the third post.
        QCOMPARE(post(manager, server.url("/r"), "").all, QByteArray("queued for /r"));
        QCOMPARE(post(manager, server.url("/r"), "").all, QByteArray("queued for any"));
        QCOMPARE(post(manager, server.url("/r"), "").all, QByteArray("route"));
        // The route is found without the query, and it is not used up: it answers this request as
        // well as the one before.
        QCOMPARE(post(manager, server.url("/r?x"), "").status, 201);
        const Received unscripted = post(manager, server.url("/other"), "");
        QCOMPARE(unscripted.status, 404);
        QCOMPARE(unscripted.error, QNetworkReply::ContentNotFoundError);
        QCOMPARE(server.requestCount(), 5);
    }

    // One manager and one server carry all 200 exchanges, so anything left behind by one reply
    // would upset a later one. Each body is its own index, which lets the last check prove that
    // requests are kept in order of arrival.
    void answersManySequentialRequestsOnOneServer()
    {
        TestModelServer server;
        server.setRoute("/n", ScriptedReply::stream({"x\n", "y\n"}));
        QNetworkAccessManager manager;
        for (int i = 0; i < 200; ++i) {
            const Received received = post(manager, server.url("/n"), QByteArray::number(i));
            QCOMPARE(received.all, QByteArray("x\ny\n"));
        }
        QCOMPARE(server.requestCount(), 200);
        QCOMPARE(server.requests().at(199).body, QByteArray("199"));
    }

    void neverAnsweringKeepsTheConnectionOpen()
    {
        TestModelServer server;
        server.enqueue(ScriptedReply::never());
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.post(QNetworkRequest(server.url("/hang")), "{}");
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(server.waitForRequests(1));
        // The request is known to have arrived, so these 300 ms without a finished signal are the
        // server's silence and not a slow start.
        QVERIFY(!finished.wait(300));
        QCOMPARE(server.openConnectionCount(), 1);

        // The client giving up is seen by the server as a closed connection.
        reply->abort();
        // No waiting is needed here, because abort() emits finished before it returns.
        QCOMPARE(finished.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
        delete reply;
    }

    // Connection-close framing has no row: there the close is the normal end of the body, so a
    // client cannot tell a dropped reply from a complete one.
    void droppingMidStreamIsAnErrorForTheClient_data()
    {
        QTest::addColumn<int>("framing");
        QTest::newRow("content-length") << int(Framing::ContentLength);
        QTest::newRow("chunked") << int(Framing::Chunked);
    }

    void droppingMidStreamIsAnErrorForTheClient()
    {
        QFETCH(int, framing);
        TestModelServer server;
        // Only "first\n" goes out, 6 of the 13 scripted bytes. The client can tell it is short by
        // the missing length in one row and by the missing final chunk in the other.
        server.setRoute("/drop",
                        ScriptedReply::stream({"first\n", "second\n"}, Framing(framing))
                            .withDelay(20)
                            .dropAfter(1));
        QNetworkAccessManager manager;
        const Received received = post(manager, server.url("/drop"), "{}");
        QVERIFY(received.finished);
        QVERIFY(received.error != QNetworkReply::NoError);
        QVERIFY(!received.all.contains("second"));
        QVERIFY(received.all.startsWith("first\n"));
    }

    void steppedPiecesArriveOneAtATime_data()
    {
        QTest::addColumn<int>("framing");
        QTest::newRow("content-length") << int(Framing::ContentLength);
        QTest::newRow("chunked") << int(Framing::Chunked);
        QTest::newRow("connection-close") << int(Framing::ConnectionClose);
    }

    void steppedPiecesArriveOneAtATime()
    {
        QFETCH(int, framing);
        TestModelServer server;
        // The empty piece takes up a step of its own but brings no bytes, so the loop below
        // releases it and has nothing to wait for.
        const QList<QByteArray> pieces{"a", "", "bc", "d"};
        server.enqueue(ScriptedReply::stream(pieces, Framing(framing)).step());
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.post(QNetworkRequest(server.url("/step")), "{}");
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QByteArray received;
        for (const QByteArray &piece : pieces) {
            QVERIFY(server.sendPieces(1));
            if (piece.isEmpty())
                continue;
            // The reply is emptied after each piece, so the expected count is that of this piece
            // alone: 1 for "a", 2 for "bc", 1 for "d".
            QTRY_COMPARE_WITH_TIMEOUT(reply->bytesAvailable(), qint64(piece.size()), 10000);
            received += reply->readAll();
        }
        // The signal may already have come while the loop above was waiting, and wait() only
        // notices a new one, so the count is looked at first.
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(received, QByteArray("abcd"));
        QVERIFY(!server.sendPieces(1, 50)); // nothing stepped is left
        delete reply;
    }

    void hangingAfterSomePiecesKeepsTheReplyOpen()
    {
        TestModelServer server;
        server.enqueue(
            ScriptedReply::stream({"first\n", "second\n"}, Framing::ContentLength).hangAfter(1));
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.post(QNetworkRequest(server.url("/h")), "{}");
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The 6 bytes of "first\n" stay unread until after the close, so the last readAll() shows
        // both that they survived and that nothing followed.
        QTRY_COMPARE_WITH_TIMEOUT(reply->bytesAvailable(), qint64(6), 10000);
        QVERIFY(!finished.wait(200));
        QCOMPARE(server.openConnectionCount(), 1);

        // Closing ends the reply with nothing after the first piece. Whether Qt 6.4 calls a
        // Content-Length body cut short an error depends on which of its code paths notices the
        // close first (often it takes the body for complete), so the error is not checked.
        server.closeAllConnections();
        QCOMPARE(server.openConnectionCount(), 0);
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(reply->readAll(), QByteArray("first\n"));
        delete reply;
    }

    void splitHelpers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::newRow("two cuts") << QByteArray("abcdef") << QList<int>{2, 4}
                                  << QList<QByteArray>{"ab", "cd", "ef"};
        // Without a cut the result is still one piece, the whole input, and not an empty list.
        QTest::newRow("no cuts") << QByteArray("abc") << QList<int>{} << QList<QByteArray>{"abc"};
        // Cuts at 0 and 3 would only make empty pieces at the ends of "abc", 9 lies beyond it and
        // the second 1 repeats the first. One cut is left, giving "a" and "bc".
        QTest::newRow("out of range and repeated ignored")
            << QByteArray("abc") << QList<int>{0, 1, 1, 3, 9} << QList<QByteArray>{"a", "bc"};
    }

    void splitHelpers()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, positions);
        QFETCH(QList<QByteArray>, expected);
        QCOMPARE(TestModelServer::splitAt(data, positions), expected);
        // Five bytes by two leave a shorter last piece. The extra parentheses keep the commas in
        // the braces from being read as further macro arguments.
        QCOMPARE(TestModelServer::splitEvery("abcde", 2), (QList<QByteArray>{"ab", "cd", "e"}));
    }
};

// Networking needs an event loop but no widgets, so a core application is enough and no display is
// required.
QTEST_GUILESS_MAIN(tst_TestModelServer)
#include "tst_testmodelserver.moc"
