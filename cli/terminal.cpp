#include "terminal.h"

#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace Tesselo::Cli {

namespace {

ProgressLine *&shownProgress()
{
    static ProgressLine *line = nullptr;
    return line;
}

// How many characters of progress are on the terminal now.
int &progressWidth()
{
    static int width = 0;
    return width;
}

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

namespace Terminal {

void out(const QString &text)
{
    ProgressLine::clearCurrent();
    write(stdout, text);
}

void error(const QString &message)
{
    err(QStringLiteral("tesselo-cli: ") + message + QLatin1Char('\n'));
}

void err(const QString &text)
{
    ProgressLine::clearCurrent();
    write(stderr, text);
}

bool stderrIsTerminal()
{
#ifdef Q_OS_UNIX
    return ::isatty(::fileno(stderr)) == 1;
#elif defined(Q_OS_WIN)
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return false;
#endif
}

} // namespace Terminal

// A quick answer shows no line at all: it would only flicker.
static constexpr int firstDrawMs = 300;
static constexpr int redrawMs = 100;

ProgressLine::ProgressLine(const QString &what, QObject *parent)
    : QObject(parent)
    , m_what(what)
{
    m_elapsed.start();
    if (!Terminal::stderrIsTerminal())
        return;
    m_timer.setInterval(redrawMs);
    connect(&m_timer, &QTimer::timeout, this, &ProgressLine::draw);
    QTimer::singleShot(firstDrawMs, &m_timer, [this] {
        if (m_elapsed.isValid())
            m_timer.start();
    });
}

ProgressLine::~ProgressLine()
{
    stop();
}

void ProgressLine::stop()
{
    m_timer.stop();
    m_elapsed.invalidate();
    if (shownProgress() == this) {
        clearCurrent();
        shownProgress() = nullptr;
    }
}

void ProgressLine::clearCurrent()
{
    if (progressWidth() == 0)
        return;
    const QString blank
        = QLatin1Char('\r') + QString(progressWidth(), QLatin1Char(' ')) + QLatin1Char('\r');
    progressWidth() = 0;
    write(stderr, blank);
}

void ProgressLine::draw()
{
    if (!m_elapsed.isValid())
        return;
    QString text = QStringLiteral("%1: %2 s")
                       .arg(m_what, QString::number(m_elapsed.elapsed() / 1000.0, 'f', 1));
    if (m_bytes >= 0)
        text += QStringLiteral(", %1 bytes received").arg(m_bytes);
    clearCurrent();
    shownProgress() = this;
    progressWidth() = int(text.size());
    write(stderr, text);
}

Interrupts &Interrupts::instance()
{
    static Interrupts theInterrupts;
    return theInterrupts;
}

void Interrupts::quitNow()
{
    ProgressLine::clearCurrent();
    std::fflush(stdout);
    std::fflush(stderr);
    // Not exit(): the objects of the running wait are still in use on the stack below.
    std::_Exit(exitCode);
}

void Interrupts::interrupted()
{
    if (!m_handler)
        quitNow();
    // Once: a second Ctrl+C while the cancel is under way ends the tool.
    const std::function<void()> handler = std::exchange(m_handler, nullptr);
    handler();
}

#ifdef Q_OS_UNIX

namespace {

// The signal handler may only write a byte; the event loop reads it and does the work.
int signalSockets[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

void Interrupts::install()
{
    if (signalSockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    auto notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalSockets[1], &byte, 1);
        interrupted();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

#else

namespace {

std::atomic<bool> &interruptSeen()
{
    static std::atomic<bool> seen{false};
    return seen;
}

void noteSignal(int)
{
    interruptSeen().store(true);
    std::signal(SIGINT, noteSignal);
}

} // namespace

// Without socket pairs the flag set by the handler is looked at a few times a second.
void Interrupts::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    auto poll = new QTimer(this);
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, [this] {
        if (interruptSeen().exchange(false))
            interrupted();
    });
    poll->start();
    std::signal(SIGINT, noteSignal);
}

#endif

} // namespace Tesselo::Cli
