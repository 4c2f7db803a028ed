#include "streamlinereader.h"

#include "replylimits.h"
#include "replyreading.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace Tesselo::LLMCore {

namespace {

using Handler = StreamLineReader::Handler;

// How much is taken out of the reply at a time: what the reader holds besides the start of a
// line is never more than this.
constexpr qint64 blockBytes = 64 * 1024;

// std::memchr rather than QByteArrayView::indexOf(char), which goes through the general
// substring search: lines are short and many.
qsizetype nextLineFeed(QByteArrayView data, qsizetype from)
{
    const void *found = std::memchr(data.data() + from, '\n', size_t(data.size() - from));
    return found ? static_cast<const char *>(found) - data.data() : -1;
}

bool isAscii(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        if (word & highBits)
            return false;
    }
    for (; at < end; ++at) {
        if (static_cast<unsigned char>(*at) >= 0x80)
            return false;
    }
    return true;
}

// The next block of the reply's bytes, read into the reading's scratch buffer; empty when the
// reply holds nothing more.
QByteArrayView takeBlock(QNetworkReply *reply, ReplyReading &reading)
{
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return {};
    const qint64 wanted = qMin(available, blockBytes);
    if (reading.scratch.size() < wanted)
        reading.scratch.resize(wanted);
    const qint64 got = reply->read(reading.scratch.data(), wanted);
    return got > 0 ? QByteArrayView(reading.scratch.constData(), got) : QByteArrayView();
}

// Past a bound nothing more is kept: the request handler ends the request.
void drain(QNetworkReply *reply)
{
    while (reply->bytesAvailable() > 0) {
        if (reply->skip(reply->bytesAvailable()) <= 0)
            break;
    }
}

bool pass(ReplyReading &reading, ReplyReading::Bound bound)
{
    reading.boundPassed = bound;
    reading.pending = QByteArray();
    return false;
}

void readLine(QByteArrayView rawLine, Handler &handler)
{
    const QByteArrayView line = StreamLineReader::chopLineEnd(rawLine);
    const QByteArrayView payload = handler.payloadOf(line);
    if (payload.isEmpty())
        return;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(payload.data(), payload.size()), &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject())
        handler.onObject(document.object(), payload);
    else
        handler.onUnreadable(line);
}

// Reads one line with its line terminator; false once a bound is passed.
bool readCompleteLine(QByteArrayView line, ReplyReading &reading, Handler &handler)
{
    if (StreamLineReader::chopLineEnd(line).size() > ReplyLimits::maxLineBytes)
        return pass(reading, ReplyReading::Bound::Line);
    readLine(line, handler);
    if (handler.text.size() > ReplyLimits::maxReplyTextChars)
        return pass(reading, ReplyReading::Bound::Text);
    return true;
}

// Reads the lines that `data` completes and keeps the start of the last one; false once a bound
// is passed. Only `data` is searched for line feeds: the kept start holds none.
bool consumeLines(QByteArrayView data, ReplyReading &reading, Handler &handler)
{
    // A "\r" that may still stand before the line feed is not part of the line.
    constexpr qsizetype maxStart = ReplyLimits::maxLineBytes + 1;
    qsizetype start = 0;
    if (!reading.pending.isEmpty()) {
        const qsizetype newline = nextLineFeed(data, 0);
        const qsizetype taken = newline < 0 ? data.size() : newline + 1;
        if (newline < 0 && reading.pending.size() + taken > maxStart)
            return pass(reading, ReplyReading::Bound::Line);
        reading.pending.append(data.first(taken));
        if (newline < 0)
            return true;
        if (!readCompleteLine(reading.pending, reading, handler))
            return false;
        reading.pending.resize(0);
        start = taken;
    }
    for (qsizetype newline = nextLineFeed(data, start); newline >= 0;
         newline = nextLineFeed(data, start)) {
        if (!readCompleteLine(data.sliced(start, newline + 1 - start), reading, handler))
            return false;
        start = newline + 1;
    }
    if (data.size() - start > maxStart)
        return pass(reading, ReplyReading::Bound::Line);
    reading.pending.append(data.sliced(start));
    return true;
}

void readStream(QNetworkReply *reply, ReplyReading &reading, Handler &handler)
{
    for (QByteArrayView data = takeBlock(reply, reading); !data.isEmpty();
         data = takeBlock(reply, reading)) {
        if (!consumeLines(data, reading, handler)) {
            drain(reply);
            return;
        }
    }
    // A finished reply's last line need not end with a line feed.
    if (reply->isFinished() && !reading.pending.isEmpty()) {
        const QByteArray last = std::exchange(reading.pending, QByteArray());
        readCompleteLine(last, reading, handler);
    }
}

void readDocument(QNetworkReply *reply, ReplyReading &reading, Handler &handler)
{
    for (QByteArrayView data = takeBlock(reply, reading); !data.isEmpty();
         data = takeBlock(reply, reading)) {
        if (reading.pending.size() + data.size() > ReplyLimits::maxDocumentBytes) {
            pass(reading, ReplyReading::Bound::Text);
            drain(reply);
            return;
        }
        reading.pending.append(data);
    }
    if (!reply->isFinished() || reading.pending.isEmpty())
        return;

    const QByteArray body = std::exchange(reading.pending, QByteArray());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        handler.onObject(document.object(), body);
    } else {
        // Not one document after all: whatever can be read line by line still counts.
        qsizetype start = 0;
        while (start < body.size()) {
            qsizetype end = nextLineFeed(body, start);
            end = end < 0 ? body.size() : end + 1;
            readLine(QByteArrayView(body).sliced(start, end - start), handler);
            start = end;
        }
    }
    if (handler.text.size() > ReplyLimits::maxReplyTextChars)
        pass(reading, ReplyReading::Bound::Text);
}

} // namespace

void StreamLineReader::Handler::serverError(const QString &message)
{
    if (m_reading)
        m_reading->serverError = message;
}

bool StreamLineReader::Handler::hadServerError() const
{
    return m_reading && !m_reading->serverError.isEmpty();
}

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
    if (isAscii(body))
        text.append(QLatin1StringView(body.data(), body.size()));
    else
        text.append(QString::fromUtf8(body));
}

qsizetype StreamLineReader::lastIndexOf(QByteArrayView data, char c, qsizetype end)
{
    const std::string_view text(data.data(), size_t(qMin(end, data.size())));
    const size_t found = text.rfind(c);
    return found == std::string_view::npos ? -1 : qsizetype(found);
}

bool StreamLineReader::containsBefore(QByteArrayView data, QByteArrayView word, qsizetype end)
{
    const std::string_view text(data.data(), size_t(qMin(end, data.size())));
    return text.find(std::string_view(word.data(), size_t(word.size()))) != std::string_view::npos;
}

void StreamLineReader::read(QNetworkReply *reply, Handler &handler)
{
    if (!reply)
        return;
    ReplyReading &reading = *ReplyReading::of(reply);
    handler.m_reading = &reading;

    if (!reading.statusSeen) {
        // The first read comes after the headers. A refused request answers with an error
        // document, whatever the request asked for.
        reading.statusSeen = true;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
            reading.kind = ReplyReading::Kind::Document;
    }
    if (reading.boundPassed != ReplyReading::Bound::None) {
        drain(reply);
        return;
    }
    if (reading.kind == ReplyReading::Kind::Stream)
        readStream(reply, reading, handler);
    else
        readDocument(reply, reading, handler);
}

} // namespace Tesselo::LLMCore
