/*
 * Builds the two closing messages from their method names alone, passing no params.
 */
#include <languageserverprotocol/shutdownmessages.h>

namespace LanguageServerProtocol {

ShutdownRequest::ShutdownRequest()
    : Request(QLatin1String(methodName))
{}

ExitNotification::ExitNotification()
    : Notification(QLatin1String(methodName))
{}

} // namespace LanguageServerProtocol
