/*
 * Holds interface texts as constant character arrays at namespace scope. Being inline, each has a
 * single definition shared by the source files that include the header. They are plain data that
 * needs no code to run first, so they can be used even while other static objects are being set
 * up. Some carry a %1 marker that has to be filled in before display.
 */
#pragma once

// Texts of the settings pages and the selection dialogs. They are shown as they are (decoded
// as UTF-8), without translation.
namespace Tesselo::Settings::TrConstants {

inline const char GENERAL[] = "General";
inline const char ENABLE_TESSELO[] = "Enable Tesselo";
inline const char ENABLE_LOG[] = "Enable Logging";
inline const char RESET_TO_DEFAULTS[] = "Reset Page to Defaults";
inline const char PROVIDER[] = "Provider:";
inline const char MODEL[] = "Model:";
inline const char TEMPLATE[] = "Template:";
inline const char URL[] = "URL:";
inline const char SELECT[] = "Select...";
inline const char CODE_COMPLETION[] = "Code Completion";
inline const char CHAT_ASSISTANT[] = "Chat Assistant";
inline const char AUTO_COMPLETION_SETTINGS[] = "Auto Completion Settings";
inline const char RESET_SETTINGS[] = "Reset Settings";
inline const char CONFIRMATION[] = "Are you sure you want to reset all settings to default values?";
inline const char CONNECTION_ERROR[] = "Connection Error";
inline const char NO_MODELS_FOUND[] = "Unable to retrieve the list of models from the server.";
// The last line ends in a colon because it introduces what is offered next; points added to the
// checklist belong above it.
inline const char CHECK_CONNECTION[]
    = "Please verify the following:\n"
      "- Server is running and accessible\n"
      "- URL is correct\n"
      "- Provider is properly configured\n"
      "\n"
      "You can try selecting a different provider or changing the URL:";
inline const char SELECT_PROVIDER[] = "Select Provider";
inline const char SELECT_URL[] = "Select URL";
inline const char ENTER_MODEL_MANUALLY[] = "Enter Model Manually";
inline const char CLOSE[] = "Close";
inline const char MODEL_SELECTION[] = "Model Selection";
inline const char MODEL_LISTING_NOT_SUPPORTED_INFO[]
    = "Select from previously used models or enter a new model name.\n"
      "\n"
      "If entering a new model name:\n"
      "\u2022 For providers with automatic listing - ensure the model is installed\n"
      "\u2022 For providers without listing support - check provider's documentation\n"
      "\u2022 Make sure the model name matches exactly";
inline const char URL_SELECTION[] = "URL Selection";
inline const char URL_SELECTION_INFO[]
    = "Select from the list of default and previously used URLs, or enter a custom one.\n"
      "Please ensure the selected URL is accessible and the service is running.";
inline const char OK[] = "OK";
inline const char CANCEL[] = "Cancel";
inline const char CHECK_SETUP[] = "Check Setup";
// %1 is there for QString::arg() to fill; left unfilled, the marker itself would be shown.
inline const char LISTING_URL_TRIED[] = "URL tried: %1";
inline const char LISTING_FAILURE_REASON[] = "Why it failed: %1";
// For a request that succeeded with an empty list, as opposed to one that failed.
inline const char LISTING_EMPTY[] = "The server answered, but lists no models.";

} // namespace Tesselo::Settings::TrConstants
