#pragma once

#include "sentrequest.h"
#include "terminal.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace Tesselo::LLMCore {
class Provider;
class RequestHandler;
} // namespace Tesselo::LLMCore

namespace Tesselo::Cli {

// One wait for a server, as every command that talks to one has it: the event loop runs until
// the command finishes it; meanwhile the progress line shows on a terminal, Ctrl+C runs the
// command's cancel and ends the wait with 130, and an overall bound ends it with 1 when the
// server takes too long in all (it may keep sending a byte now and then, which the request's
// own inactivity bound does not catch).
class ServerWait : public QObject
{
    Q_OBJECT

public:
    ServerWait(const QString &what, int timeoutMs, QObject *parent = nullptr);
    ~ServerWait() override;

    // Called on Ctrl+C, before the wait ends with 130: cancel what runs.
    void setCancel(const std::function<void()> &cancel) { m_cancel = cancel; }

    ProgressLine &progress() { return m_progress; }

    // Follows the requests `handler` puts onto the network: sent() is the last one (keys of
    // `provider` masked), printed on standard output first when `print`, and the progress line
    // counts the bytes of its reply.
    void
    followRequests(LLMCore::RequestHandler *handler, const LLMCore::Provider *provider, bool print);
    // Empty until a request has gone out.
    const SentRequest &sent() const { return m_sent; }
    // Why nothing went out: the reason the refusing side gave, or a word that it gave none.
    static QString notSentReason(const QString &reason);
    // What the error says when the overall bound passes; "%1" is the bound in seconds.
    void setTimeoutMessage(const QString &message) { m_timeoutMessage = message; }

    // Runs until finish(); at once when finish() came first.
    int exec();
    // The first call decides the exit code.
    void finish(int exitCode);
    bool isFinished() const { return m_finished; }

    int timeoutMs() const { return m_timeoutMs; }

private:
    ProgressLine m_progress;
    QEventLoop m_loop;
    QTimer m_deadline;
    std::function<void()> m_cancel;
    SentRequest m_sent;
    QString m_timeoutMessage;
    int m_timeoutMs;
    int m_exitCode = 0;
    bool m_finished = false;
};

} // namespace Tesselo::Cli
