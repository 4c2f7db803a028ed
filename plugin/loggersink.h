#pragma once

namespace Tesselo::Internal {

// Points the logger at the host's General Messages pane: silent lines are appended, others also
// flash the pane's button.
void connectLoggerToGeneralMessages();

} // namespace Tesselo::Internal
