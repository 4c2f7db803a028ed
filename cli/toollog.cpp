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
    logger.setLoggingEnabled(true);
    logger.setSink([this](const QStringList &lines, bool) { take(lines); });
    QObject::connect(Core::MessageManager::instance(),
                     &Core::MessageManager::messagesWritten,
                     Core::MessageManager::instance(),
                     [this](const QStringList &lines, bool) { take(lines); });
}

void ToolLog::take(const QStringList &lines)
{
    static const QString prefix = QStringLiteral("[Tesselo] ");
    for (const QString &line : lines) {
        const QString text = line.startsWith(prefix) ? line.mid(prefix.size()) : line;
        if (m_verbose)
            Terminal::err(text + QLatin1Char('\n'));
        m_lines.append(text);
        ++m_total;
    }
    if (m_lines.size() > maxLines)
        m_lines.remove(0, m_lines.size() - maxLines);
}

QStringList ToolLog::linesSince(qsizetype mark) const
{
    const qsizetype count = qMin(m_total - mark, m_lines.size());
    return count > 0 ? m_lines.mid(m_lines.size() - count) : QStringList();
}

QString ToolLog::failureSince(qsizetype mark) const
{
    const auto namesFailure = [](const QString &line) {
        const QString lower = line.toLower();
        return lower.contains(QLatin1String("error"))
               || lower.contains(QLatin1String("no provider"))
               || lower.contains(QLatin1String("no template"))
               || lower.contains(QLatin1String("could not"));
    };
    // A failure's line may be followed by its details ("Validate errors for fim request:", then
    // one line per field), and the answer is one line: first lines only, joined.
    QStringList parts;
    for (const QString &line : linesSince(mark)) {
        if (parts.isEmpty() && !namesFailure(line))
            continue;
        QString first = line.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (first.endsWith(QLatin1Char(':')))
            first.chop(1);
        if (!first.isEmpty())
            parts.append(first);
    }
    if (parts.isEmpty()) {
        const QStringList lines = linesSince(mark);
        return lines.isEmpty() ? QString() : lines.constLast().section(QLatin1Char('\n'), 0, 0);
    }
    const QString first = parts.takeFirst();
    return parts.isEmpty() ? first
                           : first + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

} // namespace Tesselo::Cli
