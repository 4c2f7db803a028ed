#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace Tesselo::LLMCore {

// Reads the JSON objects of a model server's reply as they arrive, for line streams
// (newline-delimited JSON, server-sent events) and for replies that are one JSON document,
// possibly spread over several lines.
//
// Providers are shared by every request in flight, so nothing is kept here between calls: bytes
// that cannot be used yet (an incomplete last line, a document still arriving) are left unread in
// the reply itself and read on the next call. Call it on every readyRead and once more after the
// reply finished if bytes remain; the same bytes split anywhere then give the same objects in the
// same order.
class StreamLineReader
{
public:
    class Handler
    {
    public:
        // The JSON text a line carries, or an empty view for a line without one (blank lines,
        // comments, event names, end markers). The line comes without its line terminator.
        virtual QByteArrayView payloadOf(QByteArrayView line) = 0;
        // `json` is the text the object was read from, valid only during the call.
        virtual void onObject(const QJsonObject &object, QByteArrayView json) = 0;
        // A line whose payload is not a JSON object.
        virtual void onUnreadable(QByteArrayView line) { Q_UNUSED(line) }

    protected:
        ~Handler() = default;
    };

    static void read(QIODevice *reply, bool replyFinished, Handler &handler);

    // The line without a trailing "\n" or "\r\n".
    static QByteArrayView chopLineEnd(QByteArrayView line);
    // Empty or only white space; cheap for the usual line that starts with a printable byte.
    static bool isBlank(QByteArrayView line)
    {
        return line.isEmpty() || (startsWithSpace(line) && line.trimmed().isEmpty());
    }
    // Appends the text of a JSON string whose body (the bytes between its quotes, taken from a
    // document that parsed) holds no quote and no backslash, and so no escape: its bytes are the
    // text. Spares the allocation of reading the value back out of the parsed object.
    static void appendPlainString(QString &text, QByteArrayView body);
    // The body holds neither a quote nor a backslash.
    static bool isPlainStringBody(QByteArrayView body);

    static bool startsWithSpace(QByteArrayView line)
    {
        const char c = line.isEmpty() ? 'x' : line.front();
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
};

} // namespace Tesselo::LLMCore
