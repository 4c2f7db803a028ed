// tesselo-fake-ollama: the test model server on a chosen port, answering as a local Ollama
// server does, for trying Tesselo by hand without a model (tesselo-cli doctor, the host's
// completion and chat). Not run by the tests.
//
//   tesselo-fake-ollama [--port N] [--delay MS] [--quiet] [--completion TEXT]
//
// It lists the plug-in's default model and a base model beside it, streams a short completion
// (--completion, "a + b" by default) from /api/generate and a short chat reply in Markdown, with
// a code block, from /api/chat ("stream": false gets one document), and answers a model it does
// not have with Ollama's 404.

#include "support/testmodelserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

using TestSupport::RecordedRequest;
using TestSupport::ScriptedReply;
using TestSupport::TestModelServer;

namespace {

// The first is the default model of both code completion and chat.
const QStringList installedModels{QStringLiteral("qwen2.5-coder:7b"),
                                  QStringLiteral("qwen2.5-coder:1.5b-base")};

// Ends every object with a newline, the framing a streamed reply needs. The 404 and the unstreamed
// reply go through it too, where the newline is harmless whitespace after the JSON.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Called anew for each piece, but a reply's pieces are all built before the first is sent. Their
// times therefore lie close together whatever --delay says.
QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// main() calls this once for a fixed route, so modified_at stays at the program's start time.
// Apart from the name, the entries carry the same made-up details.
QByteArray modelList()
{
    QJsonArray models;
    for (const QString &name : installedModels) {
        models.append(QJsonObject{
            {QLatin1String("name"), name},
            {QLatin1String("model"), name},
            {QLatin1String("modified_at"), now()},
            {QLatin1String("size"), 1000000},
            {QLatin1String("details"),
             QJsonObject{{QLatin1String("family"), QStringLiteral("qwen2")},
                         {QLatin1String("format"), QStringLiteral("gguf")}}},
        });
    }
    // Indented output is fine here, as the listing is one document and is not split into lines by
    // the client.
    return QJsonDocument(QJsonObject{{QLatin1String("models"), models}}).toJson();
}

// The last line of a generation, with the figures Ollama reports.
QJsonObject doneFields(QJsonObject object, int pieces)
{
    // The object came in by value, so these fields are added to a copy and the caller's object
    // keeps its own.
    object.insert(QLatin1String("done"), true);
    object.insert(QLatin1String("done_reason"), QStringLiteral("stop"));
    // Both durations are constants and do not follow --delay; only eval_count depends on the
    // reply.
    object.insert(QLatin1String("total_duration"), 100000000);
    object.insert(QLatin1String("eval_count"), pieces);
    object.insert(QLatin1String("eval_duration"), 50000000);
    return object;
}

// Serves both endpoints: the model is checked first, then the reply is cut into words, and each
// word is wrapped in the shape the endpoint uses. The same words feed the streamed and the
// unstreamed form, so both give the same text.
ScriptedReply generation(const RecordedRequest &request, int delayMs, const QString &completion)
{
    const QJsonObject body = request.json();
    const QString model = body.value(QLatin1String("model")).toString();
    // The match is exact, tag included: "qwen2.5-coder" alone gets the 404. So does a body without
    // a model, which reads as an empty name.
    if (!installedModels.contains(model)) {
        return ScriptedReply::json(
            404,
            line(QJsonObject{
                {QLatin1String("error"),
                 QStringLiteral("model \"%1\" not found, try pulling it first").arg(model)}}));
    }
    // The responder in main() lets only two paths through, so whatever is not chat is
    // /api/generate.
    const bool chat = request.pathOnly() == "/api/chat";
    // The pieces are joined without a separator, so spaces and line breaks must be part of the
    // words themselves. A completion is sent as a single piece, however long.
    const QStringList words = chat ? QStringList{QStringLiteral("Hello!"),
                                                 QStringLiteral(" This"),
                                                 QStringLiteral(" is"),
                                                 QStringLiteral(" a"),
                                                 QStringLiteral(" **stand-in**"),
                                                 QStringLiteral(" model"),
                                                 QStringLiteral(" server."),
                                                 QStringLiteral(" A loop, for example:\n\n"),
                                                 QStringLiteral("```cpp\n"),
                                                 QStringLiteral("for (int i = 0; i < 3; ++i)\n"),
                                                 QStringLiteral("    qDebug() << i;\n"),
                                                 QStringLiteral("```\n\n"),
                                                 QStringLiteral("It prints `0`, `1` and `2`.")}
                                   : QStringList{completion};

    // Wraps one text for the endpoint: chat nests it in a message with a role, generate puts it
    // directly under "response". It captures by reference, so it must not outlive this call.
    const auto piece = [&](const QString &text) {
        QJsonObject object{{QLatin1String("model"), model}, {QLatin1String("created_at"), now()}};
        if (chat) {
            object.insert(QLatin1String("message"),
                          QJsonObject{{QLatin1String("role"), QStringLiteral("assistant")},
                                      {QLatin1String("content"), text}});
        } else {
            object.insert(QLatin1String("response"), text);
        }
        return object;
    };

    // Without streaming the whole reply is one document.
    if (!body.value(QLatin1String("stream")).toBool(true))
        return ScriptedReply::json(200,
                                   line(doneFields(piece(words.join(QString())), words.size())));

    // A request that does not mention "stream" arrives here too, because the default above is
    // true. The chat reply becomes 13 pieces with "done" false and a closing one, 14 lines in all;
    // a completion becomes 2.
    QList<QByteArray> pieces;
    for (const QString &word : words) {
        QJsonObject object = piece(word);
        object.insert(QLatin1String("done"), false);
        pieces.append(line(object));
    }
    // The closing line has empty text, so joining all pieces adds nothing to the reply. Its count
    // covers the words only: 13 for chat, 1 for a completion.
    pieces.append(line(doneFields(piece(QString()), words.size())));
    // The delay applies to streamed replies alone; the 404 and the single document are returned
    // without it.
    return ScriptedReply::stream(pieces).withDelay(delayMs);
}

} // namespace

// Exits with 2 for a bad option value and 1 when the port cannot be taken; otherwise it runs until
// the event loop ends.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesselo-fake-ollama"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers on 127.0.0.1 as a local Ollama server does, with canned replies, "
                       "for trying Tesselo without a model."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Listen on <port> (default 11434)."),
                                        QStringLiteral("port"),
                                        QStringLiteral("11434"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("Wait <ms> before each streamed piece "
                                                        "(default 30)."),
                                         QStringLiteral("ms"),
                                         QStringLiteral("30"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Do not print the requests."));
    const QCommandLineOption completionOption(
        QStringLiteral("completion"),
        QStringLiteral("Complete code with <text> (default \"a + b\")."),
        QStringLiteral("text"),
        QStringLiteral("a + b"));
    parser.addOptions({portOption, delayOption, quietOption, completionOption});
    // Handles --help and unknown options by itself and ends the program there, so the code below
    // sees only options that were declared.
    parser.process(app);

    // The flags catch text that is not a number, and the range test catches numbers that do not
    // fit. Without it 70000 would be cut to 4464 by the quint16 conversion below, and the server
    // would listen on a port nobody asked for.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool delayOk = false;
    const int delayMs = parser.value(delayOption).toInt(&delayOk);
    if (!portOk || port == 0 || port > 65535 || !delayOk || delayMs < 0) {
        std::fprintf(stderr, "tesselo-fake-ollama: --port takes 1 to 65535, --delay 0 or more\n");
        return 2;
    }

    TestModelServer server;
    if (!server.listenOn(quint16(port))) {
        std::fprintf(stderr,
                     "tesselo-fake-ollama: cannot listen on 127.0.0.1:%u (is a server running "
                     "there already?)\n",
                     port);
        return 1;
    }
    // The listing and the root page are the same for every request, so fixed routes are enough.
    // Generation depends on the body and goes through the responder.
    server.setRoute("/api/tags", ScriptedReply::json(200, modelList()));
    server.setRoute("/", ScriptedReply::text(200, "Ollama is running"));
    const QString completion = parser.value(completionOption);
    // Both values are captured by copy, so the responder does not depend on main()'s local
    // variables.
    server.setResponder(
        [delayMs, completion](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.method == "POST"
                && (request.pathOnly() == "/api/generate" || request.pathOnly() == "/api/chat")) {
                return generation(request, delayMs, completion);
            }
            // No reply from here for other requests, such as a GET on /api/chat; the server deals
            // with them without this responder.
            return std::nullopt;
        });

    QTextStream out(stdout);
    out << "tesselo-fake-ollama: listening on " << server.baseUrl()
        << " (models: " << installedModels.join(QStringLiteral(", ")) << ")\n";
    // The stream is buffered, so without a flush the line could stay unseen while the program
    // waits for requests.
    out.flush();
    if (!parser.isSet(quietOption)) {
        // The lambda holds the output stream by reference. That works because main() stays in
        // exec(), with the stream alive, while requests come in.
        QObject::connect(&server,
                         &TestModelServer::requestReceived,
                         &app,
                         [&out](const RecordedRequest &request) {
                             // A request without a model, such as one for /api/tags, reads as an
                             // empty name and is printed with its method and path only.
                             const QString model
                                 = request.json().value(QLatin1String("model")).toString();
                             out << request.method << ' ' << request.path;
                             if (!model.isEmpty())
                                 out << " (model " << model << ')';
                             out << '\n';
                             out.flush();
                         });
    }
    // Ctrl+C ends the program as it is; the system closes its connections.
    return app.exec();
}
