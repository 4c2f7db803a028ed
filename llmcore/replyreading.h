#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QJsonObject;
class QNetworkReply;
QT_END_NAMESPACE

namespace Tesselo::LLMCore {

// What is known about reading one model reply, kept with the reply (as its child) so that the
// shared, stateless providers find it there on every read. The request handler attaches it when
// it sends the request, with the kind of body the request asked for.
class ReplyReading : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        Stream,   // the request asked for streaming: lines, each read as soon as it is whole
        Document, // one JSON document, read when the reply has finished
    };
    // A bound on what the server can make the client hold, passed by this reply.
    enum class Bound { None, Line, Text };

    // The kind a request body asks for: "stream" true streams, anything else is one document.
    static Kind kindOf(const QJsonObject &requestBody);

    static ReplyReading *attach(QNetworkReply *reply, Kind kind);
    // The state attached to the reply, or null.
    static ReplyReading *find(QNetworkReply *reply);
    // The state attached to the reply. A reply nobody attached one to (one the request handler
    // did not send) gets one now: read as a stream while it is still arriving, as a document
    // when it has arrived whole.
    static ReplyReading *of(QNetworkReply *reply);

    // The log text naming a bound: "a line of the reply is longer than 1 MiB".
    static QString describe(Bound bound);

    Kind kind = Kind::Stream;
    // Whether the reply's HTTP status has been looked at: an error status brings an error
    // document, whatever the request asked for.
    bool statusSeen = false;
    // Stream: the start of a line whose line feed has not arrived. Document: the body so far.
    QByteArray pending;
    // Reused for taking bytes out of the reply.
    QByteArray scratch;
    // The last error the server reported inside its reply, for the request's outcome.
    QString serverError;
    Bound boundPassed = Bound::None;
    // Whatever a provider works out once per reply from its request (Ollama: which of its reply
    // shapes the endpoint answers with); -1 until set.
    int providerVariant = -1;

private:
    ReplyReading(QNetworkReply *reply, Kind kind);
};

} // namespace Tesselo::LLMCore
