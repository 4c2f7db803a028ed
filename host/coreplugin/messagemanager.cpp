#include <coreplugin/messagemanager.h>

#include <cstdio>

namespace Core {

MessageManager::MessageManager()
    : m_logToStderr(qEnvironmentVariableIntValue("TESSELO_HOST_LOG_STDERR") == 1)
{}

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

void MessageManager::setLogToStderr(bool enabled)
{
    instance()->m_logToStderr = enabled;
}

bool MessageManager::logToStderr()
{
    return instance()->m_logToStderr;
}

QStringList MessageManager::history()
{
    return instance()->m_history;
}

void MessageManager::write(const QStringList &lines, bool flash)
{
    m_history.append(lines);
    if (m_history.size() > maxHistory())
        m_history.remove(0, m_history.size() - maxHistory());
    if (m_logToStderr) {
        for (const QString &line : lines)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    emit messagesWritten(lines, flash);
}

} // namespace Core
