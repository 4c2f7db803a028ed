#pragma once

namespace Tesselo::Settings::Constants {

// The plug-in's option pages share one category of the options dialog.
inline const char SETTINGS_CATEGORY[] = "Tesselo.Category";
inline const char SETTINGS_DISPLAY_CATEGORY[] = "Tesselo";
inline const char SETTINGS_CATEGORY_ICON[] = ":/resources/images/tesselo-icon.png";

} // namespace Tesselo::Settings::Constants
