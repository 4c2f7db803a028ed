#include "streamlinereader.h"

#include <QByteArray>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QScopeGuard>

#include <cstring>

namespace Tesselo::LLMCore {

namespace {

enum class LineResult { Used, OpensDocument };

bool startsDocument(QByteArrayView line)
{
    const QByteArrayView trimmed = line.trimmed();
    return trimmed.startsWith('{') || trimmed.startsWith('[');
}

// A bare line that opens a JSON object but does not close it is the first line of a document
// spread over several lines (an indented non-streamed reply); it is only reported as such while
// more data can still follow.
LineResult
readLine(QByteArrayView rawLine, bool mayOpenDocument, StreamLineReader::Handler &handler)
{
    const QByteArrayView line = StreamLineReader::chopLineEnd(rawLine);
    const QByteArrayView payload = handler.payloadOf(line);
    if (payload.isEmpty())
        return LineResult::Used;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(payload.data(), payload.size()), &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        handler.onObject(document.object(), payload);
        return LineResult::Used;
    }
    if (mayOpenDocument && startsDocument(line))
        return LineResult::OpensDocument;
    handler.onUnreadable(line);
    return LineResult::Used;
}

void readDocument(const QByteArray &rest, StreamLineReader::Handler &handler)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(rest, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        handler.onObject(document.object(), rest);
        return;
    }
    // Not one document after all: whatever can be read line by line still counts.
    qsizetype start = 0;
    while (start < rest.size()) {
        qsizetype end = rest.indexOf('\n', start);
        if (end < 0)
            end = rest.size();
        readLine(QByteArrayView(rest).sliced(start, end - start), false, handler);
        start = end + 1;
    }
}

// QByteArrayView::indexOf(char) goes through the general substring search; lines are short and
// many, so the plain byte search is worth calling directly.
qsizetype nextLineFeed(QByteArrayView data, qsizetype from)
{
    const void *found = std::memchr(data.data() + from, '\n', size_t(data.size() - from));
    return found ? static_cast<const char *>(found) - data.data() : -1;
}

// Copies the front of the reply's unread data (`available` bytes) into scratch, far enough to
// hold at least one complete line or else all of it, and returns the view of it.
QByteArrayView peekLines(QIODevice *device, qint64 available, QByteArray &scratch)
{
    qint64 window = 16 * 1024;
    for (;;) {
        const qint64 wanted = qMin(window, available);
        if (scratch.size() < wanted)
            scratch.resize(wanted);
        const qint64 peeked = device->peek(scratch.data(), wanted);
        if (peeked <= 0)
            return {};
        const QByteArrayView data(scratch.constData(), peeked);
        if (peeked >= available || data.lastIndexOf('\n') >= 0)
            return data;
        // A line longer than the window: look further only once the whole line is there, so a
        // long line arriving in small pieces is not copied again on every piece.
        if (!device->canReadLine())
            return data;
        window *= 2;
    }
}

} // namespace

QByteArrayView StreamLineReader::chopLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool StreamLineReader::isPlainStringBody(QByteArrayView body)
{
    for (const char c : body) {
        if (c == '"' || c == '\\')
            return false;
    }
    return true;
}

void StreamLineReader::appendPlainString(QString &text, QByteArrayView body)
{
    const QLatin1StringView latin1(body.data(), body.size());
    if (QtPrivate::isAscii(latin1))
        text.append(latin1);
    else
        text.append(QString::fromUtf8(body));
}

void StreamLineReader::read(QIODevice *reply, bool replyFinished, Handler &handler)
{
    if (!reply)
        return;

    // Scratch memory only: it holds no bytes from one call to the next. Taken out of the
    // thread's slot while in use, so a nested call (a handler running an event loop) gets its own.
    thread_local QByteArray threadScratch;
    QByteArray scratch;
    scratch.swap(threadScratch);
    const auto giveBack = qScopeGuard([&] { threadScratch.swap(scratch); });

    // Complete lines are taken in blocks: peeked, handled, then skipped in the reply, so that a
    // long stream costs no device call per line.
    qint64 available = reply->bytesAvailable();
    while (available > 0) {
        const QByteArrayView data = peekLines(reply, available, scratch);
        qsizetype start = 0;
        for (qsizetype newline = nextLineFeed(data, 0); newline >= 0;
             newline = nextLineFeed(data, start)) {
            const QByteArrayView line = data.sliced(start, newline + 1 - start);
            if (readLine(line, true, handler) == LineResult::OpensDocument) {
                // A document that is still arriving stays unread where the next call finds it;
                // a finished reply has all of it.
                reply->skip(start);
                if (replyFinished)
                    readDocument(reply->readAll(), handler);
                return;
            }
            start = newline + 1;
        }
        if (start == 0)
            break; // only the start of a line so far
        reply->skip(start);
        const bool sawAll = data.size() >= available;
        available -= start;
        if (sawAll && available > 0)
            break; // what is left is the start of a line
    }

    if (!replyFinished || available <= 0)
        return;

    // A finished reply's last line need not end with a line feed.
    const QByteArray rest = reply->readAll();
    if (readLine(rest, true, handler) == LineResult::OpensDocument)
        readDocument(rest, handler);
}

} // namespace Tesselo::LLMCore
