/*
 * Writes prefixed lines to the message output of the IDE, silently or flashing as the caller asks,
 * and drops them while logging is off.
 */
#include "logger.h"

#include <core/messagemanager.h>

namespace Tesselo {

namespace {
const QString prefix = QStringLiteral("[Tesselo] ");
}

Logger &Logger::instance()
{
    // Created on the first call, which C++ makes safe even when several threads arrive together.
    static Logger theLogger;
    return theLogger;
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
    const QString line = prefix + message;
    if (silent)
        Core::MessageManager::writeSilently(line);
    else
        Core::MessageManager::writeFlashing(line);
}

void Logger::logMessages(const QStringList &messages, bool silent)
{
    if (!loggingEnabled)
        return;
    // Each message gets its own prefix, but the batch is handed over in a single call.
    QStringList lines;
    lines.reserve(messages.size());
    for (const QString &message : messages)
        lines << prefix + message;
    if (silent)
        Core::MessageManager::writeSilently(lines);
    else
        Core::MessageManager::writeFlashing(lines);
}

} // namespace Tesselo
