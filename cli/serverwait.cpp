#include "serverwait.h"

#include "invocation.h"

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
    Interrupts::instance().setHandler(nullptr);
}

int ServerWait::exec()
{
    if (!m_finished) {
        m_deadline.start(m_timeoutMs);
        m_loop.exec();
    }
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
