#pragma once

#include "llmcore/replylimits.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

#include <optional>

namespace Tesselo::Providers {

// The blocking GET behind a provider's model listing. The settings dialogs wait for it, so it is
// bounded: the whole listing in time (a server that never answers, or trickles its answer, must
// not hold them) and the body in size (a server must not make us hold what it likes).
class ModelListRequest
{
public:
    // Sends the GET, waits in a local event loop and returns the body, or nothing after logging
    // errorFormat ("...: %1") with the reason.
    static std::optional<QByteArray> fetch(QNetworkRequest request, const QString &errorFormat);
    // The same, for a body that must be a JSON object; a body that is not one is logged too.
    static std::optional<QJsonObject> fetchObject(const QNetworkRequest &request,
                                                  const QString &errorFormat);

    static constexpr int defaultTimeoutMs = LLMCore::ReplyLimits::modelListTimeoutMs;
    static int timeoutMs();
    // For tests; a value <= 0 restores the default.
    static void setTimeoutMs(int ms);

    // The most bytes of a body the last fetch held at once, its own copy and what the reply had
    // waiting together: what the server made it keep.
    static qsizetype lastPeakBytesHeld();
};

} // namespace Tesselo::Providers
