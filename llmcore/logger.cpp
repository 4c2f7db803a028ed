/*
 * Prefixes messages and passes them to a replaceable sink. Ordinary logging stops early while
 * disabled, whereas error reports bypass that flag.
 */
#include "logger.h"

namespace Tesselo {

namespace {
const QString prefix = QStringLiteral("[Tesselo] ");
}

Logger &Logger::instance()
{
    static Logger theLogger;
    return theLogger;
}

void Logger::setSink(const Sink &sink)
{
    m_sink = sink;
}

void Logger::setLoggingEnabled(bool enable)
{
    loggingEnabled = enable;
}

bool Logger::isLoggingEnabled() const
{
    return loggingEnabled;
}

void Logger::log(const QString &message, bool silent)
{
    if (!loggingEnabled)
        return;
    write({prefix + message}, silent);
}

// The whole batch reaches the sink in one call, each entry with its own prefix.
void Logger::logMessages(const QStringList &messages, bool silent)
{
    if (!loggingEnabled)
        return;
    QStringList lines;
    lines.reserve(messages.size());
    for (const QString &message : messages)
        lines << prefix + message;
    write(lines, silent);
}

void Logger::reportError(const QString &message)
{
    // Also on the Qt warning channel, where a host without a visible pane still shows it.
    qWarning("%s", qPrintable(message));
    // Calls the sink with silent false. The test is needed because calling an empty std::function
    // throws.
    if (m_sink)
        m_sink({prefix + message}, false);
}

void Logger::write(const QStringList &lines, bool silent)
{
    if (m_sink)
        m_sink(lines, silent);
}

} // namespace Tesselo
