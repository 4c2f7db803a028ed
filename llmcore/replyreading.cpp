/*
 * Keeps reading state as a direct child of its network reply, so it is found from the reply alone
 * and deleted with it. The kind is set up front through attach, while of falls back on whether the
 * reply has finished.
 */
#include "replyreading.h"

#include "replylimits.h"

#include <QJsonObject>
#include <QNetworkReply>

namespace Tesselo::LLMCore {

ReplyReading::ReplyReading(QNetworkReply *reply, Kind kind)
    : QObject(reply)
    , kind(kind)
{}

ReplyReading::Kind ReplyReading::kindOf(const QJsonObject &requestBody)
{
    return requestBody.value(QLatin1String("stream")).toBool() ? Kind::Stream : Kind::Document;
}

ReplyReading *ReplyReading::attach(QNetworkReply *reply, Kind kind)
{
    if (ReplyReading *existing = find(reply)) {
        // Only the kind changes; pending bytes and flags stay, and the reply keeps a single state
        // object.
        existing->kind = kind;
        return existing;
    }
    return new ReplyReading(reply, kind);
}

ReplyReading *ReplyReading::find(QNetworkReply *reply)
{
    // Searching direct children is enough, since the constructor makes the reply the parent.
    return reply ? reply->findChild<ReplyReading *>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

ReplyReading *ReplyReading::of(QNetworkReply *reply)
{
    if (ReplyReading *existing = find(reply))
        return existing;
    return new ReplyReading(reply, reply->isFinished() ? Kind::Document : Kind::Stream);
}

QString ReplyReading::describe(Bound bound)
{
    switch (bound) {
    case Bound::Line:
        return QStringLiteral("a line of the reply is longer than %1 MiB")
            .arg(ReplyLimits::maxLineBytes / (1024 * 1024));
    case Bound::Text:
        return QStringLiteral("the reply's text is longer than %1 MiB")
            .arg(ReplyLimits::maxReplyTextChars / (1024 * 1024));
    case Bound::None:
        break;
    }
    return {};
}

} // namespace Tesselo::LLMCore
