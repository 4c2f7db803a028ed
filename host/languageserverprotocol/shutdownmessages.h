/*
 * Declares the two messages that end a session, neither with params: ShutdownRequest is answered
 * by the server, and ExitNotification, which gets no answer, follows it.
 */
#pragma once

// Ending a server: "shutdown" and "exit".

#include <languageserverprotocol/jsonrpcmessages.h>
#include <languageserverprotocol/lsptypes.h>

namespace LanguageServerProtocol {

class ShutdownRequest : public Request<std::nullptr_t, std::nullptr_t, std::nullptr_t>
{
public:
    ShutdownRequest();
    static constexpr char methodName[] = "shutdown";
};

class ExitNotification : public Notification<std::nullptr_t>
{
public:
    ExitNotification();
    static constexpr char methodName[] = "exit";
};

} // namespace LanguageServerProtocol
