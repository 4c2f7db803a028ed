/*
 * Copies the applied code completion and chat settings into plain structs, so that a request does
 * not have to go back to the aspects while it runs. Provider, template, URL and model come from
 * the general settings, the cc aspects for completion and the ca aspects for chat. The other
 * values come from the settings object of the feature itself.
 */
#include "requestsettings.h"

#include "chatassistantsettings.h"
#include "codecompletionsettings.h"
#include "generalsettings.h"

#include "llmcore/threadcheck.h"

namespace Tesselo::Settings {

LLMCore::CompletionRequestSettings completionRequestSettings()
{
    // Nothing here takes a lock, so a read from another thread could mix values from before and
    // after an Apply.
    TESSELO_ASSERT_GUI_THREAD();
    const GeneralSettings &general = generalSettings();
    const CodeCompletionSettings &completion = codeCompletionSettings();
    LLMCore::CompletionRequestSettings settings;
    settings.providerName = general.ccProvider.expandedValue();
    settings.templateName = general.ccTemplate.expandedValue();
    settings.url = general.ccUrl.expandedValue();
    settings.model = general.ccModel.expandedValue();
    settings.stream = completion.ccStream();
    settings.multiLineCompletion = completion.ccMultilineCompletion();
    // The switch and the prompt text travel separately: the text is filled in even while the
    // switch is off, so whoever uses the struct has to test useSystemPrompt first.
    settings.useSystemPrompt = completion.ccUseSystemPrompt();
    settings.systemPrompt = completion.ccSystemPrompt.expandedValue();
    settings.context.readFullFile = completion.ccReadFullFile();
    settings.context.linesBeforeCursor = int(completion.ccReadStringsBeforeCursor());
    settings.context.linesAfterCursor = int(completion.ccReadStringsAfterCursor());
    settings.context.useFilePath = completion.ccUseFilePathInContext();
    settings.context.useProjectChanges = completion.ccUseProjectChangesCache();
    return settings;
}

LLMCore::ChatRequestSettings chatRequestSettings()
{
    TESSELO_ASSERT_GUI_THREAD();
    const GeneralSettings &general = generalSettings();
    const ChatAssistantSettings &chat = chatAssistantSettings();
    LLMCore::ChatRequestSettings settings;
    settings.providerName = general.caProvider.expandedValue();
    settings.templateName = general.caTemplate.expandedValue();
    settings.url = general.caUrl.expandedValue();
    settings.model = general.caModel.expandedValue();
    settings.stream = chat.caStream();
    settings.useSystemPrompt = chat.useChatSystemPrompt();
    settings.systemPrompt = chat.chatSystemPrompt.expandedValue();
    return settings;
}

} // namespace Tesselo::Settings
