/*
 * Plays scripted HTTP replies to real clients over loopback sockets. The server object holds the
 * scripts and the request log, while each accepted socket gets a Connection that collects bytes,
 * cuts out one complete request, logs it, asks replyFor for the answer and writes it piece by
 * piece. A connection handles one request at a time: its busy flag holds back further input until
 * the reply has ended, and stays set for replies that drop, hang or never answer. Pieces leave at
 * once, after a timer, or when sendPieces asks for them. All of it runs on the event loop of the
 * thread that owns the server, so a test has to let events run between sending and checking.
 */
#include "testmodelserver.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace TestSupport {

namespace {

// Requests larger than this are a broken client, not a test input.
constexpr qsizetype maxHeaderBytes = 64 * 1024;

// Used only when the reply carries no reason of its own. A status outside the list still gives a
// well-formed status line: 418 goes out as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

// Tells a header that is absent from one sent with an empty value, which RecordedRequest::header()
// reports alike. Names are compared without regard to case, as HTTP requires.
bool hasHeaderIn(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// When a header was sent more than once, the first one in the order received wins.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return hasHeaderIn(headers, name);
}

// Cuts at the first '?': for "/api/chat?x=1" the index is 9, which leaves "/api/chat".
QByteArray RecordedRequest::pathOnly() const
{
    const qsizetype query = path.indexOf('?');
    return query < 0 ? path : path.left(query);
}

// A body that is invalid JSON and one that holds an array both give an empty object, so a test
// that must tell them apart has to look at the raw body.
QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

ScriptedReply ScriptedReply::json(int status, const QByteArray &body)
{
    return text(status, body, "application/json");
}

// An empty body still counts as one piece, so per-piece delays, steps and dropAfter count it too.
ScriptedReply ScriptedReply::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append({"Content-Type", contentType});
    reply.pieces = {body};
    return reply;
}

// The status keeps its default of 200; assign the member afterwards for a streamed error.
ScriptedReply ScriptedReply::stream(const QList<QByteArray> &pieces,
                                    Framing framing,
                                    const QByteArray &contentType)
{
    ScriptedReply reply;
    reply.headers.append({"Content-Type", contentType});
    reply.pieces = pieces;
    reply.framing = framing;
    return reply;
}

ScriptedReply ScriptedReply::never()
{
    ScriptedReply reply;
    reply.neverAnswer = true;
    return reply;
}

// No pieces are set, so the default framing announces "Content-Length: 0" and the client need not
// wait for a body.
ScriptedReply ScriptedReply::redirect(int status, const QByteArray &location)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append({"Location", location});
    return reply;
}

// Appends without replacing, so the same name given twice is sent twice. Like the other chained
// setters it returns a reference to this object: a reply built from a temporary has to be copied
// within the same statement, as enqueue and setRoute do.
ScriptedReply &ScriptedReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

ScriptedReply &ScriptedReply::withDelay(int ms)
{
    pieceDelayMs = ms;
    return *this;
}

// Entry i is the wait before piece i, and pieces beyond the list fall back to pieceDelayMs. With
// {0, 50} and a pieceDelayMs of 10, the first piece leaves at once, the second after 50 ms and the
// third after 10 ms.
ScriptedReply &ScriptedReply::withDelays(const QList<int> &ms)
{
    delaysMs = ms;
    return *this;
}

// 0 closes right after the headers. A count equal to the number of pieces sends them all but still
// skips the regular end, so a chunked body lacks its final chunk.
ScriptedReply &ScriptedReply::dropAfter(int pieceCount)
{
    dropAfterPieces = pieceCount;
    return *this;
}

ScriptedReply &ScriptedReply::hangAfter(int pieceCount)
{
    hangAfterPieces = pieceCount;
    return *this;
}

ScriptedReply &ScriptedReply::step()
{
    stepped = true;
    return *this;
}

ScriptedReply &ScriptedReply::announceLength(qint64 bytes)
{
    announcedLength = bytes;
    return *this;
}

// The unframed content, without chunk sizes; play() takes the default Content-Length from it.
QByteArray ScriptedReply::body() const
{
    QByteArray all;
    for (const QByteArray &piece : pieces)
        all += piece;
    return all;
}

// One accepted socket: parses requests one after another (keep-alive) and plays the script for
// each. Owned by the server; deleted when the peer goes away, which also cancels its timers.
class TestModelServer::Connection : public QObject
{
public:
    Connection(TestModelServer *server, QTcpSocket *socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
    {
        // The socket was a child of the QTcpServer; as a child of this object it is deleted
        // together with the connection.
        socket->setParent(this);
        // Turns off the delaying of small writes, so that short pieces leave separately and do not
        // wait to be merged with later ones.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readInput);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::finish);
        // Errors that leave the socket in another state are ignored here; if the connection then
        // goes down, the disconnected signal reports it.
        connect(socket, &QTcpSocket::errorOccurred, this, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                finish();
        });
    }

    void abort()
    {
        // Aborting an open socket can already run finish() through the disconnected signal. The
        // explicit call covers a socket that emits nothing, and the finished flag makes the second
        // run harmless.
        m_socket->abort();
        finish();
    }

    // Detaches from the server and goes away once control is back in the event loop.
    void finish()
    {
        // Several signals and abort() can lead here for the same socket, but the connection must
        // be counted as closed only once.
        if (m_finished)
            return;
        m_finished = true;
        m_socket->disconnect(this);
        if (m_server) {
            // Removed before the signal is emitted, so a slot that asks for openConnectionCount()
            // no longer counts this connection.
            m_server->m_connections.removeOne(this);
            emit m_server->connectionClosed();
        }
        // Deferred because the caller may be a slot of the socket or a method of this object that
        // still has to return.
        deleteLater();
    }

    // For the server's destructor: with the pointer cleared, a late finish() neither edits the
    // connection list nor emits from a server that is being destroyed.
    void detach() { m_server = nullptr; }

    bool waitsForStep() const { return m_stepping && !m_finished; }

    void step()
    {
        if (!waitsForStep())
            return;
        writeNextPiece();
    }

private:
    void readInput()
    {
        m_input += m_socket->readAll();
        processInput();
    }

    // Runs when bytes arrive and again after a reply has ended, since a client may have sent its
    // next request before the previous answer was complete.
    void processInput()
    {
        while (!m_busy && !m_finished && m_server) {
            RecordedRequest request;
            if (!parseRequest(&request))
                return;
            // Set before any outside code is called: a slot or responder that runs its own event
            // loop could otherwise bring in more input and start a second reply in the middle of
            // this one.
            m_busy = true;
            m_closeAfterReply = request.header("Connection").toLower() == "close";
            m_server->m_requests.append(request);
            // The reply is chosen before the signal goes out, so whatever a slot enqueues on
            // requestReceived applies to later requests, not to this one. The request is already
            // in the log by then.
            const ScriptedReply reply = m_server->replyFor(request);
            // A slot may destroy the server and with it this connection, or close all connections.
            // The guarded pointer has to be checked before any member is read again.
            QPointer<Connection> self(this);
            emit m_server->requestReceived(request);
            if (!self || m_finished)
                return;
            play(reply);
        }
    }

    // Takes one complete request off the input; false while more bytes are needed.
    bool parseRequest(RecordedRequest *request)
    {
        // Nothing leaves m_input until the request is complete, so an early return is harmless:
        // the next bytes are appended and parsing starts over from the beginning.
        const qsizetype headerEnd = m_input.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (m_input.size() > maxHeaderBytes)
                abort();
            return false;
        }
        // Splitting at '\n' leaves a '\r' at the end of each line, which trimmed() takes off.
        const QList<QByteArray> lines = m_input.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2) {
            abort();
            return false;
        }
        request->method = requestLine.at(0);
        request->path = requestLine.at(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // Skips lines without a colon or without a name before it. Only the first colon
            // separates, so "Host: a:80" gives the value "a:80".
            if (colon <= 0)
                continue;
            request->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        bool ok = true;
        const QByteArray lengthText = request->header("Content-Length");
        // A request without Content-Length has no body as far as this parser is concerned, and ok
        // keeps its initial true. Text that is not a number, or a negative one, ends the
        // connection.
        const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || length < 0) {
            abort();
            return false;
        }
        // Steps over the four bytes of the blank line. "GET / HTTP/1.1" is 14 bytes long, so its
        // body would start at 18.
        const qsizetype bodyStart = headerEnd + 4;
        if (m_input.size() - bodyStart < length)
            return false;
        request->body = m_input.mid(bodyStart, length);
        // Takes away just this request; bytes of a following one stay for the next round of
        // processInput.
        m_input.remove(0, bodyStart + length);
        return true;
    }

    // Writes the status line and headers at once, then hands over to the piece writer. The framing
    // decides how the client finds the end of the body, and so which header is added here and what
    // endReply() has to do.
    void play(const ScriptedReply &reply)
    {
        if (reply.neverAnswer)
            return; // stays busy: later requests on this connection are not answered either
        // A copy of its own, so that reset() or a changed route does not disturb a reply already
        // under way.
        m_reply = reply;
        m_next = 0;

        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                          + (reply.reason.isEmpty() ? reasonPhrase(reply.status) : reply.reason)
                          + "\r\n";
        for (const auto &header : reply.headers)
            head += header.first + ": " + header.second + "\r\n";
        switch (reply.framing) {
        case ScriptedReply::Framing::ContentLength:
            // Pieces "ab" and "c" give 3 unless a length was announced. An announced value changes
            // only this header, not the bytes written.
            head += "Content-Length: "
                    + QByteArray::number(reply.announcedLength >= 0 ? reply.announcedLength
                                                                    : reply.body().size())
                    + "\r\n";
            if (m_closeAfterReply)
                head += "Connection: close\r\n";
            break;
        case ScriptedReply::Framing::Chunked:
            head += "Transfer-Encoding: chunked\r\n";
            if (m_closeAfterReply)
                head += "Connection: close\r\n";
            break;
        case ScriptedReply::Framing::ConnectionClose:
            head += "Connection: close\r\n";
            // The closing socket is the only end mark of such a body, so the connection closes
            // even if the client asked to keep it.
            m_closeAfterReply = true;
            break;
        }
        head += "\r\n";
        m_socket->write(head);
        m_socket->flush();
        // From here on steppedConnection() can find this reply; its headers have already been
        // written.
        m_stepping = reply.stepped;
        if (!m_stepping)
            scheduleNextPiece();
    }

    // Also called after the last piece, so the wait that applies at that index passes once more
    // before the reply ends.
    void scheduleNextPiece()
    {
        const int delay
            = m_next < m_reply.delaysMs.size() ? m_reply.delaysMs.at(m_next) : m_reply.pieceDelayMs;
        if (delay <= 0)
            writeNextPiece();
        else
            QTimer::singleShot(delay, this, &Connection::writeNextPiece);
    }

    // Decides by the number of pieces already written: drop first, then hang, then the regular
    // end, otherwise one more piece. For dropAfter(1) the first call writes piece 0 and the next
    // one closes.
    void writeNextPiece()
    {
        if (m_finished)
            return;
        if (m_reply.dropAfterPieces >= 0 && m_next >= m_reply.dropAfterPieces) {
            // A graceful close: a reset could make the peer discard pieces it has not read
            // yet, so what it saw before the drop would depend on timing.
            m_stepping = false;
            // Keeps processInput from starting on further requests while the socket is closing.
            m_busy = true;
            m_socket->disconnectFromHost();
            return;
        }
        if (m_reply.hangAfterPieces >= 0 && m_next >= m_reply.hangAfterPieces) {
            // Busy stays set, so the connection remains open but answers nothing more, and
            // sendPieces no longer picks it.
            m_stepping = false;
            return;
        }
        if (m_next >= m_reply.pieces.size()) {
            endReply();
            return;
        }
        // m_next moves on before the write, so the checks below compare it as the count of pieces
        // sent.
        const QByteArray piece = m_reply.pieces.at(m_next++);
        if (m_stepping) {
            writePiece(piece);
            // The last piece ends the reply (or drops or hangs it) without another step.
            if (m_next >= m_reply.pieces.size() || m_next == m_reply.dropAfterPieces
                || m_next == m_reply.hangAfterPieces) {
                // Cannot write another piece, since one of the three conditions holds. A stepped
                // reply without pieces, or with dropAfter(0), never gets here and needs one step
                // of its own to finish.
                writeNextPiece();
            }
            return;
        }
        writePiece(piece);
        scheduleNextPiece();
    }

    void writePiece(const QByteArray &piece)
    {
        if (m_reply.framing == ScriptedReply::Framing::Chunked) {
            // An empty chunk would end the body early, so empty pieces are skipped.
            if (!piece.isEmpty())
                m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        } else {
            m_socket->write(piece);
        }
        m_socket->flush();
    }

    void endReply()
    {
        m_stepping = false;
        if (m_reply.framing == ScriptedReply::Framing::Chunked)
            m_socket->write("0\r\n\r\n");
        m_socket->flush();
        // disconnectFromHost() still sends what is waiting in the socket before it closes, so the
        // end of the body is not lost.
        if (m_closeAfterReply) {
            m_socket->disconnectFromHost();
            return;
        }
        m_busy = false;
        // A reply that ended from a timer or a step is not inside the loop of processInput, so
        // input already buffered needs this call to be looked at.
        QTimer::singleShot(0, this, &Connection::processInput);
    }

    // Null once the server has detached this connection.
    TestModelServer *m_server;
    QTcpSocket *m_socket;
    QByteArray m_input;
    ScriptedReply m_reply;
    // Index of the next piece, and equally the number of pieces written so far.
    qsizetype m_next = 0;
    // True from the moment a request is taken until its reply has ended in the regular way with
    // the connection kept open.
    bool m_busy = false;
    bool m_stepping = false;
    bool m_closeAfterReply = false;
    bool m_finished = false;
};

TestModelServer::TestModelServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Lets the request travel as a signal argument where it must be stored by type, as QSignalSpy
    // and queued connections do.
    qRegisterMetaType<TestSupport::RecordedRequest>();
    m_defaultReply = ScriptedReply::json(404, R"({"error":"not found"})");
    connect(m_server, &QTcpServer::newConnection, this, &TestModelServer::acceptConnections);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // port() tells which one it was.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("TestModelServer: cannot listen: %s", qPrintable(m_server->errorString()));
}

TestModelServer::~TestModelServer()
{
    // Emptied before the connections are deleted, and each is detached first, so nothing they do
    // on the way out touches the list or emits from this object.
    const QList<Connection *> connections = m_connections;
    m_connections.clear();
    for (Connection *connection : connections) {
        connection->detach();
        delete connection;
    }
}

bool TestModelServer::listenOn(quint16 port)
{
    // Ends only the listening; connections accepted earlier stay open and go on being answered.
    m_server->close();
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    qWarning("TestModelServer: cannot listen on port %u: %s",
             unsigned(port),
             qPrintable(m_server->errorString()));
    return false;
}

void TestModelServer::setResponder(Responder responder)
{
    m_responder = std::move(responder);
}

bool TestModelServer::isListening() const
{
    return m_server->isListening();
}

quint16 TestModelServer::port() const
{
    return m_server->serverPort();
}

QString TestModelServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl TestModelServer::url(const QString &path) const
{
    return QUrl(baseUrl() + path);
}

void TestModelServer::enqueue(const ScriptedReply &reply, const QByteArray &path)
{
    m_queue.push_back({path, reply});
}

void TestModelServer::setRoute(const QByteArray &path, const ScriptedReply &reply)
{
    // Replaces in place, so a path keeps its position in the search order and appears only once.
    for (auto &route : m_routes) {
        if (route.first == path) {
            route.second = reply;
            return;
        }
    }
    m_routes.append({path, reply});
}

void TestModelServer::setDefaultReply(const ScriptedReply &reply)
{
    m_defaultReply = reply;
}

// Replies already being played run to their end, because each connection holds its own copy.
void TestModelServer::reset()
{
    m_queue.clear();
    m_routes.clear();
    m_responder = nullptr;
    m_requests.clear();
    m_defaultReply = ScriptedReply::json(404, R"({"error":"not found"})");
}

QList<RecordedRequest> TestModelServer::requests() const
{
    return m_requests;
}

int TestModelServer::requestCount() const
{
    return int(m_requests.size());
}

RecordedRequest TestModelServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.constLast();
}

// Counts from construction or the last reset(), not from this call: after 3 earlier requests,
// waiting for one more means passing 4.
bool TestModelServer::waitForRequests(int count, int timeoutMs)
{
    // An event loop woken by the signal, not a polling wait: polling adds a sleep per round,
    // which adds up over the hundreds of requests a provider test may send.
    if (m_requests.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The request is logged before the signal is emitted, so the size is current here. With the
    // loop as context the connection ends when this function returns.
    connect(this, &TestModelServer::requestReceived, &loop, [&] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    return m_requests.size() >= count;
}

int TestModelServer::openConnectionCount() const
{
    return int(m_connections.size());
}

void TestModelServer::closeAllConnections()
{
    // Iterates over a copy, since each abort takes its connection out of the member list.
    const QList<Connection *> connections = m_connections;
    for (Connection *connection : connections)
        connection->abort();
}

TestModelServer::Connection *TestModelServer::steppedConnection() const
{
    // Connections are listed in the order they were accepted, which decides when several wait for
    // a step.
    for (Connection *connection : m_connections) {
        if (connection->waitsForStep())
            return connection;
    }
    return nullptr;
}

bool TestModelServer::sendPieces(int count, int timeoutMs)
{
    for (int i = 0; i < count; ++i) {
        // Looked up anew for each piece, so one call may finish a reply and go on with another.
        // The timeout also starts anew each time; on false, earlier pieces of the same call may
        // already have been sent.
        if (!steppedConnection()) {
            QEventLoop loop;
            QTimer poll;
            QTimer deadline;
            deadline.setSingleShot(true);
            connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
            connect(&poll, &QTimer::timeout, &loop, [&] {
                if (steppedConnection())
                    loop.quit();
            });
            // Polls because no signal announces that a stepped reply has started.
            poll.start(1);
            deadline.start(timeoutMs);
            loop.exec();
        }
        Connection *connection = steppedConnection();
        if (!connection)
            return false;
        connection->step();
    }
    return true;
}

quint16 TestModelServer::closedPort()
{
    QTcpServer probe;
    // Listening with the default port makes the system choose a free one, which is read before the
    // probe gives it up.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QList<QByteArray> TestModelServer::splitAt(const QByteArray &data, const QList<int> &positions)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    for (int position : positions) {
        // Skipping these positions avoids empty pieces: "abcdef" with {2, 2, 9, 4} still gives
        // "ab", "cd", "ef". Empty data comes back as one empty piece.
        if (position <= start || position >= data.size())
            continue;
        pieces.append(data.mid(start, position - start));
        start = position;
    }
    pieces.append(data.mid(start));
    return pieces;
}

QList<QByteArray> TestModelServer::splitEvery(const QByteArray &data, int size)
{
    // The size check also keeps the loop below from standing still. Otherwise "abcde" by 2 gives
    // "ab", "cd", "e".
    if (size <= 0 || data.isEmpty())
        return {data};
    QList<QByteArray> pieces;
    for (qsizetype start = 0; start < data.size(); start += size)
        pieces.append(data.mid(start, size));
    return pieces;
}

void TestModelServer::acceptConnections()
{
    // More than one client may be pending by the time this runs, so it takes them until none is
    // left.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        m_connections.append(new Connection(this, socket));
}

bool TestModelServer::pathMatches(const QByteArray &scripted, const RecordedRequest &request)
{
    if (scripted.isEmpty())
        return true;
    // "/api/chat" matches a request for "/api/chat?x=1", while a scripted "/api/chat?x=1" needs
    // the same query to the letter.
    return scripted.contains('?') ? scripted == request.path : scripted == request.pathOnly();
}

ScriptedReply TestModelServer::replyFor(const RecordedRequest &request)
{
    // A queued reply for another path is passed over and stays queued, so it does not block those
    // behind it.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (pathMatches(it->path, request)) {
            // Copied first, because erasing destroys the entry.
            ScriptedReply reply = it->reply;
            m_queue.erase(it);
            return reply;
        }
    }
    if (m_responder) {
        if (std::optional<ScriptedReply> reply = m_responder(request))
            return *reply;
    }
    // The first match in the order of setting wins: with "/a" set before "/a?x=1", a request for
    // "/a?x=1" gets the reply of "/a". Set the one with the query first.
    for (const auto &route : m_routes) {
        if (pathMatches(route.first, request))
            return route.second;
    }
    return m_defaultReply;
}

} // namespace TestSupport
