#pragma once

namespace Tesselo::Constants {

const char TESSELO_REQUEST_SUGGESTION[] = "Tesselo.RequestSuggestion";
// Tools > Tesselo and the commands only it holds.
const char TESSELO_MENU[] = "Tesselo.Menu";
const char TESSELO_OPEN_CHAT[] = "Tesselo.OpenChat";
const char TESSELO_CHECK_SETUP[] = "Tesselo.CheckSetup";
const char TESSELO_OPEN_SETTINGS[] = "Tesselo.OpenSettings";
const char TESSELO_ICON_PATH[] = ":/resources/images/tesselo-icon.png";

} // namespace Tesselo::Constants
