#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace Tesselo::Cli {

// Where the tool's words go. Everything written to standard output is flushed at once, so a
// reply streamed into a pipe reaches the reader piece by piece; a progress line on the terminal
// is cleared before anything else is written.
namespace Terminal {

void out(const QString &text);
// One line for people on standard error, "tesselo-cli: " first.
void error(const QString &message);
// Text on standard error as it is.
void err(const QString &text);

bool stderrIsTerminal();

} // namespace Terminal

// A line on standard error that says how long the tool has waited for the server and how many
// bytes came back, redrawn in place. Only on a terminal: in a pipe or a file it would be noise.
// Cleared before any other output, and drawn again at the next tick.
class ProgressLine : public QObject
{
    Q_OBJECT

public:
    explicit ProgressLine(const QString &what, QObject *parent = nullptr);
    ~ProgressLine() override;

    void setWhat(const QString &what) { m_what = what; }
    void setBytesReceived(qint64 bytes) { m_bytes = bytes; }
    // For good: once a reply is being printed it shows its own progress.
    void stop();

    // Wipes the line currently on the terminal, if any.
    static void clearCurrent();

private:
    void draw();

    QString m_what;
    qint64 m_bytes = -1;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
};

// Ctrl+C (SIGINT) as a Qt signal in the event loop, so the running request can be cancelled the
// way the plug-in cancels it and the tool can end with 130. While no handler is set, Ctrl+C ends
// the tool at once with 130: nothing is running that would need to be told.
class Interrupts : public QObject
{
    Q_OBJECT

public:
    static Interrupts &instance();
    // Catches SIGINT from now on.
    void install();
    // Runs (in the event loop) at the next Ctrl+C; an empty one restores the default.
    void setHandler(const std::function<void()> &handler) { m_handler = handler; }

    static constexpr int exitCode = 130;
    // Ends the process at once with exitCode, output flushed; for waits that cannot be cancelled
    // (a blocking model listing). The system closes the process's connections.
    [[noreturn]] static void quitNow();

private:
    Interrupts() = default;
    void interrupted();

    std::function<void()> m_handler;
};

} // namespace Tesselo::Cli
