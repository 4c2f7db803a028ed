/*
 * Passes message lines to three places: a bounded history, stderr when that is switched on, and
 * the messagesWritten() signal. The static write functions all end in write(), while the Host
 * functions read and change the same process-wide MessageLog.
 */
#include <coreplugin/messagemanager.h>

#include <coreplugin/host/messagelog.h>

#include <cstdio>

namespace Core {

namespace {

struct MessageLog
{
    // Read from the environment on first use of messageLog(); a later setLogToStderr() call
    // overrides it.
    bool logToStderr = qEnvironmentVariableIntValue("TESSELO_HOST_LOG_STDERR") == 1;
    QStringList history;
};

MessageLog &messageLog()
{
    static MessageLog log;
    return log;
}

} // namespace

MessageManager *MessageManager::instance()
{
    static MessageManager theManager;
    return &theManager;
}

void MessageManager::writeSilently(const QString &message)
{
    instance()->write({message}, false);
}

void MessageManager::writeFlashing(const QString &message)
{
    instance()->write({message}, true);
}

void MessageManager::writeSilently(const QStringList &messages)
{
    instance()->write(messages, false);
}

void MessageManager::writeFlashing(const QStringList &messages)
{
    instance()->write(messages, true);
}

void Host::setLogToStderr(bool enabled)
{
    messageLog().logToStderr = enabled;
}

bool Host::logToStderr()
{
    return messageLog().logToStderr;
}

QStringList Host::messageHistory()
{
    return messageLog().history;
}

void MessageManager::write(const QStringList &lines, bool flash)
{
    QStringList &history = messageLog().history;
    history.append(lines);
    // Drops the oldest lines first: with a cap of 100, 98 stored lines plus 5 new ones lose the
    // first 3.
    if (history.size() > Host::maxMessageHistory())
        history.remove(0, history.size() - Host::maxMessageHistory());
    if (messageLog().logToStderr) {
        for (const QString &line : lines)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    emit messagesWritten(lines, flash);
}

} // namespace Core
