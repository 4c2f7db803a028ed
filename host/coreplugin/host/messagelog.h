#pragma once

#include <QStringList>

// What the host's window and tools do with the lines written to MessageManager besides showing
// them in General Messages.
namespace Core::Host {

// Also write every line to stderr; on from the start with TESSELO_HOST_LOG_STDERR=1 (the host
// application's --log-to-stderr switches it on too).
void setLogToStderr(bool enabled);
bool logToStderr();

// Every line written so far (the newest maxMessageHistory()), so a pane made later shows them.
QStringList messageHistory();
constexpr int maxMessageHistory()
{
    return 10000;
}

} // namespace Core::Host
