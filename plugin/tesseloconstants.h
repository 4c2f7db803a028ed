/*
 * Holds the completion action's id and its icon's resource path.
 */
#pragma once

namespace Tesselo::Constants {

const char TESSELO_REQUEST_SUGGESTION[] = "Tesselo.RequestSuggestion";
const char TESSELO_ICON_PATH[] = ":/resources/images/tesselo-icon.png";

} // namespace Tesselo::Constants
