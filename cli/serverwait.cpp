/*
 * Ends a wait for a server through finish(), whether the command, the overall deadline or Ctrl+C
 * calls it. The first call settles the exit code, which exec() returns once its event loop has
 * ended. The Ctrl+C handler is shared by the whole process, so a second wait made meanwhile would
 * take it from the first.
 */
#include "serverwait.h"

#include "invocation.h"

#include "llmcore/provider.h"
#include "llmcore/requesthandler.h"

namespace Tesselo::Cli {

ServerWait::ServerWait(const QString &what, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_progress(what)
    , m_timeoutMessage(QStringLiteral("no complete reply within %1 s (see --timeout)"))
    , m_timeoutMs(timeoutMs)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    // Finished first: what the cancel makes the request report is not the reason any more.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        finish(ExitCode::failure);
        if (m_cancel)
            m_cancel();
        Terminal::error(m_timeoutMessage.arg(m_timeoutMs / 1000.0));
    });
    Interrupts::instance().setHandler([this] {
        finish(ExitCode::interrupted);
        if (m_cancel)
            m_cancel();
        Terminal::error(QStringLiteral("cancelled"));
    });
}

ServerWait::~ServerWait()
{
    // The handler captures this object and must not outlive it.
    Interrupts::instance().setHandler(nullptr);
}

void ServerWait::followRequests(LLMCore::RequestHandler *handler,
                                const LLMCore::Provider *provider,
                                bool print)
{
    connect(handler,
            &LLMCore::RequestHandler::requestSent,
            this,
            [this, provider, print](
                const QString &id, const QNetworkRequest &request, const QByteArray &body) {
                m_sent = SentRequest(id, request, body, provider ? provider->apiKey() : QString());
                m_progress.setWhat(QStringLiteral("Waiting for ") + m_sent.url);
                // The progress line shows a byte count only from 0 up, and a later request starts
                // its count anew.
                m_progress.setBytesReceived(0);
                if (print)
                    Terminal::out(m_sent.toText() + QLatin1Char('\n'));
            });
    connect(handler,
            &LLMCore::RequestHandler::replyProgress,
            this,
            [this](const QString &id, qint64 bytes) {
                // Bytes of an earlier request must not overwrite the count of the last one.
                if (id == m_sent.id)
                    m_progress.setBytesReceived(bytes);
            });
}

QString ServerWait::notSentReason(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("no reason was given") : reason;
}

int ServerWait::exec()
{
    // Leaving a loop that does not run yet has no effect: after an early finish(), the loop would
    // wait for the whole bound.
    if (!m_finished) {
        m_deadline.start(m_timeoutMs);
        m_loop.exec();
    }
    // A deadline still running could fire in a later event loop and report a timeout after the
    // wait is over.
    m_deadline.stop();
    m_progress.stop();
    return m_exitCode;
}

void ServerWait::finish(int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    m_exitCode = exitCode;
    m_loop.exit(exitCode);
}

} // namespace Tesselo::Cli
