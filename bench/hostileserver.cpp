// Runs the replies of a hostile or broken model server, at full size, through the real request
// handler and prints for each how the request ended, how long it took, the client's CPU time and
// its peak resident memory.
//
// Every case runs in two processes of its own, both this program: a loopback server
// (--serve CASE) and a client (--client CASE PORT), so that each client's peak memory is its
// own and holds nothing of the server's. Without arguments it runs every case in turn;
// --only CASE runs one; --busy holds the client's event loop for 3 s after its first read. The
// inactivity cases wait for the real bound (60 s each).

#include "llmcore/llmconfig.h"
#include "llmcore/requesthandler.h"
#include "providers/claudeprovider.h"
#include "providers/lmstudioprovider.h"
#include "providers/ollamaprovider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

constexpr qint64 MiB = 1024 * 1024;
// A decimal size, unlike MiB: 200,000,000 bytes are about 190.7 MiB. Cut into 1 MiB blocks by
// take, that makes 190 whole blocks and a last one of 770,560 bytes.
constexpr qint64 hostileBytes = 200 * 1000 * 1000;

// One reply shape and the request that provokes it. The name ties the processes together:
// orchestrate passes it on the command line, findCase looks it up for the client, and
// Playback::start compares it to choose the bytes. A new row therefore needs a branch of the same
// name in start; without one the server closes the connection without sending anything.
struct Case
{
    const char *name;
    const char *provider; // "Ollama", "LM Studio" or "Claude"
    bool stream;          // what the request asks for
    const char *what;
};

const Case cases[] = {
    {"silent", "Ollama", true, "accepts the connection, never answers"},
    {"headers-then-silence", "Ollama", true, "sends the headers, then nothing"},
    {"huge-content-length", "Ollama", true, "announces 100 GB, sends one line, stalls"},
    {"no-line-feed", "Ollama", true, "200 MB without a line feed"},
    {"lines-never-done", "Ollama", true, "200 MB of valid lines, never done"},
    {"document-too-big", "LM Studio", false, "a 200 MB non-streamed document"},
    {"broken-first-line", "Ollama", true, "a broken 1 MiB first line, then good lines, done"},
    {"trickled-long-line", "Ollama", true, "a 1,000,000-byte line in 1 KiB pieces, then done"},
    {"keep-alive-then-text", "LM Studio", true, "5 MB of comment lines, then the text"},
    {"closed-mid-line", "Ollama", true, "a line, then half a line, then the close"},
    {"error-event", "Claude", true, "text, then an error event, then the close"},
};

// The result points into the static table, so it stays valid for the whole run. An unknown name
// gives null, which main turns into exit code 2.
const Case *findCase(const QString &name)
{
    for (const Case &c : cases) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// Builds one streamed record, ended by the line feed that separates records. The text goes in
// unescaped, so callers must not pass quotes, backslashes or line feeds. The envelope takes 71
// bytes with done false and 70 with done true.
QByteArray ollamaLine(const QByteArray &text, bool done = false)
{
    return "{\"model\":\"m\",\"message\":{\"role\":\"assistant\",\"content\":\"" + text
           + "\"},\"done\":" + (done ? "true" : "false") + "}\n";
}

// ---------------------------------------------------------------------------------------------
// The server side: writes a case's reply as fast as the client takes it (or at its own pace),
// holding little of it at a time.

class Playback : public QObject
{
public:
    // The socket is the parent, so this object and its timer are destroyed with it once the
    // disconnect deletes it. Nothing is written until readRequest has seen a whole request; from
    // then on bytesWritten calls fill again whenever the client has taken some data.
    Playback(QTcpSocket *socket, const QString &caseName)
        : QObject(socket)
        , m_socket(socket)
        , m_case(caseName)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Playback::readRequest);
        connect(socket, &QTcpSocket::bytesWritten, this, &Playback::fill);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // The request can arrive in several reads, so the bytes are collected until the headers and
    // the announced body are complete. Once m_started is set, later bytes no longer start a reply.
    void readRequest()
    {
        m_request += m_socket->readAll();
        const qsizetype headerEnd = m_request.indexOf("\r\n\r\n");
        if (m_started || headerEnd < 0)
            return;
        // Header names are case-insensitive, hence the lower-case search; lowering keeps the
        // positions, so the index fits the original bytes. The 15 is the length of
        // "content-length:", so "Content-Length: 42" yields " 42", trimmed to 42. Without the
        // header the body counts as empty.
        const qsizetype lengthAt = m_request.toLower().indexOf("content-length:");
        const qint64 length
            = lengthAt < 0
                  ? 0
                  : m_request.mid(lengthAt + 15, m_request.indexOf('\r', lengthAt) - lengthAt - 15)
                        .trimmed()
                        .toLongLong();
        // The 4 is the blank line's "\r\n\r\n", which headerEnd points at the start of.
        if (m_request.size() < headerEnd + 4 + length)
            return;
        m_started = true;
        start();
    }

    // Without a length the reply promises "Connection: close", so the end of the connection is
    // what ends the body. With a length the client can tell how many bytes are still due.
    void head(const QByteArray &contentType, qint64 length = -1)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
        head += length >= 0 ? "Content-Length: " + QByteArray::number(length) + "\r\n"
                            : QByteArray("Connection: close\r\n");
        m_socket->write(head + "\r\n");
    }

    // Sends the headers and sets up m_next, the source that fill draws the body from. The branches
    // that return early leave m_next empty: fill then does nothing and the connection stays open,
    // which is the stall those cases need.
    void start()
    {
        if (m_case == QLatin1String("silent"))
            return;
        if (m_case == QLatin1String("headers-then-silence")) {
            head("application/x-ndjson");
            return;
        }
        if (m_case == QLatin1String("huge-content-length")) {
            head("application/x-ndjson", 100LL * 1000 * 1000 * 1000);
            m_socket->write(ollamaLine("kept"));
            return;
        }
        if (m_case == QLatin1String("no-line-feed")) {
            head("application/x-ndjson");
            const QByteArray block(MiB, 'x');
            // The same block is handed out again and again, so the server holds one block and not
            // the whole 200 MB.
            m_next = [this, block] {
                return take(block);
            };
        } else if (m_case == QLatin1String("lines-never-done")) {
            head("application/x-ndjson");
            QByteArray block;
            // A line here is 1,071 bytes, so the block ends up with 980 lines, or 1,049,580 bytes.
            // Since take cuts by bytes, the stream ends inside a line: after 190 blocks, 579,800
            // bytes remain, which is 541 lines and 389 bytes of another.
            const QByteArray line = ollamaLine(QByteArray(1000, 'x'));
            while (block.size() < MiB)
                block += line;
            m_next = [this, block] {
                return take(block);
            };
        } else if (m_case == QLatin1String("document-too-big")) {
            const QByteArray start = "{\"choices\":[{\"message\":{\"content\":\"";
            const QByteArray end = "\"},\"finish_reason\":\"stop\"}]}";
            // The announced length must match what is sent: 35 bytes of start, 200,000,000 of
            // filler and 28 of end make 200,000,063. m_sent counts the filler alone, so start and
            // end have to be added here.
            head("application/json", start.size() + hostileBytes + end.size());
            m_socket->write(start);
            const QByteArray block(MiB, 'x');
            m_next = [this, block, end] {
                if (m_sent < hostileBytes)
                    return take(block);
                // Three stages: filler until m_sent reaches the limit, then the closing JSON once,
                // then an empty array, which makes fill close the connection. Without m_endSent
                // the closing JSON would be repeated without end.
                if (m_endSent)
                    return QByteArray();
                m_endSent = true;
                return end;
            };
        } else if (m_case == QLatin1String("broken-first-line")) {
            head("application/x-ndjson");
            // The string and the objects are left open before the line feed, so this line of
            // 1,048,500 bytes is not valid JSON, while the 2,000 lines after it are.
            QByteArray body = "{\"message\":{\"content\":\"" + QByteArray(MiB - 100, 'x') + "\n";
            for (int i = 0; i < 2000; ++i)
                body += ollamaLine("tok ");
            body += ollamaLine("", true);
            m_pieces = splitEvery(body, 16 * 1024);
            m_pace = 1;
        } else if (m_case == QLatin1String("trickled-long-line")) {
            head("application/x-ndjson");
            // The 60 leaves room for the envelope: 999,940 characters and 71 bytes around them
            // give 1,000,011 bytes with the line feed. With the 70-byte done line, that is 977
            // pieces of at most 1 KiB.
            const QByteArray body
                = ollamaLine(QByteArray(1000 * 1000 - 60, 'x')) + ollamaLine("", true);
            m_pieces = splitEvery(body, 1024);
            m_pace = 1;
        } else if (m_case == QLatin1String("keep-alive-then-text")) {
            head("text/event-stream");
            QByteArray body;
            while (body.size() < 5 * 1000 * 1000)
                body += ": keep-alive\n\n";
            body += "data: {\"choices\":[{\"delta\":{\"content\":\"at last\"},"
                    "\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
            m_pieces = splitEvery(body, 2500);
            // A pace of 0 still goes through the timer, so the event loop runs between writes,
            // unlike the default of -1, which lets fill write on without waiting.
            m_pace = 0;
        } else if (m_case == QLatin1String("closed-mid-line")) {
            head("application/x-ndjson");
            // No pace is set, so fill writes this piece and asks for the next in the same loop;
            // the empty answer closes the connection right after the unfinished line.
            m_pieces = {ollamaLine("kept") + "{\"message\":{\"content\":\"cut"};
        } else if (m_case == QLatin1String("error-event")) {
            head("text/event-stream");
            m_pieces = {"event: content_block_delta\ndata: {\"type\":\"content_block_delta\","
                        "\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"kept\"}}\n\n"
                        "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":"
                        "\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n"};
        }
        // The cases that listed pieces get a source that walks through them and then returns an
        // empty array, the same end signal that take gives.
        if (!m_next) {
            m_next = [this] {
                return m_piece < m_pieces.size() ? m_pieces.at(m_piece++) : QByteArray();
            };
        }
        fill();
    }

    // Hands out the block, shortened at the end so that the total is exactly hostileBytes, and an
    // empty array after that. m_sent advances here, before the bytes reach the socket.
    QByteArray take(const QByteArray &block)
    {
        if (m_sent >= hostileBytes)
            return {};
        const QByteArray piece = block.left(qMin(qint64(block.size()), hostileBytes - m_sent));
        m_sent += piece.size();
        return piece;
    }

    static QList<QByteArray> splitEvery(const QByteArray &data, qsizetype size)
    {
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < data.size(); at += size)
            pieces.append(data.mid(at, size));
        return pieces;
    }

    // Keeps a little in the socket's buffer: the client's reading sets the pace.
    void fill()
    {
        if (!m_next || m_waiting)
            return;
        // The check comes before each write, so up to 4 MiB wait in the buffer plus the one block
        // that crosses the mark. When the buffer is full the loop ends, and bytesWritten brings
        // fill back once the client has read on.
        while (m_socket->bytesToWrite() < 4 * MiB) {
            const QByteArray piece = m_next();
            if (piece.isEmpty()) {
                m_pacer.stop();
                // Clearing the source turns later calls from bytesWritten into no-ops while the
                // buffer drains; disconnectFromHost closes the connection after the pending bytes
                // are written.
                m_next = nullptr;
                m_socket->disconnectFromHost();
                return;
            }
            m_socket->write(piece);
            if (m_pace >= 0) {
                // Pushes the piece out now, so that it does not wait in the buffer to be joined
                // with the next one.
                m_socket->flush();
                m_waiting = true;
                // The timer repeats, so it is connected and started for the first paced piece and
                // then keeps ticking. Connecting again for later pieces would run the handler
                // several times per tick.
                if (!m_pacer.isActive()) {
                    connect(&m_pacer, &QTimer::timeout, this, [this] {
                        m_waiting = false;
                        fill();
                    });
                    m_pacer.setTimerType(Qt::PreciseTimer);
                    m_pacer.start(m_pace);
                }
                return;
            }
        }
    }

    QTcpSocket *m_socket;
    QString m_case;
    QByteArray m_request;
    bool m_started = false;
    // Returns the next bytes of the body; an empty array means the body is over. A null function
    // means there is no body to send, either not yet, not any more or not in this case.
    std::function<QByteArray()> m_next;
    QList<QByteArray> m_pieces;
    qsizetype m_piece = 0;
    qint64 m_sent = 0;
    bool m_endSent = false;
    int m_pace = -1; // >= 0: one piece per this many milliseconds
    bool m_waiting = false;
    QTimer m_pacer;
};

// Runs until orchestrate kills the process. Port 0 lets the system pick a free one, and the port
// number is the first line on stdout because orchestrate reads it from there.
int serve(const QString &caseName)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 2;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Sends small pieces at once instead of letting TCP gather them, which would hide the
            // trickle from the client.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            new Playback(socket, caseName);
        }
    });
    std::printf("%d\n", server.serverPort());
    // Output to a pipe is buffered, so without the flush orchestrate would wait in vain for the
    // port.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------------------------------------
// The client side.

// The peak resident memory of this process in MiB, or -1 where it cannot be read.
double peakResidentMiB()
{
#if defined(Q_OS_LINUX)
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // The value follows in kB: "VmHWM:   20480 kB" becomes "20480" and then 20.0 MiB.
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
#elif defined(Q_OS_MACOS)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / double(MiB); // bytes on macOS
#elif defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // KiB elsewhere
#else
    return -1;
#endif
}

// User and system time of the whole process, all its threads included, so the network layer's work
// counts too. Where it cannot be read, both calls give -1 and the difference in the table is 0.
double cpuSeconds()
{
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    return -1;
#endif
}

std::unique_ptr<Tesselo::LLMCore::Provider> makeProvider(const QString &name)
{
    using namespace Tesselo::Providers;
    if (name == QLatin1String("LM Studio"))
        return std::make_unique<LMStudioProvider>();
    if (name == QLatin1String("Claude"))
        return std::make_unique<ClaudeProvider>();
    return std::make_unique<OllamaProvider>();
}

// Counts the reads the request handler hands to the provider.
class CountingProvider final : public Tesselo::LLMCore::Provider
{
public:
    // The members are initialised in the order of their declaration, so inner must stay declared
    // before m_description, which reads from it. The description is a copy because one of its
    // flags is changed here.
    explicit CountingProvider(std::unique_ptr<Tesselo::LLMCore::Provider> provider)
        : inner(std::move(provider))
        , m_description(inner->description())
    {
        m_description.listsModels = false;
    }
    const Tesselo::LLMCore::ProviderDescription &description() const override
    {
        return m_description;
    }
    // Left empty so that the body runClient has built, with its model and stream fields, goes out
    // as it is.
    void prepareRequest(QJsonObject &, Tesselo::LLMCore::RequestType) override {}
    bool handleResponse(QNetworkReply *reply, QString &text) override
    {
        ++reads;
        // --busy: the client's event loop stands still for 3 s after the first read, as when the
        // GUI thread is held up; what the network layer buffers meanwhile shows in the peak.
        if (busy && reads == 1)
            QThread::sleep(3);
        return inner->handleResponse(reply, text);
    }
    QStringList validateRequest(const QJsonObject &, Tesselo::LLMCore::TemplateType) override
    {
        return {};
    }
    QString apiKey() const override { return {}; }
    void prepareNetworkRequest(QNetworkRequest &request) const override
    {
        inner->prepareNetworkRequest(request);
    }

    std::unique_ptr<Tesselo::LLMCore::Provider> inner;
    Tesselo::LLMCore::ProviderDescription m_description;
    int reads = 0;
    bool busy = false;
};

int runClient(const Case &c, quint16 port, bool busy)
{
    const double startMiB = peakResidentMiB();
    // Declared before the handler and the config, so it is destroyed after them: the config holds
    // a plain pointer to it.
    const auto provider
        = std::make_unique<CountingProvider>(makeProvider(QLatin1String(c.provider)));
    provider->busy = busy;
    Tesselo::LLMCore::RequestHandler handler;
    Tesselo::LLMCore::LLMConfig config;
    config.url
        = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(provider->chatEndpoint()));
    config.provider = provider.get();
    config.providerRequest = QJsonObject{{"model", "m"}, {"stream", c.stream}};
    config.requestType = Tesselo::LLMCore::RequestType::Chat;

    int emissions = 0;
    qsizetype textChars = 0;
    QString kept;
    QString outcome;
    QObject::connect(&handler,
                     &Tesselo::LLMCore::RequestHandler::completionReceived,
                     [&](const QString &text, const QJsonObject &, bool) {
                         ++emissions;
                         // Kept, as a chat receiver keeps the text it shows.
                         kept = text;
                         // Replaces the count instead of adding to it, so the table shows the
                         // length of the last text received, not the sum of all emissions.
                         textChars = text.size();
                     });
    QObject::connect(&handler,
                     &Tesselo::LLMCore::RequestHandler::requestFinished,
                     [&](const QString &, bool success, const QString &error) {
                         outcome = success ? QStringLiteral("success") : error;
                         QCoreApplication::quit();
                     });
    QElapsedTimer clock;
    clock.start();
    // Taken right before sending, so the start of the process and the setup of the provider are
    // not counted.
    const double cpuAtStart = cpuSeconds();
    handler.sendLLMRequest(config, QJsonObject{{"id", "hostile"}});
    QCoreApplication::exec();

    std::printf("%-22s %-42s %8.2f %7.2f %9.1f %9.1f %10lld %6d %6d\n",
                c.name,
                qPrintable(outcome.left(42)),
                clock.elapsed() / 1000.0,
                cpuSeconds() - cpuAtStart,
                startMiB,
                peakResidentMiB(),
                qlonglong(textChars),
                provider->reads,
                emissions);
    std::fflush(stdout);
    return 0;
}

int orchestrate(const QString &only, bool busy)
{
    std::printf("Each case: a server process and a client process of its own. Peak = the "
                "client's peak resident memory (VmHWM); base = before the request; reads = "
                "reads handed to the provider; emits = texts passed to the receiver.\n\n");
    std::printf("%-22s %-42s %8s %7s %9s %9s %10s %6s %6s\n",
                "case",
                "how it ended",
                "time s",
                "cpu s",
                "base MiB",
                "peak MiB",
                "text chars",
                "reads",
                "emits");
    // The clients write their rows to the same stdout through forwarded channels. Unflushed, the
    // heading could come out after them when the output goes to a file or pipe.
    std::fflush(stdout);
    const QString self = QCoreApplication::applicationFilePath();
    for (const Case &c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        QProcess server;
        server.start(self, {QStringLiteral("--serve"), QLatin1String(c.name)});
        if (!server.waitForReadyRead(10000)) {
            std::printf("%-22s server did not start\n", c.name);
            continue;
        }
        const QByteArray port = server.readLine().trimmed();
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        // Without --busy the last argument is an empty string, which main ignores since it looks
        // for the exact word.
        client.start(self,
                     {QStringLiteral("--client"),
                      QLatin1String(c.name),
                      QString::fromLatin1(port),
                      busy ? QStringLiteral("--busy") : QString()});
        // No time limit, because the inactivity cases outlast the default of 30 s.
        client.waitForFinished(-1);
        server.kill();
        server.waitForFinished();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--serve"))
        return serve(arguments.at(2));
    const bool busy = arguments.contains(QStringLiteral("--busy"));
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("--client")) {
        const Case *c = findCase(arguments.at(2));
        return c ? runClient(*c, quint16(arguments.at(3).toUInt()), busy) : 2;
    }
    // Index 0 is the program itself, so a found option is above 0 and a missing one is -1. With no
    // name after --only, value gives an empty string and all cases run; an unknown name matches
    // none, and just the heading is printed.
    const qsizetype only = arguments.indexOf(QStringLiteral("--only"));
    return orchestrate(only > 0 ? arguments.value(only + 1) : QString(), busy);
}
