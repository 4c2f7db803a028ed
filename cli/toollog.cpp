/*
 * Brings the plug-in's log lines and the host's messages together in take(), which prints them on
 * standard error or drops them.
 */
#include "toollog.h"

#include "terminal.h"

#include "llmcore/logger.h"
#include "settings/generalsettings.h"

#include <coreplugin/messagemanager.h>

namespace Tesselo::Cli {

ToolLog &ToolLog::instance()
{
    static ToolLog theLog;
    return theLog;
}

void ToolLog::install(bool verbose)
{
    m_verbose = verbose;
    Settings::generalSettings();
    Logger &logger = Logger::instance();
    // Lines have to reach the sink even when the stored switch is off.
    logger.setLoggingEnabled(true);
    logger.setSink([this](const QStringList &lines, bool) { take(lines); });
    // Each call adds another connection, so a second install() would print these messages twice.
    QObject::connect(Core::MessageManager::instance(),
                     &Core::MessageManager::messagesWritten,
                     Core::MessageManager::instance(),
                     [this](const QStringList &lines, bool) { take(lines); });
}

void ToolLog::take(const QStringList &lines)
{
    if (!m_verbose)
        return;
    static const QString prefix = QStringLiteral("[Tesselo] ");
    for (const QString &line : lines)
        Terminal::err((line.startsWith(prefix) ? line.mid(prefix.size()) : line)
                      + QLatin1Char('\n'));
}

} // namespace Tesselo::Cli
