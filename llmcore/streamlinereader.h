#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Tesselo::LLMCore {

class ReplyReading;

// Reads the JSON objects of a model server's reply as they arrive, by the kind of body the
// request asked for (ReplyReading): a stream line by line (newline-delimited JSON, server-sent
// events), each line as soon as its line feed is there; a document whole, once the reply has
// finished (and line by line only if it is not one document).
//
// Providers are shared by every request in flight, so what must outlive a call (the start of a
// line still arriving, a document still arriving) is kept in the reply's ReplyReading. Every
// read takes all the reply holds, so Qt's buffer holds only what arrived since the last read and
// the reader only the start of one line; only bytes that arrived since the last read are
// searched for a line feed. Call it on every readyRead and once more after the reply finished;
// the same bytes split anywhere then give the same objects in the same order.
class StreamLineReader
{
public:
    class Handler
    {
    public:
        // `text` is the reply's model text, which the handler appends to.
        explicit Handler(QString &text)
            : text(text)
        {}

        // The JSON text a line carries, or an empty view for a line without one (blank lines,
        // comments, event names, end markers). The line comes without its line terminator.
        virtual QByteArrayView payloadOf(QByteArrayView line) = 0;
        // `json` is the text the object was read from, valid only during the call.
        virtual void onObject(const QJsonObject &object, QByteArrayView json) = 0;
        // A line whose payload is not a JSON object.
        virtual void onUnreadable(QByteArrayView line) { Q_UNUSED(line) }

        // Keeps the error the server reported in its reply: a reply that ends without the
        // model's end marker fails with it.
        void serverError(const QString &message);
        // Whether the server reported an error earlier in this reply.
        bool hadServerError() const;

        QString &text;

    protected:
        ~Handler() = default;

    private:
        friend class StreamLineReader;
        ReplyReading *m_reading = nullptr;
    };

    static void read(QNetworkReply *reply, Handler &handler);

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
    // Where the last `c` before `end` is, or -1.
    static qsizetype lastIndexOf(QByteArrayView data, char c, qsizetype end);
    // Whether `word` occurs in the first `end` bytes of `data`.
    static bool containsBefore(QByteArrayView data, QByteArrayView word, qsizetype end);

    static bool startsWithSpace(QByteArrayView line)
    {
        const char c = line.isEmpty() ? 'x' : line.front();
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
};

} // namespace Tesselo::LLMCore
