#pragma once

namespace Tesselo::Settings::Constants {

// The plug-in's option pages share one category of the options dialog.
inline const char SETTINGS_CATEGORY[] = "Tesselo.Category";
inline const char SETTINGS_DISPLAY_CATEGORY[] = "Tesselo";
inline const char SETTINGS_CATEGORY_ICON[] = ":/resources/images/tesselo-icon.png";

// The dialog orders the pages of a category by id: the digit after the prefix sets the order.
inline const char GENERAL_SETTINGS_PAGE_ID[] = "Tesselo.1GeneralSettingsPageId";
inline const char CODE_COMPLETION_SETTINGS_PAGE_ID[] = "Tesselo.2CodeCompletionSettingsPageId";
inline const char CHAT_ASSISTANT_SETTINGS_PAGE_ID[] = "Tesselo.3ChatAssistantSettingsPageId";
inline const char CUSTOM_PROMPT_SETTINGS_PAGE_ID[] = "Tesselo.4CustomPromptSettingsPageId";
inline const char PROVIDER_SETTINGS_PAGE_ID[] = "Tesselo.5ProviderSettingsPageId";

} // namespace Tesselo::Settings::Constants
