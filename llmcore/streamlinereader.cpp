#include "streamlinereader.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonParseError>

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
LineResult readLine(QByteArrayView rawLine,
                    bool mayOpenDocument,
                    const StreamLineReader::PayloadOf &payloadOf,
                    const StreamLineReader::ObjectHandler &onObject,
                    const StreamLineReader::UnreadableHandler &onUnreadable)
{
    const QByteArrayView line = StreamLineReader::chopLineEnd(rawLine);
    const QByteArrayView payload = payloadOf(line);
    if (payload.isEmpty())
        return LineResult::Used;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(payload.data(), payload.size()), &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        onObject(document.object());
        return LineResult::Used;
    }
    if (mayOpenDocument && startsDocument(line))
        return LineResult::OpensDocument;
    onUnreadable(line);
    return LineResult::Used;
}

void readDocument(const QByteArray &rest,
                  const StreamLineReader::PayloadOf &payloadOf,
                  const StreamLineReader::ObjectHandler &onObject,
                  const StreamLineReader::UnreadableHandler &onUnreadable)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(rest, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        onObject(document.object());
        return;
    }
    // Not one document after all: whatever can be read line by line still counts.
    qsizetype start = 0;
    while (start < rest.size()) {
        qsizetype end = rest.indexOf('\n', start);
        if (end < 0)
            end = rest.size();
        readLine(QByteArrayView(rest).sliced(start, end - start),
                 false,
                 payloadOf,
                 onObject,
                 onUnreadable);
        start = end + 1;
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

void StreamLineReader::read(QIODevice *reply,
                            bool replyFinished,
                            const PayloadOf &payloadOf,
                            const ObjectHandler &onObject,
                            const UnreadableHandler &onUnreadable)
{
    if (!reply)
        return;

    while (reply->canReadLine()) {
        // The transaction lets a line that opens a document go back into the reply unread.
        reply->startTransaction();
        const QByteArray line = reply->readLine();
        if (readLine(line, true, payloadOf, onObject, onUnreadable) == LineResult::Used) {
            reply->commitTransaction();
            continue;
        }
        reply->rollbackTransaction();
        if (replyFinished)
            readDocument(reply->readAll(), payloadOf, onObject, onUnreadable);
        return;
    }

    if (!replyFinished || reply->bytesAvailable() <= 0)
        return;

    // A finished reply's last line need not end with a line feed.
    const QByteArray rest = reply->readAll();
    if (readLine(rest, true, payloadOf, onObject, onUnreadable) == LineResult::OpensDocument)
        readDocument(rest, payloadOf, onObject, onUnreadable);
}

} // namespace Tesselo::LLMCore
