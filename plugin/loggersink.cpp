/*
 * Gives the shared logger a callback that passes its lines to the host's message manager.
 */
#include "loggersink.h"

#include "llmcore/logger.h"

#include <coreplugin/messagemanager.h>

namespace Tesselo::Internal {

void connectLoggerToGeneralMessages()
{
    // The lambda captures nothing, so it depends on no object's lifetime.
    Logger::instance().setSink([](const QStringList &lines, bool silent) {
        if (silent)
            Core::MessageManager::writeSilently(lines);
        else
            Core::MessageManager::writeFlashing(lines);
    });
}

} // namespace Tesselo::Internal
