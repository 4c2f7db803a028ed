#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>

class QTcpServer;

namespace TestSupport {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it, body complete (read by Content-Length).
struct RecordedRequest
{
    QByteArray method;
    QByteArray path; // as on the request line, query included ("/api/chat?x=1")
    HeaderList headers;
    QByteArray body;

    // Case-insensitive lookup; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The path without its query.
    QByteArray pathOnly() const;
    // The body parsed as a JSON object; empty when it is not one.
    QJsonObject json() const;
};

// What the server writes back for one request.
//
//   ScriptedReply::json(200, R"({"a":1})")                      plain Content-Length body
//   ScriptedReply::stream({"{\"a\"", ":1}\n"}, Framing::Chunked) pieces as separate chunks
//   ScriptedReply::stream(TestModelServer::splitAt(body, {5}))    a line split in two
//   ScriptedReply::never()                                       keeps the connection silent
//   ScriptedReply::stream(pieces).dropAfter(1)                   closes after the first piece
//
// A client that loses its connection before the body is complete may send the request again
// (Qt does, twice): script a drop with setRoute so that the retries are dropped as well.
// With Framing::ConnectionClose a drop cannot be told from the end of the body, and Qt 6.4
// now and then takes a chunked body cut off right after a piece for a complete one. Even under
// Framing::ContentLength a close before the announced length is not always an error for it: a
// client that leaves the body unread until the end mostly gets it as complete, and one that
// reads it as it arrives now and then does when the close follows a pause. Check what the
// client received, not its error code.
struct ScriptedReply
{
    enum class Framing {
        ContentLength,   // Content-Length of all pieces; the connection is kept alive
        Chunked,         // Transfer-Encoding: chunked, one chunk per non-empty piece
        ConnectionClose, // no length; the end of the body is the end of the connection
    };

    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    HeaderList headers;
    QList<QByteArray> pieces;
    Framing framing = Framing::ContentLength;
    int pieceDelayMs = 0;     // wait before each piece
    QList<int> delaysMs;      // per-piece waits; where given they replace pieceDelayMs
    bool neverAnswer = false; // read the request, then write nothing and keep the connection
    int dropAfterPieces = -1; // >= 0: close the connection after that many pieces, body unfinished
    int hangAfterPieces = -1; // >= 0: stop writing after that many pieces, keep the connection
    bool stepped = false;     // write pieces only when TestModelServer::sendPieces asks
    qint64 announcedLength = -1; // >= 0: the Content-Length sent instead of the body's size

    static ScriptedReply json(int status, const QByteArray &body);
    static ScriptedReply
    text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static ScriptedReply stream(const QList<QByteArray> &pieces,
                                Framing framing = Framing::Chunked,
                                const QByteArray &contentType = "application/x-ndjson");
    static ScriptedReply never();
    static ScriptedReply redirect(int status, const QByteArray &location);

    ScriptedReply &withHeader(const QByteArray &name, const QByteArray &value);
    ScriptedReply &withDelay(int ms);
    ScriptedReply &withDelays(const QList<int> &ms);
    ScriptedReply &dropAfter(int pieceCount);
    ScriptedReply &hangAfter(int pieceCount);
    // Headers go out at once; each piece waits for TestModelServer::sendPieces, so a test can
    // check what the client made of one piece before the next one leaves.
    ScriptedReply &step();
    // Announces a body of `bytes` under Framing::ContentLength, whatever the pieces hold: with
    // hangAfter, a server that promises more than it ever sends.
    ScriptedReply &announceLength(qint64 bytes);

    QByteArray body() const; // all pieces joined
};

// A real HTTP/1.1 server on 127.0.0.1 with a free port, for tests that talk to a model server
// over the network stack users meet. It records every request and answers it from a script:
//   1. the first queued reply whose path matches (enqueue; consumed once, in FIFO order),
//   2. else the responder's reply, when it gives one (setResponder; it sees the request),
//   3. else the reply set for the request's path (setRoute; answers every time),
//   4. else the default reply (404 "Not Found" unless setDefaultReply changed it).
// Paths match without the query unless the scripted path itself holds a '?'.
// Everything runs in the calling thread's event loop (QSignalSpy::wait, waitForRequests, QTRY_*).
// For loops over many requests wait with QSignalSpy::wait or an event loop: QTRY_* and
// QTest::qWaitFor sleep between rounds and make each request take tens of milliseconds.
class TestModelServer : public QObject
{
    Q_OBJECT

public:
    explicit TestModelServer(QObject *parent = nullptr); // listens at once
    // Listens on this port of 127.0.0.1 instead of the free one it found; false (with the
    // previous port closed) when the port is taken.
    bool listenOn(quint16 port);
    ~TestModelServer() override;

    bool isListening() const;
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QUrl url(const QString &path) const;

    void enqueue(const ScriptedReply &reply, const QByteArray &path = {}); // empty: any path
    void setRoute(const QByteArray &path, const ScriptedReply &reply);
    void setDefaultReply(const ScriptedReply &reply);
    // A reply made from the request itself (its body, its model); nothing leaves the request to
    // the routes.
    using Responder = std::function<std::optional<ScriptedReply>(const RecordedRequest &)>;
    void setResponder(Responder responder);
    // Drops scripts and records; connections stay open.
    void reset();

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    RecordedRequest lastRequest() const; // empty record when none
    // Processes events until `count` requests in total have arrived.
    bool waitForRequests(int count, int timeoutMs = 10000);

    int openConnectionCount() const;
    // Aborts every open connection (for example the silent ones of never()).
    void closeAllConnections();

    // Writes the next `count` pieces of the oldest stepped reply (see ScriptedReply::step) that
    // has pieces left, waiting first (up to timeoutMs) for such a reply to start. Writing the
    // last piece ends the reply. False when no stepped reply was there in time.
    bool sendPieces(int count = 1, int timeoutMs = 10000);

    // A port of 127.0.0.1 on which nothing listens (it was free a moment ago): a connection
    // to it is refused.
    static quint16 closedPort();

    // Cuts data before each of the given positions: splitAt("abcdef", {2, 4}) gives
    // "ab", "cd", "ef". Positions out of range or not increasing are ignored.
    static QList<QByteArray> splitAt(const QByteArray &data, const QList<int> &positions);
    // Cuts data into pieces of `size` bytes (the last may be shorter).
    static QList<QByteArray> splitEvery(const QByteArray &data, int size);

signals:
    void requestReceived(const TestSupport::RecordedRequest &request);
    void connectionClosed();

private:
    class Connection;
    friend class Connection;

    struct QueuedReply
    {
        QByteArray path;
        ScriptedReply reply;
    };

    void acceptConnections();
    ScriptedReply replyFor(const RecordedRequest &request);
    Connection *steppedConnection() const;
    static bool pathMatches(const QByteArray &scripted, const RecordedRequest &request);

    QTcpServer *m_server = nullptr;
    QList<Connection *> m_connections;
    std::deque<QueuedReply> m_queue;
    QList<QPair<QByteArray, ScriptedReply>> m_routes;
    ScriptedReply m_defaultReply;
    Responder m_responder;
    QList<RecordedRequest> m_requests;
};

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::RecordedRequest)
