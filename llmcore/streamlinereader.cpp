#include "streamlinereader.h"

#include <QByteArray>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QScopeGuard>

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
        handler.onObject(document.object());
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
        handler.onObject(document.object());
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

// Reads one line, line feed included, into the front of scratch and returns its length. Reading
// into reused memory keeps a long stream from costing an allocation per line.
qsizetype readOneLine(QIODevice *device, QByteArray &scratch)
{
    qsizetype length = 0;
    for (;;) {
        if (scratch.size() - length < 2)
            scratch.resize(qMax<qsizetype>(4096, scratch.size() * 2));
        // Without data in the device's own buffer QIODevice::readLine falls back to reading
        // byte by byte; a peek fills the buffer first.
        if (device->QIODevice::bytesAvailable() == 0) {
            char first;
            device->peek(&first, 1);
        }
        const qint64 count = device->readLine(scratch.data() + length, scratch.size() - length);
        if (count <= 0)
            break;
        length += count;
        if (scratch.at(length - 1) == '\n')
            break;
    }
    return length;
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

    while (reply->canReadLine()) {
        const QByteArrayView line(scratch.constData(), readOneLine(reply, scratch));
        if (line.isEmpty())
            break;
        if (readLine(line, true, handler) == LineResult::Used)
            continue;
        if (replyFinished) {
            readDocument(line.toByteArray() + reply->readAll(), handler);
        } else {
            // The document is still arriving: leave its first line where the next call finds it.
            for (qsizetype i = line.size(); i-- > 0;)
                reply->ungetChar(line.at(i));
        }
        return;
    }

    if (!replyFinished || reply->bytesAvailable() <= 0)
        return;

    // A finished reply's last line need not end with a line feed.
    const QByteArray rest = reply->readAll();
    if (readLine(rest, true, handler) == LineResult::OpensDocument)
        readDocument(rest, handler);
}

} // namespace Tesselo::LLMCore
