#pragma once

#include "llmcore/provider.h"
#include "llmcore/replylimits.h"

#include <utils/expected.h>

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkReply;
class QObject;

namespace Tesselo::Providers {

// The GET behind a provider's model listing. The settings dialogs wait for it, so it is
// bounded: the whole listing in time (a server that never answers, or trickles its answer, must
// not hold them) and the body in size (a server must not make us hold what it likes).
//
// A failure's reason is one line for people, without the URL (the caller knows what it asked):
// "connection refused", "no complete reply within 10 s", "HTTP 401 Unauthorized: <the server's
// message, cut>", "the reply is not JSON". It is also logged as errorFormat ("...: %1").
class ModelListRequest
{
public:
    using Models = Utils::expected_str<QStringList>;
    using ModelsFromReply = std::function<QStringList(const QJsonObject &)>;

    // A provider's listing: its own GET (modelListRequest) and reader of the reply
    // (modelsFromList), as list() below.
    static void list(const LLMCore::Provider &provider,
                     const QString &baseUrl,
                     const QString &errorFormat,
                     QObject *context,
                     const std::function<void(const Models &)> &done);

    // Sends the GET and returns at once; `done` gets the model names that `models` reads from
    // the reply's JSON object, or the reason there are none. It runs once, from the event loop,
    // and never after `context` has gone (the request is then aborted).
    static void list(const QNetworkRequest &request,
                     const QString &errorFormat,
                     const ModelsFromReply &models,
                     QObject *context,
                     const std::function<void(const Models &)> &done);

    // Sends the GET, waits in a local event loop and returns the body or the reason.
    static Utils::expected_str<QByteArray> fetch(const QNetworkRequest &request,
                                                 const QString &errorFormat);
    // The same, for a body that must be a JSON object.
    static Utils::expected_str<QJsonObject> fetchObject(const QNetworkRequest &request,
                                                        const QString &errorFormat);

    static constexpr int defaultTimeoutMs = LLMCore::ReplyLimits::modelListTimeoutMs;
    static int timeoutMs();
    // For tests; a value <= 0 restores the default.
    static void setTimeoutMs(int ms);

    // The most bytes of a body the last fetch held at once, its own copy and what the reply had
    // waiting together: what the server made it keep.
    static qsizetype lastPeakBytesHeld();

    // One line saying why a finished reply failed, for people: "connection refused",
    // "HTTP 404 Not Found: <the server's message>", ...; body is what the reply carried (its
    // error text, if the server sent one). Empty when the reply did not fail.
    static QString failureReason(QNetworkReply *reply, const QByteArray &body);
    // "no complete reply within 10 s" (or "... within 500 ms" when not whole seconds).
    static QString timeoutReason(int ms);
    // The server's message in an error body cut to one short line: the JSON "error" (text, or
    // its "message") or "message", else the body's first line.
    static QString serverMessage(const QByteArray &body);
    // The URL as it may be shown: without user name or password.
    static QString shownUrl(const QUrl &url);
};

} // namespace Tesselo::Providers
